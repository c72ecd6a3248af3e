#pragma once

#include "v/v_Notification.h"

// The current document is to be exported as plain XML. Posted on the application's own
// queue; carries no data.
class QVExportProjectXMLNotification : public v::Notification {};

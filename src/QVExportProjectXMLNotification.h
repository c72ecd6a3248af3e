#pragma once

#include "v/v_Notification.h"

// Export the current document as plain project XML (the target is asked
// for with the Save File dialog).
class QVExportProjectXMLNotification : public v::Notification {};

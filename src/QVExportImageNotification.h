#pragma once

#include "v/v_Notification.h"

// The image-sequence recording of the output is to be started when it is off and stopped
// when it is on. Posted on the application's own queue; carries no data.
class QVExportImageNotification : public v::Notification {};

#pragma once

#include "v/v_Notification.h"

// Start the image-sequence recording of the output, or stop it.
class QVExportImageNotification : public v::Notification {};

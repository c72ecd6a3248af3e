#pragma once

#include "v/v_Notification.h"

// Posted on the application's queue once the back-ends whose probes start-up
// deferred have been probed, so that views listing the back-ends can show
// every one that works without probing them before the first frame.
class QVRenderersProbedNotification : public v::Notification {};

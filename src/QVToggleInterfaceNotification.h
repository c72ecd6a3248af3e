#pragma once

#include "v/v_Notification.h"

// The editor window's interface is to be hidden or shown. Posted on the application's own queue;
// carries no data.
class QVToggleInterfaceNotification : public v::Notification {};

#pragma once

#include "v/v_Notification.h"

// The code editors over the output are to be hidden or shown. Posted on the application's own
// queue; carries no data.
class QVToggleEditorNotification : public v::Notification {};

#pragma once

#include "v/v_Notification.h"

// The code editor of the current stage is to take the keyboard focus. Posted on the application's
// own queue; carries no data.
class QVEditorFocusNotification : public v::Notification {};

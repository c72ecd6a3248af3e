#pragma once

#include "v/v_Notification.h"

// The comments of the current document are to be shown. Posted on the application's own
// queue after a project or a sample loads, and by the document's comments button; carries no
// data.
class QVCommentsDialogNotification : public v::Notification {};

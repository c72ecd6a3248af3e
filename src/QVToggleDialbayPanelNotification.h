#pragma once

#include "v/v_Notification.h"

// The Dialbay panel is to be shown or hidden ("general.ui.dialbaypanel" inverted).
// Posted on the application's own queue; carries no data.
class QVToggleDialbayPanelNotification : public v::Notification {};

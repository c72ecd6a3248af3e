#pragma once

#include "v/v_Notification.h"

// The mapping panel is to be shown or hidden ("general.ui.mappingpanel" inverted).
// Posted on the application's own queue; carries no data.
class QVToggleMappingPanelNotification : public v::Notification {};

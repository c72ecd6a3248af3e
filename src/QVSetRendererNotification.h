#pragma once

#include "v/v_Notification.h"

#include <string>
#include <utility>

// Asks the application to switch the render back-end to the one named
// ("GL3", "ES3", ...). Posted on the application's own queue by a view whose
// control chose it, so the switch, which closes and re-opens the windows,
// runs from the main loop and not inside that control's event delivery.
class QVSetRendererNotification : public v::Notification {
public:
  explicit QVSetRendererNotification(std::string name) : name(std::move(name)) {}

  std::string name;
};

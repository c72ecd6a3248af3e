#pragma once

#include "v/v_Event.h"
#include "v/v_GUIButton.h"

#include <cstdint>

namespace v {

// One tab of a tab bar: a button whose on state only the bar sets
// (manualState), and that reports a release of the middle pointer button
// (pointer button 1) on it as a middle click instead of a click.
class GUITabBarButton : public GUIButton {
public:
  GUITabBarButton();
  ~GUITabBarButton() override;

  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;

  // Sender: the tab.
  Event<VoidEventArg> middleClickEvent;
};

} // namespace v

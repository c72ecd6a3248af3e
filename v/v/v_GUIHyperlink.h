#pragma once

#include "v/v_Event.h"
#include "v/v_GUILabel.h"

#include <cstdint>
#include <string>

namespace v {

// A label that reacts to the pointer: it shows the link cursor while hovered,
// and a release inside its frame (edges included) opens `url` with the
// desktop's default handler, when it is not empty, and then fires
// clickedEvent, also when it is empty. It takes the width of its text
// (auto-width) and shows no hover colour.
class GUIHyperlink : public GUILabel {
public:
  // Empty text, GUIDefaultFontSize, aligned {LEFT, MIDDLE}.
  GUIHyperlink();
  // The address starts as a copy of the text.
  GUIHyperlink(const std::string &text, std::int32_t textSize, const GUIAlignment &textAlignment);
  ~GUIHyperlink() override;

  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  // Pushes the link cursor on the current display; exit pops it again.
  void OnHoverEnter() override;
  void OnHoverExit() override;

  // Fired with the hyperlink as sender on every click inside it.
  Event<VoidEventArg> clickedEvent;
  // A web address or a path.
  std::string url;
};

} // namespace v

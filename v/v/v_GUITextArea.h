#pragma once

#include "v/v_GUITextResponder.h"

namespace v {

// The multi-line text widget. While editable, typing appends, Enter and
// keypad Enter start a new line, Tab inserts a tab (the area takes the Tab
// key itself) and Backspace removes the last character or the selection.
// Switched off (SetEditable), it ignores keys, text and composition and
// draws no cursor; the alert dialog shows its message that way.
class GUITextArea : public GUITextResponder {
public:
  // Editable; 200 x 100, the theme's "textArea.*" colours.
  GUITextArea();

  bool TakesTabKey() const override { return true; }

  bool OnKey(const Display::KeyEventData &key) override;
  void OnFocusGained() override { focused = true; }
  void OnFocusLost() override { focused = false; }
  void Draw(Graphics2D &g) override;

  static constexpr std::int32_t kTextSize = 12;
  static constexpr std::int32_t kFontId = 1;

private:
  bool focused = false;
  glm::vec4 textColor;
  glm::vec4 cursorColor;
  glm::vec4 selectionColor;
};

} // namespace v

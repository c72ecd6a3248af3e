#pragma once

#include "v/v_Event.h"
#include "v/v_GUITextResponder.h"

#include <string>

namespace v {

// The single-line text entry. Typing appends, Backspace removes the last
// character (or the selection), and Enter, keypad Enter or the loss of the
// focus commits: when the text then differs from the text committed last it
// becomes the committed text and commitEvent fires. Tab is left to the GUI,
// which moves the focus. A pending composition is kept and shown after the
// text until it is committed or replaced.
class GUITextField : public GUITextResponder {
public:
  // 100 x 20, the theme's "textField.*" colours, text at the left, middle.
  GUITextField();

  std::string GetText() const { return text; }
  // Replaces the text and the committed text and clears the undo history;
  // fires nothing. The same text changes nothing.
  void SetText(const std::string &newText) override;
  const std::string &GetCommittedText() const { return committed; }
  // Where the text sits inside the field; a change re-lays the field out.
  void SetTextAlignment(const GUIAlignment &newAlignment);
  const GUIAlignment &GetTextAlignment() const { return textAlignment; }

  bool OnKey(const Display::KeyEventData &key) override;
  void OnFocusGained() override;
  void OnFocusLost() override;
  void Draw(Graphics2D &g) override;

  // Sender the field; fired after the committed text changed.
  Event<VoidEventArg> commitEvent;

  // Text size in pixels and font id of the drawn text.
  static constexpr std::int32_t kTextSize = 12;
  static constexpr std::int32_t kFontId = 1;

private:
  void Commit();

  std::string committed;
  GUIAlignment textAlignment{GUIAlignment::LEFT, GUIAlignment::MIDDLE};
  bool focused = false;
  glm::vec4 textColor;
  glm::vec4 cursorColor;
  glm::vec4 selectionColor;
};

} // namespace v

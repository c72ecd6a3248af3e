#pragma once

#include "v/v_Event.h"
#include "v/v_GUITextResponder.h"

#include <string>
#include <vector>

namespace v {

// The single-line text entry. Typing appends, Backspace removes the last
// character (or the selection), and Enter, keypad Enter or the loss of the
// focus commits: when the text then differs from the text committed last it
// becomes the committed text and commitEvent fires. Tab is left to the GUI,
// which moves the focus. A pending composition is kept and shown after the
// text until it is committed or replaced.
//
// The field keeps a whole-text model: typing appends (or replaces the
// selection), the selection is all of the text or nothing (SelectWord and
// SelectAll both select it), and every edit can be undone. While it is not
// editable, keys, text and composition are ignored and undo, redo and delete
// do nothing.
class GUITextField : public GUITextResponder {
public:
  // Key codes of the display's key events that the field acts on.
  static constexpr int kKeyEnter = 257;
  static constexpr int kKeyBackspace = 259;
  static constexpr int kKeyKeypadEnter = 335;

  // 100 x 20, the theme's "textField.*" colours, text at the left, middle.
  // Accepts pointers and keys.
  GUITextField();

  std::string GetText() const override { return text; }
  std::string GetCompositionText() const override { return composition; }
  // Replaces the text and the committed text and clears the undo history;
  // fires nothing. The same text changes nothing.
  void SetText(const std::string &newText) override;
  // The selection, else the last code point.
  void DeleteBackward() override;
  void SelectWord() override { SelectAll(); }
  void SelectAll() override { selected = !text.empty(); }
  bool HasSelection() const override { return selected; }
  std::string GetSelectedText() const override { return selected ? text : std::string(); }
  void Undo() override;
  void Redo() override;

  // Appends (or replaces the selection) while editable.
  void OnTextInput(const std::string &input) override;
  // Keeps the composition text while editable.
  void OnTextEdit(const std::string &text, std::int32_t start, std::int32_t length) override;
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
  // One undoable step to `newText`; the same text changes nothing.
  void Edit(const std::string &newText);

  std::string text;
  std::string composition;
  bool selected = false;
  std::vector<std::string> undoStack;
  std::vector<std::string> redoStack;

  std::string committed;
  GUIAlignment textAlignment{GUIAlignment::LEFT, GUIAlignment::MIDDLE};
  bool focused = false;
  glm::vec4 textColor;
  glm::vec4 cursorColor;
  glm::vec4 selectionColor;
};

} // namespace v

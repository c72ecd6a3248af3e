#pragma once

#include "v/v_GUIView.h"

#include <string>
#include <vector>

namespace v {

// A view that edits text: the protocol through which the GUI root commits an
// input-method composition on a focus change, hands Tab on or keeps it, and
// routes the edit commands (undo, redo, select, select all, delete, copy,
// paste, cut). Text arrives through GUIView::OnTextInput (insert) and
// GUIView::OnTextEdit (composition).
//
// The base keeps a whole-text model that the single-line field and the
// multi-line area share: typing appends (or replaces the selection), the
// selection is all of the text or nothing, and every edit can be undone. A
// full editor overrides the operations.
//
// The editable switch: while it is off the responder ignores keys, text and
// composition, and undo, redo and every delete do nothing.
class GUITextResponder : public GUIView {
public:
  // Key codes of the display's key events that text views act on.
  static constexpr int kKeyEnter = 257;
  static constexpr int kKeyTab = 258;
  static constexpr int kKeyBackspace = 259;
  static constexpr int kKeyKeypadEnter = 335;

  // Accepts pointers and keys (and is focusable, as every view is).
  GUITextResponder(const glm::vec4 &frame, const glm::vec4 &backgroundColor);

  const std::string &GetText() const { return text; }
  // The pending composition text; empty when none.
  virtual std::string GetCompositionText() const { return composition; }
  // Replaces the whole text and clears the undo history; no event.
  virtual void SetText(const std::string &newText);
  virtual void DeleteSelection();
  // Both select the whole text.
  virtual void Select();
  virtual void SelectAll();
  virtual std::string GetSelectedText() const;
  // True when the responder takes the Tab key itself instead of letting the
  // GUI move the focus.
  virtual bool TakesTabKey() const { return false; }
  virtual void Undo();
  virtual void Redo();

  bool IsEditable() const { return editable; }
  void SetEditable(bool on) { editable = on; }
  bool HasSelection() const { return selected; }

  // Appends (or replaces the selection) while editable.
  void OnTextInput(const std::string &input) override;
  // Keeps the composition text while editable.
  void OnTextEdit(const std::string &text, std::int32_t start, std::int32_t length) override;

protected:
  // One undoable step to `newText`; the same text changes nothing.
  void Edit(const std::string &newText);
  // Backspace: the selection, else the last code point.
  void DeleteBackward();
  // Called after every change of the text.
  virtual void OnTextChanged() {}

  bool editable = true;
  std::string text;
  std::string composition;
  bool selected = false;
  std::vector<std::string> undoStack;
  std::vector<std::string> redoStack;
};

} // namespace v

#include "v/v_GUITextResponder.h"

#include <utf8.h>

namespace v {

GUITextResponder::GUITextResponder(const glm::vec4 &frame, const glm::vec4 &backgroundColor)
    : GUIView(frame, backgroundColor) {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::AcceptsKeys, true);
}

void GUITextResponder::SetText(const std::string &newText) {
  undoStack.clear();
  redoStack.clear();
  selected = false;
  if (newText == text)
    return;
  text = newText;
  OnTextChanged();
}

void GUITextResponder::DeleteSelection() {
  if (editable && selected)
    Edit(std::string());
}

void GUITextResponder::Select() {
  SelectAll();
}

void GUITextResponder::SelectAll() {
  selected = !text.empty();
}

std::string GUITextResponder::GetSelectedText() const {
  return selected ? text : std::string();
}

void GUITextResponder::Undo() {
  if (!editable || undoStack.empty())
    return;
  redoStack.push_back(text);
  text = undoStack.back();
  undoStack.pop_back();
  selected = false;
  OnTextChanged();
}

void GUITextResponder::Redo() {
  if (!editable || redoStack.empty())
    return;
  undoStack.push_back(text);
  text = redoStack.back();
  redoStack.pop_back();
  selected = false;
  OnTextChanged();
}

void GUITextResponder::OnTextInput(const std::string &input) {
  if (!editable || input.empty())
    return;
  Edit(selected ? input : text + input);
}

void GUITextResponder::OnTextEdit(const std::string &edit, std::int32_t, std::int32_t) {
  if (editable)
    composition = edit;
}

void GUITextResponder::Edit(const std::string &newText) {
  selected = false;
  if (newText == text)
    return;
  undoStack.push_back(text);
  redoStack.clear();
  text = newText;
  OnTextChanged();
}

void GUITextResponder::DeleteBackward() {
  if (!editable)
    return;
  if (selected) {
    Edit(std::string());
    return;
  }
  if (text.empty())
    return;
  // Back to the start of the last code point; invalid bytes go one by one.
  auto end = text.end();
  auto it = end;
  try {
    utf8::prior(it, text.begin());
  } catch (const utf8::exception &) {
    it = end - 1;
  }
  Edit(std::string(text.begin(), it));
}

} // namespace v

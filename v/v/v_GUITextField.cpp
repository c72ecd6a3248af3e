#include "v/v_GUITextField.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"

#include <utf8.h>

namespace v {

// The kind "textField".
class textFieldViewFactory final : public KindFactory<GUIView, GUITextField> {
public:
  using KindFactory::KindFactory;
};

namespace {

textFieldViewFactory gTextFieldFactory("textField");

constexpr float kInset = 4.0f;

} // namespace

GUITextField::GUITextField()
    : GUITextResponder({0.0f, 0.0f, 100.0f, 20.0f},
                       GUITheme::Instance().GetColor("textField.background")),
      textColor(GUITheme::Instance().GetColor("textField.text")),
      cursorColor(GUITheme::Instance().GetColor("textField.cursor")),
      selectionColor(GUITheme::Instance().GetColor("textField.selection")) {
  outlineColor = GUITheme::Instance().GetColor("textField.outline");
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::AcceptsKeys, true);
}

void GUITextField::SetText(const std::string &newText) {
  if (newText == text && newText == committed)
    return;
  undoStack.clear();
  redoStack.clear();
  selected = false;
  text = newText;
  committed = newText;
}

void GUITextField::Undo() {
  if (!mEditable || undoStack.empty())
    return;
  redoStack.push_back(text);
  text = undoStack.back();
  undoStack.pop_back();
  selected = false;
}

void GUITextField::Redo() {
  if (!mEditable || redoStack.empty())
    return;
  undoStack.push_back(text);
  text = redoStack.back();
  redoStack.pop_back();
  selected = false;
}

void GUITextField::OnTextInput(const std::string &input) {
  if (!mEditable || input.empty())
    return;
  Edit(selected ? input : text + input);
}

void GUITextField::OnTextEdit(const std::string &edit, std::int32_t, std::int32_t) {
  if (mEditable)
    composition = edit;
}

void GUITextField::Edit(const std::string &newText) {
  selected = false;
  if (newText == text)
    return;
  undoStack.push_back(text);
  redoStack.clear();
  text = newText;
}

void GUITextField::DeleteBackward() {
  if (!mEditable)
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

void GUITextField::SetTextAlignment(const GUIAlignment &newAlignment) {
  if (newAlignment == textAlignment)
    return;
  textAlignment = newAlignment;
  layout->valid = false;
}

bool GUITextField::OnKey(const Display::KeyEventData &key) {
  if (!mEditable || key.action != 2)
    return false;
  switch (key.key) {
  case kKeyEnter:
  case kKeyKeypadEnter:
    Commit();
    return true;
  case kKeyBackspace:
    DeleteBackward();
    return true;
  default:
    return false;
  }
}

void GUITextField::OnFocusGained() {
  focused = true;
}

void GUITextField::OnFocusLost() {
  focused = false;
  Commit();
}

void GUITextField::Commit() {
  if (text == committed)
    return;
  committed = text;
  commitEvent.Notify(this);
}

void GUITextField::Draw(Graphics2D &g) {
  const glm::vec4 area{frame.x + kInset, frame.y, frame.z - 2.0f * kInset, frame.w};
  const std::string shown = text + composition;
  const float width = g.MeasureText(kTextSize, shown, kFontId);
  float x = area.x;
  if (textAlignment.h == GUIAlignment::CENTER)
    x = area.x + (area.z - width) * 0.5f;
  else if (textAlignment.h == GUIAlignment::RIGHT)
    x = area.x + area.z - width;
  if (selected)
    g.FillRect({x, area.y + 2.0f, width, area.w - 4.0f}, selectionColor);
  g.DrawText(area, kTextSize, textColor, textAlignment.h, textAlignment.v, shown, kFontId, 0);
  if (focused && mEditable)
    g.FillRect({x + width, area.y + 3.0f, 1.0f, area.w - 6.0f}, cursorColor);
}

} // namespace v

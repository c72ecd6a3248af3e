#include "v/v_GUITextArea.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"

#include <cstddef>

namespace v {

// The kind "textArea".
class textAreaViewFactory final : public KindFactory<GUIView, GUITextArea> {
public:
  using KindFactory::KindFactory;
};

namespace {

textAreaViewFactory gTextAreaFactory("textArea");

constexpr float kInset = 4.0f;

} // namespace

GUITextArea::GUITextArea()
    : GUITextResponder({0.0f, 0.0f, 200.0f, 100.0f},
                       GUITheme::Instance().GetColor("textArea.background")),
      textColor(GUITheme::Instance().GetColor("textArea.text")),
      cursorColor(GUITheme::Instance().GetColor("textArea.cursor")),
      selectionColor(GUITheme::Instance().GetColor("textArea.selection")) {
  outlineColor = GUITheme::Instance().GetColor("textArea.outline");
}

bool GUITextArea::OnKey(const Display::KeyEventData &key) {
  if (!editable || key.action != 2)
    return false;
  switch (key.key) {
  case kKeyEnter:
  case kKeyKeypadEnter:
    OnTextInput("\n");
    return true;
  case kKeyTab:
    OnTextInput("\t");
    return true;
  case kKeyBackspace:
    DeleteBackward();
    return true;
  default:
    return false;
  }
}

void GUITextArea::Draw(Graphics2D &g) {
  const float lineHeight = g.GetFontLineHeight(kTextSize, kFontId);
  const float step = lineHeight > 0.0f ? lineHeight : static_cast<float>(kTextSize);
  const std::string shown = text + composition;
  float y = frame.y + kInset;
  float lastWidth = 0.0f;
  std::size_t begin = 0;
  // One DrawText per line: the renderer lays out a single run.
  while (true) {
    const std::size_t end = shown.find('\n', begin);
    const std::string line = shown.substr(begin, end == std::string::npos ? end : end - begin);
    const glm::vec4 rect{frame.x + kInset, y, frame.z - 2.0f * kInset, step};
    if (selected)
      g.FillRect({rect.x, rect.y, g.MeasureText(kTextSize, line, kFontId), step}, selectionColor);
    g.DrawText(rect, kTextSize, textColor, GUIAlignment::LEFT, GUIAlignment::TOP, line, kFontId,
               0);
    lastWidth = g.MeasureText(kTextSize, line, kFontId);
    if (end == std::string::npos)
      break;
    begin = end + 1;
    y += step;
  }
  if (focused && editable)
    g.FillRect({frame.x + kInset + lastWidth, y, 1.0f, step}, cursorColor);
}

} // namespace v

/*
 * Turns a label into a clickable link. The constructor switches on pointer and hover handling and
 * makes the label size itself to its text; the pointer and hover callbacks do the rest. The
 * address is separate state from the text shown.
 */
#include "v/v_GUIHyperlink.h"

#include "v/v_Display.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"
#include "v/v_Platform.h"

namespace v {

// The kind "hyperlink": an empty hyperlink of the default size.
class hyperlinkViewFactory final : public KindFactory<GUIView, GUIHyperlink> {
public:
  using KindFactory::KindFactory;
};

namespace {
hyperlinkViewFactory gHyperlinkFactory("hyperlink");
} // namespace

GUIHyperlink::GUIHyperlink()
    : GUIHyperlink(std::string(), GUIDefaultFontSize, {GUIAlignment::LEFT, GUIAlignment::MIDDLE}) {}

// The inherited SetText leaves url as it was, so code that gives the link a new text and a new
// address must write url as well.
GUIHyperlink::GUIHyperlink(const std::string &text, std::int32_t textSize,
                           const GUIAlignment &textAlignment)
    : GUILabel(text, textSize, textAlignment), url(text) {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::TracksHover, true);
  SetFlag(GUIViewFlag::HoverHighlight, false);
  autoWidth = true;
  widthDirty = true;
  foregroundColor = GUITheme::Instance().GetColor("label.text");
  backgroundColor = GUITheme::Instance().GetColor("label.background");
}

GUIHyperlink::~GUIHyperlink() = default;

void GUIHyperlink::OnPointerUp(std::uint32_t, std::uint32_t, float x, float y) {
  // The test below needs the point in the same space as frame, whose x and y are offsets there,
  // not zero.
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  const bool inside =
      frame.x <= p.x && p.x <= frame.x + frame.z && frame.y <= p.y && p.y <= frame.y + frame.w;
  if (!inside)
    return;
  if (!url.empty())
    Platform::OpenURL(url);
  clickedEvent.Notify(this);
}

void GUIHyperlink::OnHoverEnter() {
  if (Display *display = Display::GetCurrent())
    display->PushCursor(Display::CURSOR_LINK);
}

void GUIHyperlink::OnHoverExit() {
  if (Display *display = Display::GetCurrent())
    display->PopCursor();
}

} // namespace v

/*
 * Keeps a check mark's visibility in step with isChecked and paints the box, title and mark in its
 * own Render. A release inside the frame flips the state through SetChecked and then notifies,
 * while OnLayout sizes the mark from the frame's height. Render uses that same height for the box,
 * so the two must change together.
 */
#include "v/v_GUICheckbox.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"

#include <algorithm>
#include <cmath>

namespace v {

// The kind "checkBox": an unchecked box without a title.
class checkBoxViewFactory final : public KindFactory<GUIView, GUICheckbox> {
public:
  using KindFactory::KindFactory;
};

namespace {

checkBoxViewFactory gCheckboxFactory("checkBox");

constexpr float kCornerRadius = 3.0f;

} // namespace

GUICheckbox::GUICheckbox() : fontSize(GUIDefaultFontSize), font(GUIDefaultFont) {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::TracksHover, true);
  SetFlag(GUIViewFlag::DrawShade, true);
  backgroundColor = GUITheme::Instance().GetColor("button.background.off");

  checkMark = new GUIStandardIcon(GUIStandardIcon::CHECK);
  checkMark->name = "icon";
  checkMark->SetVisible(isChecked);
  AddView(checkMark);
  checkMark->Release();
  // Places the mark for the initial frame; inside a constructor this call runs GUICheckbox's own
  // OnLayout.
  OnLayout();
}

GUICheckbox::GUICheckbox(bool state) : GUICheckbox() {
  SetChecked(state);
}

GUICheckbox::~GUICheckbox() = default;

void GUICheckbox::SetChecked(bool state) {
  isChecked = state;
  checkMark->SetVisible(isChecked);
}

void GUICheckbox::OnPointerUp(std::uint32_t, std::uint32_t, float x, float y) {
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  const bool inside =
      frame.x <= p.x && p.x <= frame.x + frame.z && frame.y <= p.y && p.y <= frame.y + frame.w;
  if (!inside)
    return;
  if (!manualState)
    SetChecked(!isChecked);
  // Fires after the flip, so handlers read the new isChecked. With manualState set they see the
  // old one and decide themselves whether to call SetChecked.
  toggledEvent.Notify(this);
}

void GUICheckbox::OnLayout() {
  const float h = frame.w;
  // For a height of 20 the inset is 6 and the mark is 8 x 8; the minimum of 1 takes over below a
  // height of about 3.3.
  const float m = std::max(1.0f, 0.3f * h);
  checkMark->SetFrame({m, m, h - 2 * m, h - 2 * m});
}

void GUICheckbox::Render(Graphics2D &g) {
  if (!GetFlag(GUIViewFlag::Visible))
    return;
  // Must precede the drawing, so that the children are painted with up-to-date frames.
  if (!layout->valid)
    layout->Apply(*this);

  const bool rounded = GetFlag(GUIViewFlag::RoundedCorners);
  glm::vec4 boxColor = backgroundColor;
  // Hover is tested first, so a hovered box with HoverHighlight takes hoverColor undimmed;
  // otherwise a disabled box gets half its alpha, 0.8 becoming 0.4.
  if (hoveredView == this && GetFlag(GUIViewFlag::HoverHighlight))
    boxColor = hoverColor;
  else if (!GetFlag(GUIViewFlag::Enabled))
    boxColor.a *= 0.5f;

  const float h = frame.w;
  const glm::vec4 box{frame.x, frame.y, h, h};
  if (rounded)
    g.FillRoundedRect(box, kCornerRadius, boxColor);
  else
    g.FillRect(box, boxColor);

  if (GetFlag(GUIViewFlag::DrawShade)) {
    const glm::vec4 shade{1.0f, 1.0f, 1.0f, 0.05f};
    const glm::vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
    g.FillRectGradient(box, shade, shade, clear, clear);
  }

  if (!title.empty()) {
    glm::vec4 textColor = foregroundColor;
    if (!GetFlag(GUIViewFlag::Enabled))
      textColor.a *= 0.5f;
    // In a 200 x 20 frame at scale 1 the title starts 25 from the left and has 175 of width left.
    const float gap = h + 5.0f * scale;
    g.DrawText({frame.x + gap, frame.y, frame.z - gap, h}, fontSize, textColor, GUIAlignment::LEFT,
               GUIAlignment::MIDDLE, title, font, 0);
  }

  // Comes after the box fill and shade, which would otherwise cover the check mark.
  RenderChildren(g);

  if (GetFlag(GUIViewFlag::DrawHighlight)) {
    if (rounded)
      g.FillRoundedRect(frame, kCornerRadius, highlightColor);
    else
      g.FillRect(frame, highlightColor);
  }
  if (GetFlag(GUIViewFlag::DrawHighlightOutline)) {
    if (rounded)
      g.DrawRoundedRect(frame, 1.0f, kCornerRadius, highlightOutlineColor);
    else
      g.DrawRect(frame, 1.0f, highlightOutlineColor);
  }
}

void GUICheckbox::SetScale(float newScale) {
  if (newScale != scale) {
    // Uses the ratio of new to old scale: size 13 going from scale 1 to 1.5 gives 19.5, stored as
    // 19.
    const float size = static_cast<float>(fontSize) * newScale / scale;
    // An old scale of zero gives an infinity or a NaN, and converting that or a value beyond the
    // 32-bit range is undefined, so the font size then stays as it was.
    if (std::isfinite(size) && std::fabs(size) < 2.0e9f)
      fontSize = static_cast<std::int32_t>(size);
  }
  // Comes last because the ratio above needs the old scale.
  GUIView::SetScale(newScale);
}

} // namespace v

/*
 * Turns a pointer press, drag or release into two values from 0 to 1, one per axis, and draws them
 * as crossing lines. The three handlers share one conversion, which stores the pair before
 * notifying listeners. Draw only reads that pair, measured from the top-left corner.
 */
#include "v/v_GUIXY.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"

namespace v {

class xyViewFactory final : public KindFactory<GUIView, GUIXY> {
public:
  using KindFactory::KindFactory;
};

namespace {

xyViewFactory gXYFactory("xy");

float Clamp01(float v) {
  // NaN fails both comparisons and becomes 0.
  return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

} // namespace

GUIXY::GUIXY() {
  // Off by default; without it HitTest would not offer this view for pointer input.
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::DrawShade, true);
  SetFlag(GUIViewFlag::ShadeInverted, true);
  GUITheme &theme = GUITheme::Instance();
  foregroundColor = theme.GetColor("slider.value");
  backgroundColor = theme.GetColor("slider.background");
}

GUIXY::~GUIXY() = default;

void GUIXY::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  SetFromPointer(x, y);
}

void GUIXY::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  SetFromPointer(x, y);
}

void GUIXY::OnPointerUp(std::uint32_t, std::uint32_t, float x, float y) {
  SetFromPointer(x, y);
}

void GUIXY::SetFromPointer(float x, float y) {
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  // A side of zero length gives no position along it.
  if (frame.w != 0.0f)
    value.y = Clamp01((p.y - frame.y) / frame.w);
  // With frame.x 10 and a width of 200, p.x 60 gives 0.25; a drag beyond the edge stays at 0 or 1.
  if (frame.z != 0.0f)
    value.x = Clamp01((p.x - frame.x) / frame.z);
  valueChangedEvent.Notify(this);
}

void GUIXY::Draw(Graphics2D &g) {
  g.PushOrigin();
  g.Translate({frame.x, frame.y});
  glm::vec4 color = foregroundColor;
  // Matches the half-alpha background of a disabled view.
  if (!GetFlag(GUIViewFlag::Enabled))
    color.a *= 0.5f;
  const float w = frame.z;
  const float h = frame.w;
  g.FillRect({value.x * w, 0.0f, 1.0f, h}, color);
  g.FillRect({0.0f, value.y * h, w, 1.0f}, color);
  g.PopOrigin();
}

} // namespace v

/*
 * Turns pointer input into an on or off look plus press and click events. Unless manualState is
 * set, the pointer handlers go through SetOn, which records the state and has UpdateColors
 * recolour the button and its children. The events do not depend on manualState, so an owner can
 * drive the state itself from clickedEvent.
 */
#include "v/v_GUIButton.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUITheme.h"

namespace v {

// The kind "button": a button with an empty label.
class buttonViewFactory final : public KindFactory<GUIView, GUIButton> {
public:
  using KindFactory::KindFactory;
};

namespace {
buttonViewFactory gButtonFactory("button");
} // namespace

GUIButton::GUIButton()
    : offBackgroundColor(GUITheme::Instance().GetColor("button.background.off")),
      onBackgroundColor(GUITheme::Instance().GetColor("button.background.on")),
      onTextColor(GUITheme::Instance().GetColor("button.foreground.on")) {
  backgroundColor = offBackgroundColor;
  foregroundColor = GUITheme::Instance().GetColor("button.foreground.off");
  SetFlag(GUIViewFlag::DrawShade, true);
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::TracksHover, true);

  auto *stack = new GUILayoutStack;
  stack->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  stack->SetDefaultAlignment({GUIAlignment::CENTER, GUIAlignment::MIDDLE});
  SetLayout(stack);

  label = new GUILabel;
  label->SetFlag(GUIViewFlag::Reserved17, false);
  label->name = "label";
  label->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  label->foregroundColor = foregroundColor;
  label->textAlignment = {GUIAlignment::CENTER, GUIAlignment::MIDDLE};
  AddView(label);
  // Drops the creation reference; the child list now keeps the label alive.
  label->Release();
}

GUIButton::~GUIButton() = default;

void GUIButton::SetOn(bool newOn) {
  // A repeated state stops here, so newly written colour members show only after UpdateColors or a
  // real change.
  if (newOn == on)
    return;
  on = newOn;
  SetFlag(GUIViewFlag::HoverHighlight, !on);
  UpdateColors();
}

void GUIButton::UpdateColors() {
  backgroundColor = on ? onBackgroundColor : offBackgroundColor;
  // foregroundColor is only read, because it stores the text colour for the off state;
  // backgroundColor is overwritten on each call.
  const glm::vec4 text = on ? onTextColor : foregroundColor;
  for (GUIView *child : children)
    child->foregroundColor = text;
}

bool GUIButton::Contains(float x, float y) const {
  // The frame test needs the point in the frame's own coordinates: a frame of {10, 20, 80, 24}
  // accepts x from 10 to 90 and y from 20 to 44.
  const glm::vec2 p = ConvertPointFromRoot({x, y});
  return frame.x <= p.x && p.x <= frame.x + frame.z && frame.y <= p.y && p.y <= frame.y + frame.w;
}

void GUIButton::OnPointerDown(std::uint32_t, std::uint32_t, float, float) {
  if (!manualState)
    SetOn(true);
  clickedEvent.Notify(this, true);
}

void GUIButton::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  if (!manualState)
    SetOn(Contains(x, y));
}

void GUIButton::OnPointerUp(std::uint32_t, std::uint32_t, float x, float y) {
  // Turning off comes before the click event, so a handler that calls SetOn keeps its result.
  if (!manualState)
    SetOn(false);
  if (Contains(x, y))
    clickedEvent.Notify(this, false);
}

void GUIButton::OnPointerCancel(std::uint32_t, std::uint32_t, float, float) {
  if (!manualState)
    SetOn(false);
}

} // namespace v

/*
 * Turns pointer positions into a value from 0 to 1 and paints that value as a bar or a square
 * knob. OnPointers converts the position and hands it to SetValue, which clamps it and refreshes
 * the label if there is one; after that the listeners are notified. Draw works from the stored
 * value and changes no state of the slider. The insets are stored already scaled, so SetInsets
 * multiplies by the scale and SetScale has to convert them again.
 */
#include "v/v_GUISlider.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUITheme.h"
#include "v/v_Graphics2D.h"

#include <Poco/NumberFormatter.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace v {

class sliderViewFactory final : public KindFactory<GUIView, GUISlider> {
public:
  using KindFactory::KindFactory;
};

namespace {

sliderViewFactory gSliderFactory("slider");

// NaN fails both comparisons and so ends up as 0; 1.7 gives 1 and -0.2 gives 0.
float Clamp01(float v) {
  return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

// Two decimals with a decimal point, independent of the process locale.
std::string ValueText(float value) {
  return Poco::NumberFormatter::format(value, 2);
}

} // namespace

GUISlider::GUISlider() {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetFlag(GUIViewFlag::TracksHover, true);
  SetFlag(GUIViewFlag::DrawShade, true);
  SetFlag(GUIViewFlag::ShadeInverted, true);
  GUITheme &theme = GUITheme::Instance();
  foregroundColor = theme.GetColor("slider.value");
  backgroundColor = theme.GetColor("slider.background");
  // A value label fills the slider.
  auto *stack = new GUILayoutStack();
  stack->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(stack);
}

GUISlider::~GUISlider() = default;

void GUISlider::SetValue(float newValue) {
  value = Clamp01(newValue);
  if (valueLabel)
    valueLabel->SetText(ValueText(value));
}

void GUISlider::SetShowValue(bool show) {
  if (show) {
    if (valueLabel)
      return;
    // The label starts with the current value, because SetValue updates only a label that already
    // exists.
    valueLabel = new GUILabel(ValueText(value), GUIDefaultFontSize - 1,
                              {GUIAlignment::CENTER, GUIAlignment::MIDDLE});
    valueLabel->SetFlag(GUIViewFlag::Reserved17, false);
    valueLabel->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
    valueLabel->shadow = true;
    valueLabel->shadowColor = {0.0f, 0.0f, 0.0f, 0.5f};
    AddView(valueLabel);
    valueLabel->Release();
  } else if (valueLabel) {
    GUILabel *label = valueLabel;
    // Cleared before the removal, which may drop the last reference to the label; SetValue must
    // not find a pointer to a dead view.
    valueLabel = nullptr;
    RemoveView(label);
  }
}

void GUISlider::SetInsets(float top, float bottom, float left, float right) {
  insets = {std::roundf(top * scale), std::roundf(bottom * scale), std::roundf(left * scale),
            std::roundf(right * scale)};
}

void GUISlider::OnPointers(const std::vector<Pointer> &pointers) {
  if (pointers.empty())
    return;
  const Pointer &p = pointers.front();
  // Set ahead of the phase filter below, so a hover or a cancel clears it too.
  pressed = p.phase == 1 || p.phase == 2;
  if (p.phase < 1 || p.phase > 3)
    return;
  const glm::vec2 at = ConvertPointFromRoot({p.x, p.y});
  // With frame.x 20 and a width of 200, a pointer at x 70 gives (70 - 20) / 200 = 0.25. A zero
  // width skips the division, yet the event below still fires.
  if (frame.z != 0.0f)
    SetValue((at.x - frame.x) / frame.z);
  valueChangedEvent.Notify(this);
}

void GUISlider::Draw(Graphics2D &g) {
  g.PushOrigin();
  g.Translate({frame.x, frame.y});
  const float w = frame.z;
  const float h = frame.w;
  const GUIInsets &in = insets;

  // The value rectangle.
  glm::vec4 r;
  if (showKnob) {
    const float s = std::min(h - in.left - in.right, h - in.top - in.bottom);
    // The knob's left edge runs from in.left at value 0 to w - in.right - s at value 1. With w
    // 100, h 20 and insets of 1, s is 18 and value 0.5 puts the edge at 1 + 80 * 0.5 = 41.
    r = {in.left + (w - in.left - in.right - s) * value, in.top, s, s};
  } else {
    // Small values would give a negative width: w 100, insets of 1 and value 0.01 make 1 - 2 = -1,
    // which becomes 0.
    r = {in.left, in.top, std::max(0.0f, w * value - in.left - in.right), h - in.top - in.bottom};
  }

  // The value in the foreground colour.
  glm::vec4 color = foregroundColor;
  if (!GetFlag(GUIViewFlag::Enabled))
    color.a *= 0.5f;
  if (GetFlag(GUIViewFlag::RoundedCorners))
    g.FillRoundedRect(r, 3.0f, color);
  else
    g.FillRect(r, color);

  // Gloss.
  const glm::vec4 gloss{1.0f, 1.0f, 1.0f, 0.05f};
  const glm::vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
  g.FillRectGradient(r, gloss, gloss, clear, clear);

  // Tick marks. The position is summed in floating point, as the marks'
  // count at the far end depends on it. A step that cannot advance draws
  // none rather than looping for ever.
  if (showTicks && tickStep > 0.0f) {
    glm::vec4 over = foregroundColor;
    glm::vec4 under = backgroundColor;
    over.a *= 0.5f;
    under.a *= 0.5f;
    const float thickness = std::max(scale, 1.0f);
    const float end = 1.0f - in.right / w;
    float nominal = tickStep;
    int k = 1;
    // `t` is where the mark is drawn, moved left by the left inset, while `nominal` is the value
    // it stands for and decides its colour. With w 100, insets of 1 and a step of 0.4, marks fall
    // at x 39 and 79; odd marks are 0.2 of the height, even ones 0.4.
    for (float t = tickStep - in.left / w; t < end; ++k) {
      const float th = (k % 2 == 1 ? 0.2f : 0.4f) * h;
      g.FillRect({w * t, h - in.bottom - th, thickness, th}, nominal > value ? over : under);
      const float next = t + tickStep;
      if (!(next > t))
        break;
      t = next;
      nominal += tickStep;
    }
  }
  g.PopOrigin();
}

void GUISlider::SetScale(float newScale) {
  if (newScale != scale) {
    // The factor needs the old scale, so it is worked out before the base class gets the new one.
    // Going from 1 to 2 turns an inset of 3 into 6.
    const float f = newScale / scale;
    insets = {std::roundf(insets.top * f), std::roundf(insets.bottom * f),
              std::roundf(insets.left * f), std::roundf(insets.right * f)};
  }
  GUIView::SetScale(newScale);
}

} // namespace v

/*
 * Holds what the concrete layouts share: the settings with their change tracking, the pass that
 * runs a layout, and the placement of one child along one axis. A setter that changes something
 * clears the validity flag, and Apply sets it again once the virtual LayoutViews has placed the
 * children. Derived layouts call the two Place helpers from their LayoutViews.
 */
#include "v/v_GUILayout.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIView.h"

#include <cmath>

namespace v {

// The kind "layout": the base layout, which positions nothing.
class GUILayoutLayoutFactory final : public KindFactory<GUILayout, GUILayout> {
public:
  using KindFactory::KindFactory;
};

namespace {
GUILayoutLayoutFactory gLayoutFactory("layout");
} // namespace

GUILayout::GUILayout() = default;

GUILayout::~GUILayout() = default;

// OnLayout comes last, so the view sees its children already placed, and anything it invalidates
// there stays invalid for a later pass.
void GUILayout::Apply(GUIView &view) {
  LayoutViews(view);
  valid = true;
  view.OnLayout();
}

void GUILayout::LayoutViews(GUIView &) {}

void GUILayout::SetScale(float newScale) {
  if (newScale == scale)
    return;
  // The ratio applies to the rounded values of the last call, so rounding can add up: a padding of
  // 1 goes to 0.5, rounded to 1, at scale 0.5, and back at scale 1 it becomes 2.
  const float r = newScale / scale;
  // std::round takes halves away from zero.
  padding = {std::round(padding.top * r), std::round(padding.bottom * r),
             std::round(padding.left * r), std::round(padding.right * r)};
  spacing = {std::round(spacing.x * r), std::round(spacing.y * r)};
  scale = newScale;
  valid = false;
}

void GUILayout::SetPadding(const GUIInsets &newPadding) {
  if (newPadding == padding)
    return;
  padding = newPadding;
  valid = false;
}

void GUILayout::SetSpacing(const glm::vec2 &newSpacing) {
  if (newSpacing == spacing)
    return;
  spacing = newSpacing;
  valid = false;
}

void GUILayout::SetDefaultSizeMode(const GUISizeMode &mode) {
  if (mode == defaultSizeMode)
    return;
  defaultSizeMode = mode;
  valid = false;
}

void GUILayout::SetDefaultAlignment(const GUIAlignment &newAlignment) {
  if (newAlignment == defaultAlignment)
    return;
  defaultAlignment = newAlignment;
  valid = false;
}

std::int32_t GUILayout::EffectiveWidthMode(const GUIView &child) const {
  return child.sizeMode.h != GUISizeMode::NONE ? child.sizeMode.h : defaultSizeMode.h;
}

std::int32_t GUILayout::EffectiveHeightMode(const GUIView &child) const {
  return child.sizeMode.v != GUISizeMode::NONE ? child.sizeMode.v : defaultSizeMode.v;
}

// Margins count inside W. With W 100, start 10, margins 5 and 15 and a child 40 wide, LEFT gives x
// 15, CENTER 5 + 10 + (100 - 60) * 0.5 = 35, and RIGHT 100 + 10 - 40 - 15 = 55.
void GUILayout::PlaceHorizontally(GUIView &child, float W, float start) const {
  const GUIInsets &m = child.margins;
  // FILL is settled first because a stretched child has no free room left to align in.
  if (EffectiveWidthMode(child) == GUISizeMode::FILL) {
    child.SetX(m.left + start);
    child.SetWidth(W - m.left - m.right);
    return;
  }
  const std::int32_t align =
      child.alignment.h != GUIAlignment::NONE ? child.alignment.h : defaultAlignment.h;
  const float w = child.frame.z;
  switch (align) {
  case GUIAlignment::LEFT:
    child.SetX(m.left + start);
    break;
  case GUIAlignment::CENTER:
    child.SetX(m.left + start + (W - (m.left + w + m.right)) * 0.5f);
    break;
  case GUIAlignment::RIGHT:
    child.SetX(W + start - w - m.right);
    break;
  default:
    break;
  }
}

// With H 50, start 4, a bottom margin of 6 and a child 20 high, BOTTOM gives y 50 + 4 - 20 - 6 =
// 28.
void GUILayout::PlaceVertically(GUIView &child, float H, float start) const {
  const GUIInsets &m = child.margins;
  if (EffectiveHeightMode(child) == GUISizeMode::FILL) {
    child.SetY(m.top + start);
    child.SetHeight(H - m.top - m.bottom);
    return;
  }
  const std::int32_t align =
      child.alignment.v != GUIAlignment::NONE ? child.alignment.v : defaultAlignment.v;
  const float h = child.frame.w;
  switch (align) {
  case GUIAlignment::TOP:
    child.SetY(m.top + start);
    break;
  case GUIAlignment::MIDDLE:
    child.SetY(m.top + start + (H - (m.top + h + m.bottom)) * 0.5f);
    break;
  case GUIAlignment::BOTTOM:
    child.SetY(H + start - h - m.bottom);
    break;
  default:
    break;
  }
}

} // namespace v

/*
 * Lays out a row in two walks over the visible children. The first adds up what they take from the
 * inner width and how much weight the FILL children carry; then the view's own size is settled,
 * and the second walk sizes and places each child from a running x. The first walk must finish
 * before any child is placed, since shares and the start of the row depend on its totals.
 */
#include "v/v_GUILayoutHorizontal.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIView.h"

#include <algorithm>
#include <cmath>

namespace v {

class GUILayoutHorizontalLayoutFactory final : public KindFactory<GUILayout, GUILayoutHorizontal> {
public:
  using KindFactory::KindFactory;
};

namespace {
GUILayoutHorizontalLayoutFactory gHorizontalFactory("horizontal");
} // namespace

GUILayoutHorizontal::GUILayoutHorizontal() = default;

GUILayoutHorizontal::~GUILayoutHorizontal() = default;

void GUILayoutHorizontal::LayoutViews(GUIView &view) {
  const GUIInsets &p = padding;
  const bool wrapWidth = view.sizeMode.h == GUISizeMode::WRAP;
  const bool wrapHeight = view.sizeMode.v == GUISizeMode::WRAP;
  float R = view.frame.z - p.left - p.right; // width left for FILL children
  float H = view.frame.w - p.top - p.bottom;

  // What the children use; FILL children count only their margins.
  int n = 0;
  int fillCount = 0;
  float totalWeight = 0.0f;
  float sumW = 0.0f;
  float maxH = 0.0f;
  for (const GUIView *child : view.children) {
    if (!child->GetFlag(GUIViewFlag::Visible))
      continue;
    ++n;
    const GUIInsets &m = child->margins;
    if (wrapWidth) {
      sumW += child->frame.z + m.left + m.right;
    } else if (EffectiveWidthMode(*child) == GUISizeMode::FILL) {
      ++fillCount;
      // The weight is read from the child's own size mode even when FILL itself comes from the
      // layout's default.
      totalWeight += child->sizeMode.hw;
      R -= m.left + m.right;
    } else {
      R -= child->frame.z + m.left + m.right;
    }
    if (wrapHeight)
      maxH = std::max(maxH, child->frame.w + m.top + m.bottom);
  }
  const float gaps = n > 0 ? static_cast<float>(n - 1) * spacing.x : 0.0f;
  R -= gaps;

  // The view's own size when it wraps, and where the row starts.
  if (wrapHeight) {
    view.SetHeight(p.top + maxH + p.bottom);
    // H is taken again from the new height, because PlaceVertically below aligns and stretches
    // against it.
    H = view.frame.w - p.top - p.bottom;
  }
  float x = p.left;
  if (wrapWidth) {
    view.SetWidth(p.left + sumW + p.right + gaps);
  } else if (fillCount == 0) {
    if (defaultAlignment.h == GUIAlignment::CENTER)
      x += R * 0.5f;
    else if (defaultAlignment.h == GUIAlignment::RIGHT)
      x += R;
  }

  // Place and size; a FILL child of a wrapping row (no weight counted)
  // gets width 0, never NaN.
  const bool sizeFill = defaultSizeMode.h != GUISizeMode::WRAP;
  for (std::size_t i = 0; i < view.children.size(); ++i) {
    GUIView &child = *view.children[i];
    if (!child.GetFlag(GUIViewFlag::Visible))
      continue;
    PlaceVertically(child, H, p.top);
    if (sizeFill && EffectiveWidthMode(child) == GUISizeMode::FILL) {
      // With R at 90 and weights 1 and 2, the shares are 30 and 60.
      const float share = totalWeight != 0.0f ? child.sizeMode.hw / totalWeight * R : 0.0f;
      child.SetWidth(std::round(share));
    }
    x += child.margins.left;
    child.SetX(x);
    // Uses the child's width, so a FILL child must have been resized before this point.
    x += child.frame.z + child.margins.right + spacing.x;
  }
}

} // namespace v

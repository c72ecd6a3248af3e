#include "v/v_GUILayoutVertical.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIView.h"

#include <algorithm>
#include <cmath>

namespace v {

class GUILayoutVerticalLayoutFactory final : public KindFactory<GUILayout, GUILayoutVertical> {
public:
  using KindFactory::KindFactory;
};

namespace {
GUILayoutVerticalLayoutFactory gVerticalFactory("vertical");
} // namespace

GUILayoutVertical::GUILayoutVertical() = default;

GUILayoutVertical::~GUILayoutVertical() = default;

void GUILayoutVertical::LayoutViews(GUIView &view) {
  const GUIInsets &p = padding;
  const bool wrapWidth = view.sizeMode.h == GUISizeMode::WRAP;
  const bool wrapHeight = view.sizeMode.v == GUISizeMode::WRAP;
  float R = view.frame.w - p.top - p.bottom; // height left for FILL children
  float W = view.frame.z - p.left - p.right;

  // What the children use; FILL children count only their margins.
  int n = 0;
  int fillCount = 0;
  float totalWeight = 0.0f;
  float maxW = 0.0f;
  float sumH = 0.0f;
  for (const GUIView *child : view.children) {
    if (!child->GetFlag(GUIViewFlag::Visible))
      continue;
    ++n;
    const GUIInsets &m = child->margins;
    if (wrapWidth)
      maxW = std::max(maxW, child->frame.z + m.left + m.right);
    if (wrapHeight) {
      sumH += child->frame.w + m.top + m.bottom;
    } else if (EffectiveHeightMode(*child) == GUISizeMode::FILL) {
      ++fillCount;
      totalWeight += child->sizeMode.vw;
      R -= m.top + m.bottom;
    } else {
      R -= child->frame.w + m.top + m.bottom;
    }
  }
  const float gaps = n > 0 ? static_cast<float>(n - 1) * spacing.y : 0.0f;
  R -= gaps;

  // The view's own size when it wraps, and where the column starts.
  if (wrapWidth) {
    view.SetWidth(p.left + maxW + p.right);
    W = view.frame.z - p.left - p.right;
  }
  float y = p.top;
  if (wrapHeight) {
    view.SetHeight(p.top + sumH + p.bottom + gaps);
  } else if (fillCount == 0) {
    if (defaultAlignment.v == GUIAlignment::MIDDLE)
      y += R * 0.5f;
    else if (defaultAlignment.v == GUIAlignment::BOTTOM)
      y += R;
  }

  // Place and size. Inside a wrapping column no weight was counted (or
  // all weights are 0): a FILL child then gets height 0 rather than the NaN
  // or infinity of a division by zero.
  const bool sizeFill = defaultSizeMode.v != GUISizeMode::WRAP;
  for (std::size_t i = 0; i < view.children.size(); ++i) {
    GUIView &child = *view.children[i];
    if (!child.GetFlag(GUIViewFlag::Visible))
      continue;
    PlaceHorizontally(child, W, p.left);
    if (sizeFill && EffectiveHeightMode(child) == GUISizeMode::FILL) {
      const float share = totalWeight != 0.0f ? child.sizeMode.vw / totalWeight * R : 0.0f;
      child.SetHeight(std::round(share));
    }
    y += child.margins.top;
    child.SetY(y);
    y += child.frame.w + child.margins.bottom + spacing.y;
  }
}

} // namespace v

/*
 * Places each visible child independently in the same padded box. When the view wraps, it is
 * resized first from the children's current frames, and the box is computed again before any child
 * is stretched or aligned in it.
 */
#include "v/v_GUILayoutStack.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIView.h"

#include <algorithm>

namespace v {

class GUILayoutStackLayoutFactory final : public KindFactory<GUILayout, GUILayoutStack> {
public:
  using KindFactory::KindFactory;
};

namespace {
GUILayoutStackLayoutFactory gStackFactory("stack");
} // namespace

GUILayoutStack::GUILayoutStack() = default;

GUILayoutStack::~GUILayoutStack() = default;

void GUILayoutStack::LayoutViews(GUIView &view) {
  const GUIInsets &p = padding;
  float W = view.frame.z - p.left - p.right;
  float H = view.frame.w - p.top - p.bottom;

  const bool wrapWidth = view.sizeMode.h == GUISizeMode::WRAP;
  const bool wrapHeight = view.sizeMode.v == GUISizeMode::WRAP;
  if (wrapWidth || wrapHeight) {
    // Starting at 0 leaves a wrapping view without visible children just its padding.
    float maxW = 0.0f;
    float maxH = 0.0f;
    for (const GUIView *child : view.children) {
      if (!child->GetFlag(GUIViewFlag::Visible))
        continue;
      const GUIInsets &m = child->margins;
      maxW = std::max(maxW, m.left + child->frame.z + m.right);
      maxH = std::max(maxH, child->frame.w + m.top + m.bottom);
    }
    if (wrapWidth) {
      view.SetWidth(p.left + maxW + p.right);
      // With paddings of 4 and children 30 and 50 wide without margins, the view becomes 58 wide
      // and W 50, so a FILL child of 30 then grows to 50.
      W = view.frame.z - p.left - p.right;
    }
    if (wrapHeight) {
      view.SetHeight(maxH + p.top + p.bottom);
      H = view.frame.w - p.top - p.bottom;
    }
  }

  for (std::size_t i = 0; i < view.children.size(); ++i) {
    GUIView &child = *view.children[i];
    if (!child.GetFlag(GUIViewFlag::Visible))
      continue;
    PlaceHorizontally(child, W, p.left);
    PlaceVertically(child, H, p.top);
  }
}

} // namespace v

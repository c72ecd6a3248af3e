/*
 * Places a splitter between two panes and moves the division by changing the panes' FILL weights.
 * HitTest claims points over the visible splitter for the split view itself; a press there starts
 * a drag, moves become ratios for SetSplitPosition, and a release or cancel ends the drag.
 * OnPointers looks at each batch first to catch a double click on the splitter and leaves
 * everything else to the base class.
 */
#include "v/v_GUISplitView.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"

#include <algorithm>

namespace v {

// The kind "splitview": a side-by-side split at the middle.
class GUISplitViewViewFactory final : public KindFactory<GUIView, GUISplitView> {
public:
  using KindFactory::KindFactory;
};

namespace {

GUISplitViewViewFactory gSplitViewFactory("splitview");

// A pane: its content fills it, one child over the other.
GUIView *NewPane(const GUISizeMode &mode) {
  auto *pane = new GUIView;
  auto *stack = new GUILayoutStack;
  stack->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  pane->SetLayout(stack);
  pane->SetSizeMode(mode);
  return pane;
}

} // namespace

// --- split view ----------------------------------------------------------------

GUISplitView::GUISplitView() {
  SetFlag(GUIViewFlag::AcceptsPointer, true);
  SetLayout(new GUILayoutHorizontal);

  firstPane = NewPane(firstPaneSizeMode);
  AddView(firstPane);
  firstPane->Release();

  splitter = new GUISplitViewSplitter;
  AddView(splitter);
  splitter->Release();

  secondPane = NewPane(secondPaneSizeMode);
  AddView(secondPane);
  secondPane->Release();
}

GUISplitView::~GUISplitView() = default;

void GUISplitView::SetSplitPosition(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  // The starting ratio of 0.5 agrees with the starting weights of 50 and 50, so skipping an equal
  // ratio leaves nothing out of step.
  if (x == ratio)
    return;
  ratio = x;
  if (x == 0.0f) {
    firstPane->SetVisible(false);
    secondPane->SetVisible(true);
    return;
  }
  if (x == 1.0f) {
    firstPane->SetVisible(true);
    secondPane->SetVisible(false);
    return;
  }
  const float first = x * 100.0f;
  // A ratio of 0.3 gives weights 30 and 70. Both weights of each mode are set, so the share holds
  // whichever way the panes are laid out.
  firstPaneSizeMode.hw = firstPaneSizeMode.vw = first;
  secondPaneSizeMode.hw = secondPaneSizeMode.vw = 100.0f - first;
  firstPane->SetSizeMode(firstPaneSizeMode);
  secondPane->SetSizeMode(secondPaneSizeMode);
  // Needed when the ratio comes back from 0 or 1, where one pane was hidden.
  firstPane->SetVisible(true);
  secondPane->SetVisible(true);
}

void GUISplitView::SetVertical(std::int32_t v) {
  if (v == vertical)
    return;
  vertical = v;
  if (v != 0) {
    SetLayout(new GUILayoutVertical);
    // The fixed thickness changes axis with the layout: it is the height when the panes are
    // stacked and the width when they are side by side.
    splitter->SetHeight(kSplitterSize * scale);
    splitter->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
  } else {
    SetLayout(new GUILayoutHorizontal);
    splitter->SetWidth(kSplitterSize * scale);
    splitter->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  }
}

// --- input ---------------------------------------------------------------------

GUIView *GUISplitView::HitTest(const glm::vec2 &point, std::int32_t flagBit) {
  if (GetFlag(GUIViewFlag::Visible) && GetFlag(GUIViewFlag::Enabled) &&
      splitter->GetFlag(GUIViewFlag::Visible) &&
      (flagBit == GUIViewFlag::Any || GetFlag(flagBit))) {
    const glm::vec2 local = ConvertPointToLocal(point);
    const glm::vec4 &s = splitter->frame;
    if (s.x <= local.x && local.x <= s.x + s.z && s.y <= local.y && local.y <= s.y + s.w)
      return this;
  }
  return GUIView::HitTest(point, flagBit);
}

bool GUISplitView::IsOnSplitter(float x, float y) const {
  // Two steps: from root space to the space this view's frame lies in, then to the view's own
  // space, where the splitter's frame lies. HitTest needs only the second.
  const glm::vec2 local = ConvertPointToLocal(ConvertPointFromRoot({x, y}));
  const glm::vec4 &s = splitter->frame;
  return s.x <= local.x && local.x <= s.x + s.z && s.y <= local.y && local.y <= s.y + s.w;
}

void GUISplitView::OnPointers(const std::vector<Pointer> &pointers) {
  if (!pointers.empty() && splitter->GetFlag(GUIViewFlag::Visible)) {
    const Pointer &p = pointers.front();
    if (p.phase == 3 && p.clickCount == 2 && IsOnSplitter(p.x, p.y)) {
      // This release ends the drag its press started, as any release does.
      dragging = false;
      if (ratio == 0.0f || ratio == 1.0f) {
        SetSplitPosition(rememberedRatio);
      } else {
        rememberedRatio = ratio;
        // At 0.3 the first pane collapses and the next double click restores 0.3; at exactly 0.5
        // it is the second pane that collapses.
        SetSplitPosition(ratio < 0.5f ? 0.0f : 1.0f);
      }
      return;
    }
  }
  GUIView::OnPointers(pointers);
}

void GUISplitView::OnPointerDown(std::uint32_t, std::uint32_t, float x, float y) {
  if (IsOnSplitter(x, y))
    dragging = true;
}

void GUISplitView::OnPointerMove(std::uint32_t, std::uint32_t, float x, float y) {
  if (!dragging)
    return;
  // Measured in the split view's own space, so a split view that does not
  // sit at the root's origin follows the pointer too.
  const glm::vec2 local = ConvertPointToLocal(ConvertPointFromRoot({x, y}));
  const float s = scale;
  // 4.5 is half the splitter's thickness, so the pointer holds its middle. With a width of 209 at
  // scale 1, a pointer at x 54.5 gives (54.5 - 4.5) / 200 = 0.25.
  const float r = vertical != 0 ? (local.y - 4.5f * s) / (frame.w - kSplitterSize * s)
                                : (local.x - 4.5f * s) / (frame.z - kSplitterSize * s);
  // A view no thicker than its splitter gives no ratio at all.
  if (r != r)
    return;
  // A pointer beyond either end gives 0 or 1 and hides a pane; `dragging` stays set, so a later
  // move can bring the pane back.
  SetSplitPosition(std::clamp(r, 0.0f, 1.0f));
}

void GUISplitView::OnPointerUp(std::uint32_t, std::uint32_t, float, float) {
  dragging = false;
}

void GUISplitView::OnPointerCancel(std::uint32_t, std::uint32_t, float, float) {
  dragging = false;
}

} // namespace v

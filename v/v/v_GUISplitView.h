#pragma once

#include "v/v_GUISplitViewSplitter.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <vector>

namespace v {

// Two panes side by side (or stacked) and a draggable splitter between them.
//
// The ratio (0..1) is the first pane's share, held as the FILL weights of the
// two panes (ratio x 100 and 100 - ratio x 100), so the layout does the
// sizing. A ratio of exactly 0 or 1 hides the first or the second pane and
// keeps the weights, so the pane comes back with its old size when shown.
//
// Pointer input over the splitter reaches the split view: a press starts a
// drag, moves set the ratio from the pointer, the release or a cancel ends
// it; a double click collapses the nearer pane or restores the ratio it had
// before. Setters called by code fire nothing.
//
// Children, in this order and owned through the children list: first pane,
// splitter, second pane; callers put their content into the panes with
// AddView. Main thread only.
class GUISplitView : public GUIView {
public:
  // Splitter thickness at scale 1.
  static constexpr float kSplitterSize = 9.0f;

  GUISplitView();
  ~GUISplitView() override;

  // Clamps to 0..1; an unchanged ratio changes nothing.
  void SetSplitPosition(float ratio);
  // Non-zero stacks the panes (first above second); 0 puts them side by side.
  // The splitter's thickness follows the view's scale.
  void SetVertical(std::int32_t vertical);

  // Over the visible splitter the split view itself is the hit.
  GUIView *HitTest(const glm::vec2 &point, std::int32_t flagBit) override;
  void OnPointers(const std::vector<Pointer> &pointers) override;
  void OnPointerDown(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerMove(std::uint32_t id, std::uint32_t button, float x, float y) override;
  void OnPointerUp(std::uint32_t id, std::uint32_t button, float x, float y) override;
  // A cancelled pointer (the GUI resetting its input) ends a drag, so a
  // later hover does not move the divider.
  void OnPointerCancel(std::uint32_t id, std::uint32_t button, float x, float y) override;

  float ratio = 0.5f;
  // The ratio before the last collapse by double click. It starts at the
  // middle so that a pane collapsed in another way (a drag to an edge, a
  // stored 0 or 1) comes back half-way.
  float rememberedRatio = 0.5f;
  GUIView *firstPane;             // child, owned through `children`
  GUIView *secondPane;            // child, owned through `children`
  GUISplitViewSplitter *splitter; // child, owned through `children`
  GUISizeMode firstPaneSizeMode{GUISizeMode::FILL, GUISizeMode::FILL, 50.0f, 50.0f};
  GUISizeMode secondPaneSizeMode{GUISizeMode::FILL, GUISizeMode::FILL, 50.0f, 50.0f};
  bool dragging = false;
  std::int32_t vertical = 0;

private:
  // Whether a root-space point lies on the splitter, edges included.
  bool IsOnSplitter(float x, float y) const;
};

} // namespace v

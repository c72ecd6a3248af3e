/*
 * Flows children into rows by tracking the width still free in the current row. When the next
 * child does not fit, the lambda places the finished row and returns its height, which moves y
 * down for the next one. Placing changes positions but not sizes, so the widths measured in the
 * outer walk still hold.
 */
#include "v/v_GUILayoutRows.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUIView.h"

#include <algorithm>

namespace v {

class GUILayoutRowsLayoutFactory final : public KindFactory<GUILayout, GUILayoutRows> {
public:
  using KindFactory::KindFactory;
};

namespace {
GUILayoutRowsLayoutFactory gRowsFactory("rows");
} // namespace

GUILayoutRows::GUILayoutRows() = default;

GUILayoutRows::~GUILayoutRows() = default;

void GUILayoutRows::LayoutViews(GUIView &view) {
  const GUIInsets &p = padding;
  const float A = view.frame.z - p.left - p.right;
  std::vector<GUIView *> &children = view.children;

  // Places the visible children of [begin, end) as one row at y; returns the
  // row's height. Rows are found and placed in one walk, so a pass
  // allocates nothing.
  auto placeRow = [&](std::size_t begin, std::size_t end, float y) {
    float x = p.left;
    float rowHeight = 0.0f;
    for (std::size_t i = begin; i < end; ++i) {
      GUIView &child = *children[i];
      if (!child.GetFlag(GUIViewFlag::Visible))
        continue;
      const GUIInsets &m = child.margins;
      child.SetY(y + m.top);
      x += m.left;
      child.SetX(x);
      x += child.frame.z + m.right + spacing.x;
      rowHeight = std::max(rowHeight, child.frame.w + m.top + m.bottom);
    }
    return rowHeight;
  };

  float y = p.top;
  float F = A;
  std::size_t rowBegin = 0;
  bool rowEmpty = true;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const GUIView &child = *children[i];
    if (!child.GetFlag(GUIViewFlag::Visible))
      continue;
    const float e = child.margins.left + child.frame.z + child.margins.right;
    // An exact fit stays in the row: with A 100 and spacing 10, a child of 40 leaves F at 50, and
    // a second child of 50 still goes beside it.
    if (F < e && !rowEmpty) {
      y += placeRow(rowBegin, i, y) + spacing.y;
      rowBegin = i;
      F = A;
    }
    rowEmpty = false;
    F -= e + spacing.x;
  }
  // The loop places a row only when a later child overflows it, so the last row is still pending
  // here.
  if (!rowEmpty)
    y += placeRow(rowBegin, children.size(), y) + spacing.y;

  if (view.sizeMode.v == GUISizeMode::WRAP)
    view.SetHeight(y - spacing.y + p.bottom);
}

} // namespace v

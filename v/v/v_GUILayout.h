#pragma once

#include "v/v_GUITypes.h"
#include "v/v_RefCounted.h"

#include <glm/vec2.hpp>

namespace v {

class GUIView;

// Positions and sizes the children of one view inside the view's rectangle.
// The base class keeps the settings every layout shares and a validity flag;
// it positions nothing itself (the stack, vertical, horizontal and rows
// layouts do).
//
// Lazy by contract: setters here and the geometry setters of views only clear
// `valid`; the view applies its layout before it is drawn or when asked
// (GUIView::LayoutIfNeeded), children before parents. Only visible children
// take part; invisible ones keep their frames. A child's effective size mode
// and alignment per axis is its own, or the layout's default where its own is
// 0 (NONE). All positions are in the view's local space.
//
// Reference counted: the view holds one reference (GUIView::SetLayout takes
// over the creator's). Main thread only.
class GUILayout : public RefCounted {
public:
  GUILayout();
  ~GUILayout() override;

  // LayoutViews, then valid = true, then the view's OnLayout. Setters called
  // on the children during the pass clear `valid`; setting it afterwards
  // keeps the layout from running again for its own changes.
  void Apply(GUIView &view);

  // Positions and sizes the view's children; the base positions nothing.
  virtual void LayoutViews(GUIView &view);

  // A different scale multiplies padding and spacing by new / old, each
  // rounded to the nearest integer (halves away from zero), and clears
  // `valid`; the same scale changes nothing.
  virtual void SetScale(float newScale);

  // Each stores its values and clears `valid` when they differ; equal values
  // change nothing. None of them invalidates the view's parent.
  void SetPadding(const GUIInsets &newPadding);
  void SetSpacing(const glm::vec2 &newSpacing);
  void SetDefaultSizeMode(const GUISizeMode &mode);
  void SetDefaultAlignment(const GUIAlignment &newAlignment);

  bool valid = false;
  GUIInsets padding;
  glm::vec2 spacing{0.0f, 0.0f}; // x between columns, y between rows
  GUISizeMode defaultSizeMode;
  GUIAlignment defaultAlignment{GUIAlignment::LEFT, GUIAlignment::TOP};
  float scale = 1.0f;

protected:
  // The child's width (height) mode, or the default one where it has none.
  std::int32_t EffectiveWidthMode(const GUIView &child) const;
  std::int32_t EffectiveHeightMode(const GUIView &child) const;

  // Places a child across the inner width W that starts at `start` (the
  // left padding): FILL stretches it to W less its margins; otherwise LEFT,
  // CENTER (not rounded) and RIGHT place it, and any other alignment leaves
  // it where it is.
  void PlaceHorizontally(GUIView &child, float W, float start) const;
  // The same down the inner height H with TOP, MIDDLE and BOTTOM.
  void PlaceVertically(GUIView &child, float H, float start) const;
};

} // namespace v

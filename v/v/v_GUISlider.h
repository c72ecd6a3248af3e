#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <vector>

namespace v {

class GUILabel;

// A horizontal control for a value from 0 to 1, drawn as a bar filled from
// the left or as a square knob, with a faint gloss and optional tick marks.
//
// Input: only the first pointer of each batch counts. Its began, moved and
// ended updates set the value from the pointer's x across the whole frame
// width (the insets play no part) and fire valueChangedEvent every time,
// also when the value did not change and on release; hover and cancel only
// update `pressed`. A slider without width keeps its value.
//
// SetValue clamps and fires nothing. `insets` are in scaled units and are
// rounded whenever they are scaled.
class GUISlider : public GUIView {
public:
  GUISlider();
  ~GUISlider() override;

  // Clamped to 0..1 (NaN counts as 0); a shown value label then reads the
  // value with two decimals ("0.25", whatever the process locale). Silent.
  void SetValue(float newValue);
  // True: a child label showing the value (made once). False: removes it.
  void SetShowValue(bool show);
  // Each multiplied by the scale and rounded.
  void SetInsets(float top, float bottom, float left, float right);

  void OnPointers(const std::vector<Pointer> &pointers) override;
  void Draw(Graphics2D &g) override;
  // A different scale rescales the insets (rounded), then the view.
  void SetScale(float newScale) override;

  // Fired with the slider as sender for every pointer update that sets the
  // value.
  Event<VoidEventArg> valueChangedEvent;
  // While the first pointer of the last batch was pressed or moving.
  bool pressed = false;
  bool showKnob = false;
  // Along the bottom edge, every tickStep of the width.
  bool showTicks = false;
  float tickStep = 0.125f;
  float value = 0.0f;
  GUIInsets insets{1.0f, 1.0f, 1.0f, 1.0f};
  // The child made by SetShowValue; no reference of its own.
  GUILabel *valueLabel = nullptr;
};

} // namespace v

#pragma once

#include "QVParameterView.h"

namespace v {
class GUICheckbox;
class GUIPopup;
class GUITextField;
template <class T> class GUIStepper;
} // namespace v

class QVEditViewTextureSampler;

// The noise parameter: resolution, invert, type, seed, frequency,
// interpolation, the fractal settings (type, octaves 1..20, lacunarity,
// gain), the cellular settings (return type, distance), the preview image
// and the sampler state.
//
// Every control calls the model's setter, which recomputes the pixels at
// once; the controls and the rows shown follow the parameter's next
// value-changed event, one frame later. Interpolation shows for the Value
// and Perlin types, the rows tagged "fractal" for the fractal types, the
// rows tagged "cellular" for Cellular alone.
//
// Typed numbers drop "," wherever it stands. Width and height take whole
// numbers from 1 to the largest noise side (QVParameterNoise::
// GetMaxResolution); the seed a signed 32-bit number; anything else shows
// the current value again.
class QVParameterViewNoise : public QVParameterView {
public:
  // The parameter is a QVParameterNoise.
  explicit QVParameterViewNoise(QVParameter *parameter);
  ~QVParameterViewNoise() override;

  // All controls and the visible rows, from the model.
  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // A control changed.
  bool OnEditCommitted(void *sender, v::VoidEventArg &arg);

  v::GUICheckbox *mInvertBox = nullptr;
  v::GUIPopup *mTypePopup = nullptr;
  v::GUITextField *mSeedField = nullptr;
  v::GUITextField *mFrequencyField = nullptr;
  v::GUIPopup *mInterpolationPopup = nullptr;
  v::GUITextField *mWidthField = nullptr;
  v::GUITextField *mHeightField = nullptr;
  v::GUIPopup *mFractalTypePopup = nullptr;
  v::GUIStepper<int> *mOctavesStepper = nullptr;
  v::GUITextField *mLacunarityField = nullptr;
  v::GUITextField *mGainField = nullptr;
  v::GUIPopup *mCellReturnPopup = nullptr;
  v::GUIPopup *mCellDistancePopup = nullptr;
  QVEditViewTextureSampler *mSamplerEditor = nullptr; // the last child
};

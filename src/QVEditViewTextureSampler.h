#pragma once

#include "QVEditViewParameter.h"

namespace v {
class GUIPopup;
}

// The sampler state of a texture parameter: wrap S and T ("REPEAT",
// "CLAMP") and the minification and magnification filters ("NEAREST",
// "LINEAR"). A pick sets the whole state from a copy of the parameter's,
// so the fields the popups do not show (the comparison) are kept. A
// minification filter the popup cannot show (the mipmapped ones) leaves its
// previous selection, and the next pick in any of the four writes what the
// popup shows.
class QVEditViewTextureSampler : public QVEditViewParameter {
public:
  // The parameter is a QVParameterTexture2D (or none).
  explicit QVEditViewTextureSampler(QVParameter *parameter);
  ~QVEditViewTextureSampler() override;

  bool Refresh(void *sender, v::VoidEventArg &arg) override;
  // One of the four popups was picked.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  v::GUIPopup *mWrapS = nullptr;     // "value" of the wrap row
  v::GUIPopup *mWrapT = nullptr;     // "value2" of the wrap row
  v::GUIPopup *mMinFilter = nullptr; // "value" of the filter row
  v::GUIPopup *mMagFilter = nullptr; // "value2" of the filter row
};

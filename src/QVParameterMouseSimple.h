#pragma once

#include "QVParameter.h"

#include <cstdint>
#include <string>

// The pointer over the output image. Variant 0: the position (uniform
// FLOAT2); variant 1: position and press position (FLOAT4), the press
// position negated while the button is up. Positions are in image pixels,
// optionally mirrored (x := width - x, y := height - y) and normalised by
// the image size, or by the output view's size while it shows no image; a
// size of 0 normalises to 0.
class QVParameterMouseSimple : public QVParameter {
public:
  QVParameterMouseSimple(const std::string &displayName, const std::string &variableName);
  ~QVParameterMouseSimple() override;

  void Update() override;

  std::int32_t GetVariant() const { return variant_; }
  bool GetNormalize() const { return normalize_; }
  bool GetInvertX() const { return invertX_; }
  bool GetInvertY() const { return invertY_; }

  // Each stores a changed value and fires settingsChanged. Variant 0 makes
  // the uniform a zero FLOAT2, 1 a zero FLOAT4 (uniformChanged); other
  // variants keep the uniform and set nothing at updates.
  void SetVariant(std::int32_t variant);
  void SetNormalize(bool normalize);
  void SetInvert(bool x, bool y);

private:
  std::int32_t variant_ = 0;
  bool normalize_ = true;
  bool invertX_ = false;
  bool invertY_ = false;
};

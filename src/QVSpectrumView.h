#pragma once

#include "v/v_Audio.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

class QVParameter;

// Where a fraction f (0..1) of the Nyquist frequency lies on the spectrum
// view's logarithmic axis, 0..1: ln(1 + 99 f) / ln(100).
float SpectrumLogPosition(float fraction);
// Its inverse: the fraction of the Nyquist frequency at position p.
float SpectrumLogFraction(float position);

// The live spectrum of the audio input on a logarithmic frequency axis,
// under the three band levels of a spectrum split parameter (translucent
// yellow bars) and its two split frequencies (lines with a handle at the
// top). The user drags a split by its marker: a press within 0.025 of the
// view's width of a marker grabs it (the low one when both are near) and
// moves it to the pointer at once; it follows the pointer until release.
//
// Drawn every frame from the audio engine and the parameter; without an
// engine (audio disabled) only the background shows. Each draw copies the
// engine's 256 values once and keeps no reference to the engine's buffer.
// Main thread only.
class QVSpectrumView : public v::GUIView {
public:
  // The parameter is a QVParameterAudioSpectrumSplit.
  explicit QVSpectrumView(QVParameter *parameter);
  ~QVSpectrumView() override;

  void OnPointers(const std::vector<v::Pointer> &pointers) override;
  void Draw(v::Graphics2D &g) override;

  enum Marker : std::int32_t { NONE = 0, LOW = 1, HIGH = 2 };
  std::int32_t GetGrabbedMarker() const { return grabbed_; }

  v::Link<QVParameter> mParameter;

private:
  std::int32_t grabbed_ = NONE;
  // Reused every frame: the copy of the spectrum and its points.
  v::Audio::Spectrum values_{};
  std::vector<glm::vec2> points_;
};

#pragma once

#include "QVParameterView.h"

#include <array>

namespace v {
class GUISlider;
class GUITextField;
} // namespace v

class QVSpectrumView;

// The audio spectrum split parameter: the live spectrum with the band
// levels and the split markers ("Spectrum"), the split frequencies in Hz
// ("Split (Hz)"), a gain per band (a thin level slider above the gain
// slider, then the gain as text) and the decay.
//
// Gain sliders show the gains over 10, 50 and 100 (the low, mid and high
// band); gain and decay fields show two decimals and pass a typed number on
// unclamped. Split fields take whole numbers only ("1,000" reads 1000; a
// sign or a decimal point is refused); the model keeps low at or below
// high. Every commit rewrites all the texts, so a refused one shows the
// current value again. Level and gain sliders are mapping targets of the
// parameter's functions 1-3 and 4-6; the decay sliders are none.
class QVParameterSpectrumSplitView : public QVParameterView {
public:
  // The parameter is a QVParameterAudioSpectrumSplit.
  explicit QVParameterSpectrumSplitView(QVParameter *parameter);
  ~QVParameterSpectrumSplitView() override;

  // The levels, whenever the parameter's changed.
  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // Splits, gains and decay into sliders and texts.
  bool OnSettingsChanged(void *sender, v::VoidEventArg &arg) override;
  // A text field committed or a slider moved.
  bool OnEditCommitted(void *sender, v::VoidEventArg &arg);

  QVSpectrumView *mSpectrumView = nullptr;
  v::GUITextField *mSplitLowField = nullptr;
  v::GUITextField *mSplitHighField = nullptr;
  // Low, mid, high.
  std::array<v::GUISlider *, 3> mLevelSliders{};
  std::array<v::GUISlider *, 3> mGainSliders{};
  std::array<v::GUITextField *, 3> mGainFields{};
  v::GUISlider *mDecaySlider = nullptr;
  v::GUITextField *mDecayField = nullptr;

private:
  // The split row and the four number fields.
  void WriteTexts();
};

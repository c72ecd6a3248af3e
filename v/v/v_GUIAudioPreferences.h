#pragma once

#include "v/v_GUIView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace v {

class Audio;
class GUIButton;
class GUILabel;
class GUIPopup;
class GUISlider;

// A panel that chooses and configures the audio engine's device: driver,
// output and input device, their channels, sample rate and buffer size, with
// a test tone and an input level meter.
//
// Every choice is applied to the engine's device manager at once, and the
// panel rebuilds its controls from the manager on every device change the
// engine reports. The latency knob only previews its size while it is
// dragged and applies it on release. Rows tagged "advanced" (sample rate and
// latency) show while `showAdvanced` is on.
//
// The engine is the one the panel is built for; the default constructor
// takes Audio::GetInstance (the default engine is made when none is
// installed). An application that gates its engine hands the panel the
// engine it made, or none while audio is switched off. With no engine every
// control is disabled, the popups hold only "<< none >>", and the panel
// makes, opens and resets nothing; with no device type the popups hold only
// "<< none >>" too. The panel holds a reference to the manager's input level
// meter for its whole life: the manager measures the input only while
// someone holds one. Control pointers are owned by the tree. Main thread
// only.
class GUIAudioPreferences : public GUIView {
public:
  // The audio label table: the panel's captions by key, process-wide,
  // English until someone replaces them. Keys: "driver", "output",
  // "output_channels", "input", "input_channels", "sample_rate", "latency",
  // "none" (the choice of no device), "test" and "buffer_size" (a format
  // with two %s: the size in samples, then in milliseconds). A panel reads
  // the table when it is built; a key missing from it reads as its English
  // text. Main thread only.
  using LabelTable = std::map<std::string, std::string>;
  static LabelTable &Labels();
  // The English texts, as at program start.
  static const LabelTable &EnglishLabels();
  static std::string Label(const std::string &key);

  // The panel of Audio::GetInstance.
  GUIAudioPreferences();
  // The panel of `engine` (not owned); none: audio is off (above).
  explicit GUIAudioPreferences(Audio *engine);
  ~GUIAudioPreferences() override;

  // Shows or hides the descendants tagged "advanced" when the value changes.
  void SetShowAdvanced(bool show);
  // Rebuilds every control from the device manager's current state.
  void UpdateDevices();

  // Widens the captions' column to the widest caption, then shows the
  // input level: cbrt(level) + 0.1, kept within 0.1 .. 1.
  void Draw(Graphics2D &g) override;

  bool OnControlChanged(void *sender, VoidEventArg &arg);
  bool OnTestClicked(void *sender, bool &pressed);
  bool OnChannelToggled(void *sender, VoidEventArg &arg);
  // Returns false so that later handlers still run.
  bool OnDeviceChanged(void *sender, VoidEventArg &arg);

  // "512 samples (10.7 ms)": the "buffer_size" label filled with the size
  // and its duration at `sampleRate`, rounded to one decimal with '.'
  // whatever the locale.
  static std::string BufferSizeText(std::int32_t samples, double sampleRate);
  // The rate in its shortest decimal form and " Hz": "48000 Hz".
  static std::string SampleRateText(double sampleRate);

  bool showAdvanced = true;
  Audio *audio = nullptr; // not owned
  GUIPopup *driverPopup = nullptr;
  GUIPopup *outputPopup = nullptr;
  GUIButton *testButton = nullptr;
  GUIPopup *inputPopup = nullptr;
  GUISlider *inputLevelSlider = nullptr;
  GUIView *outputChannelList = nullptr;
  GUIView *inputChannelList = nullptr;
  GUIPopup *sampleRatePopup = nullptr;
  GUISlider *bufferSizeSlider = nullptr;
  GUILabel *bufferSizeLabel = nullptr;

private:
  // The "none" label when the panel was built: the popups' choice of no
  // device.
  std::string noneText_;
  // Rebuilds one channel list; the check boxes it drops are kept in
  // `retired_` until the next rebuild, because a click on one of them is
  // what may have started this rebuild.
  void FillChannels(GUIView *list, const std::vector<std::string> &names,
                    const std::vector<bool> &checked);

  std::vector<GUIView *> retired_; // one reference each

  // Gives every row's caption the width of the widest one, at least the
  // column's 100, for the text size it has now.
  void FitCaptions(Graphics2D &g);
  std::int32_t captionTextSize_ = 0; // the size the column was fitted for

  // The counted reference to the input level meter (none without an
  // engine); released with the panel.
  struct LevelMeterReference;
  std::unique_ptr<LevelMeterReference> inputLevelMeter_;
};

} // namespace v

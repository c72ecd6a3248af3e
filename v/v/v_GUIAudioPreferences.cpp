/*
 * Builds a settings panel over a JUCE audio device manager and keeps the two in step. The
 * constructor lays out rows of popups, sliders and channel lists, then UpdateDevices fills them
 * from the manager's present set-up. A user's change goes the other way: a handler copies the
 * set-up, alters the part its control stands for, hands it back to the manager and, for all but
 * the latency slider, rebuilds the controls at once. The engine's device-changed event leads to
 * the same rebuild. Draw widens the caption column where needed and moves the input level bar.
 */
#include "v/v_GUIAudioPreferences.h"

#include "v/v_Audio.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_Graphics2D.h"
#include "v/v_GUISlider.h"
#include "v/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace v {

// The fallback table behind Label. The buffer_size text must keep two %s places, because
// BufferSizeText fills them in order: the sample count, then the milliseconds.
const GUIAudioPreferences::LabelTable &GUIAudioPreferences::EnglishLabels() {
  static const LabelTable english = {
      {"driver", "Driver"},
      {"output", "Output"},
      {"output_channels", "Output channels"},
      {"input", "Input"},
      {"input_channels", "Input channels"},
      {"sample_rate", "Sample rate"},
      {"latency", "Latency"},
      {"none", "<< none >>"},
      {"test", "Test"},
      {"buffer_size", "%s samples (%s ms)"},
  };
  return english;
}

// A changeable copy of the English table, shared by the whole process. Captions are read once, in
// the constructor, so a change here reaches only panels made later; buffer_size is looked up each
// time the latency text is made.
GUIAudioPreferences::LabelTable &GUIAudioPreferences::Labels() {
  static LabelTable labels = EnglishLabels();
  return labels;
}

// A key missing from the changeable table falls back to English, so a partial translation still
// gives full captions. A key in neither table gives an empty string.
std::string GUIAudioPreferences::Label(const std::string &key) {
  const LabelTable &labels = Labels();
  auto it = labels.find(key);
  if (it != labels.end())
    return it->second;
  it = EnglishLabels().find(key);
  return it != EnglishLabels().end() ? it->second : std::string();
}

// Counted reference to JUCE's input meter. JUCE updates a level meter only while someone besides
// the manager holds it, so dropping this reference also stops the measuring.
struct GUIAudioPreferences::LevelMeterReference {
  juce::AudioDeviceManager::LevelMeter::Ptr meter;
};

namespace {

using ControlHandler = EventHandler<GUIAudioPreferences, VoidEventArg>;
using TestHandler = EventHandler<GUIAudioPreferences, bool>;

const GUISizeMode kFillFill{GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f};
const glm::vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};

// The least width of the captions' column.
constexpr float kCaptionWidth = 100.0f;

// A row: a plain view of `height` with a right-aligned caption 100 wide
// (the panel widens the column at its first draw when a caption needs more).
GUIView *AddPreferenceRow(GUIView &panel, float height, const std::string &labelText,
                          bool labelOnTop) {
  auto *row = new GUIView();
  row->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
  row->SetHeight(height);
  auto *layout = new GUILayoutHorizontal();
  layout->SetSpacing({10.0f, 0.0f});
  row->SetLayout(layout);
  panel.AddView(row);
  row->Release();

  // The caption has to be the row's first child: FitCaptions takes the front child of each row and
  // casts it to a label.
  auto *label = new GUILabel(labelText + ":");
  label->SetWidth(kCaptionWidth);
  label->backgroundColor = kClear;
  label->textAlignment = {GUIAlignment::RIGHT, GUIAlignment::MIDDLE};
  if (labelOnTop) {
    label->SetHeight(25.0f);
    label->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FIXED, 1.0f, 1.0f});
    label->SetAlignment({GUIAlignment::NONE, GUIAlignment::TOP});
  } else {
    label->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  }
  row->AddView(label);
  label->Release();
  return row;
}

// Adds a created view to the row and drops the creation reference.
template <class View> View *AddOwned(GUIView *row, View *view) {
  // The row's reference keeps the view alive after the release, so the returned pointer is
  // borrowed and is good only while the view stays in the row.
  row->AddView(view);
  view->Release();
  return view;
}

std::vector<std::string> ToStrings(const juce::StringArray &names) {
  std::vector<std::string> out;
  for (const juce::String &n : names)
    out.push_back(n.toStdString());
  return out;
}

// A BigInteger reads as false past its highest set bit, so `count` may exceed the bits stored:
// with bits 0 and 1 set and a count of 4 the result is true, true, false, false.
std::vector<bool> Bits(const juce::BigInteger &bits, int count) {
  std::vector<bool> out;
  for (int i = 0; i < count; ++i)
    out.push_back(bits[i]);
  return out;
}

// The channel index a check box carries; 0 when absent or unreadable.
int ChannelIndex(const GUIView &box) {
  try {
    return box.tags.GetInt("index", 0);
  } catch (const Poco::Exception &e) {
    poco_debug(Log::GetLogger("v.GUI"),
               "GUIAudioPreferences: unreadable channel index: " + e.displayText());
    return 0;
  }
}

} // namespace

GUIAudioPreferences::GUIAudioPreferences() : GUIAudioPreferences(Audio::GetInstance()) {}

// Every control must exist before UpdateDevices runs, as it writes to them all without null
// checks. The text for no device is kept in noneText_, so the comparison in OnControlChanged still
// matches the popup item if the label table changes later.
GUIAudioPreferences::GUIAudioPreferences(Audio *engine) : audio(engine), noneText_(Label("none")) {
  // The panel: rows stacked, its height following them.
  SetSizeMode({GUISizeMode::NONE, GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *column = new GUILayoutVertical();
  column->SetSpacing({10.0f, 10.0f});
  SetLayout(column);

  // Driver.
  GUIView *row = AddPreferenceRow(*this, 25.0f, Label("driver"), false);
  driverPopup = AddOwned(row, new GUIPopup());

  // Output device and the test tone.
  row = AddPreferenceRow(*this, 25.0f, Label("output"), false);
  outputPopup = AddOwned(row, new GUIPopup());
  outputPopup->AddItem(noneText_, "");
  outputPopup->SetSelectedIndex(0);
  testButton = AddOwned(row, new GUIButton());
  testButton->label->SetText(Label("test"));
  testButton->SetWidth(50.0f);
  testButton->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  testButton->SetFlag(GUIViewFlag::RoundedCorners, true);
  testButton->clickedEvent.AddHandler(TestHandler(this, &GUIAudioPreferences::OnTestClicked));

  // Input device and its level.
  row = AddPreferenceRow(*this, 25.0f, Label("input"), false);
  inputPopup = AddOwned(row, new GUIPopup());
  inputPopup->AddItem(noneText_, "");
  inputPopup->SetSelectedIndex(0);
  inputLevelSlider = AddOwned(row, new GUISlider());
  inputLevelSlider->SetWidth(50.0f);
  inputLevelSlider->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  inputLevelSlider->SetFlag(GUIViewFlag::RoundedCorners, true);
  // The slider serves as a level display, so it takes no input; 0.1 is also the lowest value Draw
  // gives it.
  inputLevelSlider->SetEnabledRecursive(false);
  inputLevelSlider->SetValue(0.1f);

  // Channel lists, each in a scroll panel.
  GUIView **lists[] = {&outputChannelList, &inputChannelList};
  // Same order as `lists`: index 0 is output, index 1 is input.
  const std::string listLabels[] = {Label("output_channels"), Label("input_channels")};
  for (int k = 0; k < 2; ++k) {
    row = AddPreferenceRow(*this, 50.0f, listLabels[k], true);
    auto *panel = AddOwned(row, new GUIScrollPanel());
    panel->SetFlag(GUIViewFlag::RoundedCorners, true);
    panel->SetFlag(GUIViewFlag::DrawShade, true);
    panel->SetFlag(GUIViewFlag::ShadeInverted, true);
    // Copies the popup's colour, so the driver row has to be made before this loop.
    panel->backgroundColor = driverPopup->backgroundColor;
    panel->SetSizeMode(kFillFill);
    auto *list = new GUIView();
    list->SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
    auto *boxes = new GUILayoutVertical();
    boxes->SetPadding({3.0f, 3.0f, 3.0f, 3.0f});
    boxes->SetSpacing({0.0f, 3.0f});
    boxes->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
    list->SetLayout(boxes);
    panel->SetContentView(list);
    list->Release();
    *lists[k] = list;
  }

  // Sample rate and latency: the advanced rows.
  row = AddPreferenceRow(*this, 25.0f, Label("sample_rate"), false);
  row->SetMargins({20.0f, 0.0f, 0.0f, 0.0f});
  // The tag sits on the row, not on the popup, so SetShowAdvanced hides the caption together with
  // its control.
  row->tags.SetBool("advanced", true);
  sampleRatePopup = AddOwned(row, new GUIPopup());

  row = AddPreferenceRow(*this, 25.0f, Label("latency"), false);
  row->tags.SetBool("advanced", true);
  bufferSizeSlider = AddOwned(row, new GUISlider());
  bufferSizeSlider->showKnob = true;
  bufferSizeSlider->SetFlag(GUIViewFlag::RoundedCorners, true);
  bufferSizeSlider->SetSizeMode(kFillFill);
  bufferSizeSlider->valueChangedEvent.AddHandler(
      ControlHandler(this, &GUIAudioPreferences::OnControlChanged));
  // The stack layout lets the latency text fill the same area as the slider, so it is drawn across
  // the bar.
  auto *stack = new GUILayoutStack();
  stack->SetDefaultSizeMode(kFillFill);
  bufferSizeSlider->SetLayout(stack);
  bufferSizeLabel = AddOwned(bufferSizeSlider, new GUILabel());
  bufferSizeLabel->backgroundColor = kClear;
  bufferSizeLabel->shadow = true;
  bufferSizeLabel->textAlignment = {GUIAlignment::CENTER, GUIAlignment::MIDDLE};
  bufferSizeLabel->SetSizeMode(kFillFill);

  for (GUIPopup *popup : {driverPopup, outputPopup, inputPopup, sampleRatePopup}) {
    popup->SetFlag(GUIViewFlag::RoundedCorners, true);
    popup->SetSizeMode(kFillFill);
    popup->selectionChangedEvent.AddHandler(
        ControlHandler(this, &GUIAudioPreferences::OnControlChanged));
  }

  // Without an engine (audio switched off) there is nothing to choose:
  // the controls show "<< none >>", greyed.
  if (audio == nullptr) {
    // With no manager this leaves only the none item in the device popups and empties the channel
    // lists. Disabling comes last so that it covers every child.
    UpdateDevices();
    SetEnabledRecursive(false);
    return;
  }
  // The engine's input level meter, held while the panel lives.
  inputLevelMeter_ = std::make_unique<LevelMeterReference>(
      LevelMeterReference{audio->deviceManager->getInputLevelGetter()});
  UpdateDevices();
  audio->deviceChangedEvent.AddHandler(ControlHandler(this, &GUIAudioPreferences::OnDeviceChanged));
}

// The engine is still used here, so it must outlive the panel. The handler is removed by passing
// an equal one, built from the same object and method. Boxes retired by the last rebuild still
// carry the extra reference FillChannels took, which is given back here.
GUIAudioPreferences::~GUIAudioPreferences() {
  if (audio != nullptr)
    audio->deviceChangedEvent.RemoveHandler(
        ControlHandler(this, &GUIAudioPreferences::OnDeviceChanged));
  for (GUIView *view : retired_)
    view->Release();
  inputLevelMeter_.reset();
}

void GUIAudioPreferences::SetShowAdvanced(bool show) {
  if (show == showAdvanced)
    return;
  showAdvanced = show;
  std::vector<GUIView *> advanced;
  FindViewsWithTag(advanced, "advanced");
  for (GUIView *view : advanced)
    view->SetVisible(show);
}

// --- texts ---------------------------------------------------------------------

std::string GUIAudioPreferences::BufferSizeText(std::int32_t samples, double sampleRate) {
  // Rounds to a tenth of a millisecond: 512 samples at 44100 Hz are 11.609 ms, times ten and
  // rounded is 116, giving 11.6. A rate of zero or less shows 0.0 instead of dividing by it.
  const double ms = sampleRate > 0.0 ? std::round(samples * 1000.0 / sampleRate * 10.0) * 0.1 : 0.0;
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, ms, std::chars_format::fixed, 1).ptr;
  return Poco::format(Label("buffer_size"), std::to_string(samples), std::string(buffer, end));
}

// Writes the shortest digits that give the same number back, so 44100.0 becomes "44100 Hz".
// UpdateDevices finds the current rate by comparing titles, so the items and the title searched
// for must both come from this function.
std::string GUIAudioPreferences::SampleRateText(double sampleRate) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, sampleRate).ptr;
  return std::string(buffer, end) + " Hz";
}

// --- rebuilding ----------------------------------------------------------------

void GUIAudioPreferences::FillChannels(GUIView *list, const std::vector<std::string> &names,
                                       const std::vector<bool> &checked) {
  // The box being toggled may be among those removed, with its handler still running
  // (OnChannelToggled, UpdateDevices, then here). The extra reference is taken before the removal
  // and lasts until a later UpdateDevices or the destructor.
  for (GUIView *box : list->children) {
    box->Retain();
    retired_.push_back(box);
  }
  list->RemoveAllViews();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A `checked` list shorter than `names` leaves the remaining boxes unticked.
    auto *box = new GUICheckbox(i < checked.size() && checked[i]);
    box->SetFlag(GUIViewFlag::RoundedCorners, true);
    box->backgroundColor = {0.22f, 0.22f, 0.22f, 1.0f};
    box->SetHeight(17.0f);
    box->title = names[i];
    // The position in the device's channel list, which is also the bit number OnChannelToggled
    // sets in the set-up.
    box->tags["index"] = static_cast<int>(i);
    box->toggledEvent.AddHandler(ControlHandler(this, &GUIAudioPreferences::OnChannelToggled));
    list->AddView(box);
    box->Release();
  }
}

// Rebuilds from the manager instead of patching single controls, since a new driver or device can
// change the lists of channels, rates and buffer sizes together. Everything is cleared first, so
// the early return without an open device leaves no stale entries.
void GUIAudioPreferences::UpdateDevices() {
  // Check boxes dropped by the previous rebuild are off every call stack now.
  std::vector<GUIView *> old;
  // The swap empties retired_ before anything is released, ready for the boxes FillChannels
  // retires further down.
  old.swap(retired_);
  for (GUIView *view : old)
    view->Release();

  juce::AudioDeviceManager *manager = audio != nullptr ? audio->deviceManager.get() : nullptr;
  driverPopup->RemoveAllItems();
  outputPopup->RemoveAllItems();
  inputPopup->RemoveAllItems();
  sampleRatePopup->RemoveAllItems();
  bufferSizeLabel->SetText("");
  bufferSizeSlider->SetValue(0.1f);

  juce::AudioDeviceManager::AudioDeviceSetup setup;
  juce::AudioIODeviceType *type = nullptr;
  juce::AudioIODevice *device = nullptr;
  if (manager != nullptr) {
    setup = manager->getAudioDeviceSetup();
    for (juce::AudioIODeviceType *available : manager->getAvailableDeviceTypes())
      driverPopup->AddItem(available->getTypeName().toStdString(), "");
    driverPopup->SelectItemWithTitle(manager->getCurrentAudioDeviceType().toStdString());
    type = manager->getCurrentDeviceTypeObject();
    device = manager->getCurrentAudioDevice();
  }

  // Devices of the current type, "<< none >>" last and selected unless the
  // set-up names one of them.
  struct Direction {
    // deviceName refers into `setup`, which has to stay alive and unchanged through the loop.
    GUIPopup *popup;
    bool input;
    const juce::String &deviceName;
  };
  for (const Direction &d : {Direction{outputPopup, false, setup.outputDeviceName},
                             Direction{inputPopup, true, setup.inputDeviceName}}) {
    if (type != nullptr) {
      for (const juce::String &name : type->getDeviceNames(d.input))
        d.popup->AddItem(name.toStdString(), "");
    }
    d.popup->AddItem(noneText_, "");
    // Selects the last item first: with two devices listed, that is index 2. The title search that
    // follows moves the selection if the set-up's device is in the list.
    d.popup->SetSelectedIndex(d.popup->menu->GetItemCount() - 1);
    d.popup->SelectItemWithTitle(d.deviceName.toStdString());
  }

  // A driver type can be current with no device open. The device popups are filled by now, but
  // channels, rates and buffer sizes can only be asked of an open device.
  if (device == nullptr) {
    FillChannels(outputChannelList, {}, {});
    FillChannels(inputChannelList, {}, {});
    return;
  }
  const juce::StringArray outs = device->getOutputChannelNames();
  const juce::StringArray ins = device->getInputChannelNames();
  FillChannels(outputChannelList, ToStrings(outs), Bits(setup.outputChannels, outs.size()));
  FillChannels(inputChannelList, ToStrings(ins), Bits(setup.inputChannels, ins.size()));

  for (double rate : device->getAvailableSampleRates())
    sampleRatePopup->AddItem(SampleRateText(rate), "");
  sampleRatePopup->SelectItemWithTitle(SampleRateText(setup.sampleRate));

  const juce::Array<int> sizes = device->getAvailableBufferSizes();
  const int n = sizes.size();
  if (n > 0) {
    // Spreads the sizes evenly over the slider by position, not by sample count: with 64, 128,
    // 256, 512 and 1024, a size of 256 has index 2 and sits at 2 / 4 = 0.5.
    const int k = sizes.indexOf(setup.bufferSize);
    // With one size there is nowhere to move: the knob sits at the start.
    bufferSizeSlider->SetValue(n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f);
    bufferSizeLabel->SetText(BufferSizeText(setup.bufferSize, setup.sampleRate));
  }
}

// --- handlers ------------------------------------------------------------------

bool GUIAudioPreferences::OnControlChanged(void *sender, VoidEventArg &) {
  juce::AudioDeviceManager *manager = audio != nullptr ? audio->deviceManager.get() : nullptr;
  if (manager == nullptr)
    return true;
  // Works on a copy of the present set-up, so the fields a branch doesn't touch go back to the
  // manager unchanged.
  juce::AudioDeviceManager::AudioDeviceSetup setup = manager->getAudioDeviceSetup();
  juce::AudioIODevice *device = manager->getCurrentAudioDevice();

  if (sender == outputPopup || sender == inputPopup) {
    const std::string title = static_cast<GUIPopup *>(sender)->GetSelectedTitle();
    // JUCE takes an empty device name to mean no device in that direction.
    const juce::String name = title == noneText_ ? juce::String() : juce::String(title);
    if (sender == outputPopup) {
      setup.outputDeviceName = name;
      // The ticked channels belonged to the previous device, so JUCE is told to choose its default
      // ones for the new device.
      setup.useDefaultOutputChannels = true;
    } else {
      setup.inputDeviceName = name;
      setup.useDefaultInputChannels = true;
      inputLevelSlider->SetValue(0.1f);
    }
    // The true marks this as the user's own choice, which JUCE then includes in the state it
    // offers for saving. The rebuild that follows shows what the manager holds after the call,
    // which may differ from what was asked for.
    manager->setAudioDeviceSetup(setup, true);
    UpdateDevices();
  } else if (sender == sampleRatePopup) {
    if (device != nullptr) {
      const juce::Array<double> rates = device->getAvailableSampleRates();
      // The popup was filled in the order of the device's rate list, so the selected index picks
      // the rate directly and no title has to be parsed. An index outside the list gives 0, which
      // leaves the rate to JUCE.
      const int index = sampleRatePopup->selectedIndex;
      setup.sampleRate = index >= 0 && index < rates.size() ? rates[index] : 0.0;
      manager->setAudioDeviceSetup(setup, true);
      UpdateDevices();
    }
  } else if (sender == driverPopup) {
    manager->setCurrentAudioDeviceType(driverPopup->GetSelectedTitle(), true);
    UpdateDevices();
  } else if (sender == bufferSizeSlider) {
    const juce::Array<int> sizes =
        device != nullptr ? device->getAvailableBufferSizes() : juce::Array<int>();
    const int n = sizes.size();
    if (n > 0) {
      // The reverse of the mapping in UpdateDevices, rounded to the nearest size: with five sizes
      // a value of 0.6 gives 4 * 0.6 = 2.4, so index 2.
      const int k =
          static_cast<int>(std::roundf(static_cast<float>(n - 1) * bufferSizeSlider->value));
      const int size = k >= 0 && k < n ? sizes[k] : 0;
      if (bufferSizeSlider->pressed) {
        // Preview only: the device keeps its size until the knob is let go.
        bufferSizeLabel->SetText(BufferSizeText(size, setup.sampleRate));
        // Snaps the knob to the chosen step: index 2 of five puts a knob dragged to 0.6 back at
        // 0.5.
        bufferSizeSlider->SetValue(n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1)
                                         : 0.0f);
      } else {
        // Reached when the change arrives with the slider no longer pressed, so a drag doesn't
        // reopen the device at every step. This branch makes no rebuild of its own; the controls
        // are refreshed when the engine raises deviceChangedEvent.
        setup.bufferSize = size;
        manager->setAudioDeviceSetup(setup, true);
      }
    }
  }
  return true;
}

bool GUIAudioPreferences::OnTestClicked(void *, bool &pressed) {
  // The event carries the button's state, and the tone is started only when that is true.
  if (pressed && audio != nullptr)
    audio->deviceManager->playTestSound();
  return true;
}

bool GUIAudioPreferences::OnChannelToggled(void *sender, VoidEventArg &) {
  auto *box = static_cast<GUICheckbox *>(sender);
  if (audio == nullptr || box == nullptr)
    return true;
  juce::AudioDeviceManager &manager = *audio->deviceManager;
  const int index = ChannelIndex(*box);
  juce::AudioDeviceManager::AudioDeviceSetup setup = manager.getAudioDeviceSetup();
  // Both lists share this handler, so the box's parent tells the direction. It must be read before
  // UpdateDevices, which takes the box out of its list.
  if (box->parent == outputChannelList) {
    setup.outputChannels.setBit(index, box->isChecked);
    // While the default flag is set JUCE ignores the channel bits, so it has to be cleared for the
    // ticked choice to count.
    setup.useDefaultOutputChannels = false;
  } else {
    setup.inputChannels.setBit(index, box->isChecked);
    setup.useDefaultInputChannels = false;
  }
  manager.setAudioDeviceSetup(setup, true);
  UpdateDevices();
  return true;
}

bool GUIAudioPreferences::OnDeviceChanged(void *, VoidEventArg &) {
  UpdateDevices();
  return false;
}

// Called from Draw because measuring text needs the renderer. It relies on every child of the
// panel being a row made by AddPreferenceRow; another kind of child would break the casts.
void GUIAudioPreferences::FitCaptions(Graphics2D &g) {
  // Measured again only when the text size changes (a new scale).
  const GUILabel *first = static_cast<const GUILabel *>(children.front()->children.front());
  // The first caption's size stands for all of them.
  if (first->textSize == captionTextSize_)
    return;
  captionTextSize_ = first->textSize;
  // Starting from the minimum means the column never gets narrower than 100. A text of 131.2 with
  // paddings of 2 on both sides makes 135.2, rounded up to 136, and every caption gets that width
  // so the controls stay aligned.
  float widest = kCaptionWidth;
  for (const GUIView *row : children) {
    const auto *caption = static_cast<const GUILabel *>(row->children.front());
    widest = std::max(widest, std::ceil(caption->padding.left +
                                        g.MeasureText(caption->textSize, caption->text,
                                                      caption->font) +
                                        caption->padding.right));
  }
  for (GUIView *row : children)
    row->children.front()->SetWidth(widest);
}

void GUIAudioPreferences::Draw(Graphics2D &g) {
  FitCaptions(g);
  if (inputLevelMeter_ == nullptr || inputLevelMeter_->meter == nullptr)
    return;
  // The cube root lifts quiet signals so that they show: a level of 0.001 gives 0.1 + 0.1 = 0.2,
  // while 0.729 already reaches 1.0 and louder input is clamped there. Silence rests at 0.1.
  const float level =
      std::cbrt(static_cast<float>(inputLevelMeter_->meter->getCurrentLevel())) + 0.1f;
  inputLevelSlider->SetValue(std::clamp(level, 0.1f, 1.0f));
}

} // namespace v

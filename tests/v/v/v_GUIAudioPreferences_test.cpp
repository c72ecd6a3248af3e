// The audio preferences panel against an engine whose device manager has
// only a fake device type (no sound card): the controls it builds from the
// set-up, and what each control changes in the set-up.

#include "v/v_GUIAudioPreferences.h"

#include "v/v_Audio.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISlider.h"

#include "qvtest_FakeAudioDevice.h"
#include "v_GUIWidgetTestSupport.h"
#include "v_Graphics2DTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using v::GUIAudioPreferences;
using widgettest::Held;

class TestAudio : public v::Audio {
public:
  double GetSampleRate() const override { return 0.0; }
};

std::vector<std::string> Titles(const v::GUIPopup &popup) {
  std::vector<std::string> out;
  for (int i = 0; i < popup.menu->GetItemCount(); ++i)
    out.push_back(popup.menu->GetItemTitle(i));
  return out;
}

// An installed engine whose manager runs the fake type at 48000 Hz and 512
// samples, Out A and In A open; the dependency's queue drained as the main
// loop drains it.
class GUIAudioPreferencesTest : public g2dtest::Graphics2DTest {
protected:
  void SetUp() override {
    g2dtest::Graphics2DTest::SetUp();
    juce::MessageManager::getInstance();
    v::Audio::SetInstance(&audio);
    Manager().addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
    Manager().setCurrentAudioDeviceType("Fake", true);
    auto setup = Manager().getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    setup.bufferSize = 512;
    ASSERT_TRUE(Manager().setAudioDeviceSetup(setup, true).isEmpty());
    Drain();
  }
  void TearDown() override {
    panel.reset();
    Drain();
    v::Audio::SetInstance(nullptr);
    juce::MessageManager::deleteInstance();
    g2dtest::Graphics2DTest::TearDown();
  }
  static void Drain() {
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
    }
  }
  juce::AudioDeviceManager &Manager() { return *audio.deviceManager; }
  qvtest::FakeAudioDevice &Device() {
    return *static_cast<qvtest::FakeAudioDevice *>(Manager().getCurrentAudioDevice());
  }
  GUIAudioPreferences &Panel() {
    if (!panel)
      panel.reset(new GUIAudioPreferences());
    return *panel;
  }
  void Click(v::GUIView &view) {
    const glm::vec2 p = view.ConvertPointToRoot({view.frame.x + 2, view.frame.y + 2});
    view.OnPointerUp(0, 0, p.x, p.y);
  }

  TestAudio audio;
  Held<GUIAudioPreferences> panel;
};

TEST_F(GUIAudioPreferencesTest, BuildsTheControlsFromTheSetup) {
  GUIAudioPreferences &p = Panel();
  EXPECT_EQ(Titles(*p.driverPopup), (std::vector<std::string>{"Fake"}));
  EXPECT_EQ(p.driverPopup->GetSelectedTitle(), "Fake");
  EXPECT_EQ(Titles(*p.outputPopup), (std::vector<std::string>{"Out A", "Out B", "<< none >>"}));
  EXPECT_EQ(p.outputPopup->GetSelectedTitle(), "Out A");
  EXPECT_EQ(Titles(*p.inputPopup), (std::vector<std::string>{"In A", "<< none >>"}));
  EXPECT_EQ(Titles(*p.sampleRatePopup), (std::vector<std::string>{"44100 Hz", "48000 Hz"}));
  EXPECT_EQ(p.sampleRatePopup->GetSelectedTitle(), "48000 Hz");
  EXPECT_EQ(p.bufferSizeLabel->text, "512 samples (10.7 ms)");
  EXPECT_FLOAT_EQ(p.bufferSizeSlider->value, 1.0f);
  ASSERT_EQ(p.outputChannelList->children.size(), 2u);
  auto *right = static_cast<v::GUICheckbox *>(p.outputChannelList->children[1]);
  EXPECT_EQ(right->title, "Right");
  EXPECT_EQ(right->tags.GetInt("index", -1), 1);
  EXPECT_EQ(p.inputChannelList->children.size(), 2u);
  EXPECT_FALSE(p.inputLevelSlider->GetFlag(v::GUIViewFlag::Enabled));
}

TEST_F(GUIAudioPreferencesTest, NoneSelectedWhenTheSetupNamesNoDevice) {
  auto setup = Manager().getAudioDeviceSetup();
  setup.inputDeviceName = {};
  Manager().setAudioDeviceSetup(setup, true);
  GUIAudioPreferences &p = Panel();
  EXPECT_EQ(p.inputPopup->GetSelectedTitle(), "<< none >>");
  EXPECT_EQ(p.inputPopup->selectedIndex, 1);
}

TEST_F(GUIAudioPreferencesTest, LatencyPreviewsWhileDraggedAndAppliesOnRelease) {
  GUIAudioPreferences &p = Panel();
  v::GUISlider &knob = *p.bufferSizeSlider;
  knob.pressed = true;
  knob.SetValue(0.62f); // nearest the third of four positions
  knob.valueChangedEvent.Notify(&knob);
  EXPECT_EQ(p.bufferSizeLabel->text, "256 samples (5.3 ms)");
  EXPECT_FLOAT_EQ(knob.value, 2.0f / 3.0f);
  EXPECT_EQ(Manager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);

  knob.pressed = false;
  knob.valueChangedEvent.Notify(&knob);
  EXPECT_EQ(Manager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
  Drain(); // the device change rebuilds the panel
  EXPECT_EQ(p.bufferSizeLabel->text, "256 samples (5.3 ms)");
}

TEST_F(GUIAudioPreferencesTest, AChannelToggleClearsOnlyItsDirectionsDefault) {
  GUIAudioPreferences &p = Panel();
  auto before = Manager().getAudioDeviceSetup();
  ASSERT_TRUE(before.useDefaultInputChannels);
  auto *right = static_cast<v::GUICheckbox *>(p.outputChannelList->children[1]);
  const bool was = right->isChecked;
  Click(*right); // the rebuild it starts drops this very box
  const auto after = Manager().getAudioDeviceSetup();
  EXPECT_FALSE(after.useDefaultOutputChannels);
  EXPECT_TRUE(after.useDefaultInputChannels);
  EXPECT_EQ(after.outputChannels[1], !was);
  ASSERT_EQ(p.outputChannelList->children.size(), 2u);
  EXPECT_NE(p.outputChannelList->children[1], right);
  EXPECT_EQ(static_cast<v::GUICheckbox *>(p.outputChannelList->children[1])->isChecked, !was);
}

TEST_F(GUIAudioPreferencesTest, ChoosingNoneClosesTheOutput) {
  GUIAudioPreferences &p = Panel();
  p.outputPopup->SelectItemWithTitle("<< none >>");
  p.outputPopup->selectionChangedEvent.Notify(p.outputPopup);
  EXPECT_TRUE(Manager().getAudioDeviceSetup().outputDeviceName.isEmpty());
  EXPECT_EQ(p.outputPopup->GetSelectedTitle(), "<< none >>");
}

// The captions come from the label table as it is when the panel is built;
// its choice of no device still closes the output in another wording, and a
// key missing from the table reads as its English text.
TEST_F(GUIAudioPreferencesTest, CaptionsComeFromTheLabelTable) {
  struct Restore {
    ~Restore() { GUIAudioPreferences::Labels() = GUIAudioPreferences::EnglishLabels(); }
  } restore;
  GUIAudioPreferences::LabelTable &labels = GUIAudioPreferences::Labels();
  labels["none"] = "(nothing)";
  labels["test"] = "Beep";
  labels["buffer_size"] = "%s frames / %s msec";
  labels.erase("latency");
  GUIAudioPreferences &p = Panel();
  EXPECT_EQ(p.testButton->label->text, "Beep");
  EXPECT_EQ(p.bufferSizeLabel->text, "512 frames / 10.7 msec");
  EXPECT_EQ(GUIAudioPreferences::Label("latency"), "Latency");
  EXPECT_EQ(GUIAudioPreferences::Label("no such key"), "");
  p.outputPopup->SelectItemWithTitle("(nothing)");
  p.outputPopup->selectionChangedEvent.Notify(p.outputPopup);
  EXPECT_TRUE(Manager().getAudioDeviceSetup().outputDeviceName.isEmpty());
}

TEST_F(GUIAudioPreferencesTest, AdvancedRowsFollowShowAdvanced) {
  GUIAudioPreferences &p = Panel();
  v::GUIView *rateRow = p.sampleRatePopup->parent;
  v::GUIView *latencyRow = p.bufferSizeSlider->parent;
  p.SetShowAdvanced(false);
  EXPECT_FALSE(rateRow->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(latencyRow->GetFlag(v::GUIViewFlag::Visible));
  p.SetShowAdvanced(true);
  EXPECT_TRUE(latencyRow->GetFlag(v::GUIViewFlag::Visible));
}

// The tone is the manager's own: it mixes into the device's next blocks
// whatever else plays. Over its first fifth of a second it fades in.
TEST_F(GUIAudioPreferencesTest, TheTestButtonPlaysTheToneOnPressOnly) {
  GUIAudioPreferences &p = Panel();
  auto loudest = [&] {
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
      peak = std::max(peak, Device().RunBlock(512));
    return peak;
  };
  ASSERT_EQ(loudest(), 0.0f) << "silent before";
  v::GUIButton &test = *p.testButton;
  test.clickedEvent.Notify(&test, false); // a release alone
  EXPECT_EQ(loudest(), 0.0f);
  test.OnPointerDown(0, 0, test.frame.x + 1, test.frame.y + 1);
  const float peak = loudest();
  EXPECT_GT(peak, 0.05f);
  EXPECT_LE(peak, 0.5f) << "the tone's amplitude";
}

// The meter follows the loudest recent input (it rises at once); the level
// slider shows its cube root plus 0.1, kept within 0.1 .. 1.
TEST_F(GUIAudioPreferencesTest, DrawShowsTheInputLevelAsItsCubeRootPlusATenth) {
  struct Case {
    float input;
    float shown;
  };
  const Case cases[] = {
      {0.0f, 0.1f}, {0.008f, 0.3f}, {0.125f, 0.6f}, {0.729f, 1.0f}, {1.0f, 1.0f},
  };
  GUIAudioPreferences &p = Panel();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    Device().RunBlock(64, c.input);
    p.inputLevelSlider->SetValue(0.5f);
    p.Draw(*g);
    EXPECT_NEAR(p.inputLevelSlider->value, c.shown, 1e-4f);
  }
}

TEST(GUIAudioPreferencesTexts, FormatSizesAndRates) {
  struct Case {
    int samples;
    double rate;
    const char *text;
  };
  const Case cases[] = {
      {512, 48000.0, "512 samples (10.7 ms)"},
      {256, 48000.0, "256 samples (5.3 ms)"},
      {64, 44100.0, "64 samples (1.5 ms)"},
      {480, 48000.0, "480 samples (10.0 ms)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GUIAudioPreferences::BufferSizeText(c.samples, c.rate), c.text);
  EXPECT_EQ(GUIAudioPreferences::SampleRateText(48000.0), "48000 Hz");
  EXPECT_EQ(GUIAudioPreferences::SampleRateText(22050.5), "22050.5 Hz");
}

// With no engine installed the panel makes the default one, which opens
// nothing: no device to list channels or rates of, "<< none >>" chosen, and
// a Test press has nothing to play on.
TEST(GUIAudioPreferencesDefaultEngine, ThePanelMakesTheDefaultEngineAndOpensNothing) {
  ASSERT_EQ(v::Audio::FindInstance(), nullptr);
  Held<GUIAudioPreferences> p(new GUIAudioPreferences());
  ASSERT_NE(v::Audio::FindInstance(), nullptr);
  EXPECT_EQ(p->audio, v::Audio::FindInstance());
  juce::AudioDeviceManager &manager = *p->audio->deviceManager;
  EXPECT_EQ(manager.getCurrentAudioDevice(), nullptr);
  const std::vector<std::string> drivers = Titles(*p->driverPopup);
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "ALSA"), drivers.end());
  ASSERT_FALSE(Titles(*p->outputPopup).empty());
  EXPECT_EQ(Titles(*p->outputPopup).back(), "<< none >>");
  EXPECT_EQ(p->outputPopup->GetSelectedTitle(), "<< none >>");
  EXPECT_EQ(p->inputPopup->GetSelectedTitle(), "<< none >>");
  EXPECT_TRUE(p->outputChannelList->children.empty());
  EXPECT_TRUE(Titles(*p->sampleRatePopup).empty());
  bool press = true;
  EXPECT_TRUE(p->OnTestClicked(p->testButton, press));
  EXPECT_EQ(manager.getCurrentAudioDevice(), nullptr);
  p.reset();
  juce::DeletedAtShutdown::deleteAll(); // as at the application's exit
}

// Built for no engine (audio switched off by its application), the panel
// makes none, offers only "<< none >>" and greys every control, so nothing
// can be chosen or played.
TEST(GUIAudioPreferencesWithoutEngine, MakesNoEngineAndGreysEveryControl) {
  ASSERT_EQ(v::Audio::FindInstance(), nullptr);
  Held<GUIAudioPreferences> p(new GUIAudioPreferences(nullptr));
  EXPECT_EQ(v::Audio::FindInstance(), nullptr);
  EXPECT_EQ(p->audio, nullptr);
  EXPECT_TRUE(Titles(*p->driverPopup).empty());
  EXPECT_EQ(Titles(*p->outputPopup), std::vector<std::string>{"<< none >>"});
  EXPECT_EQ(Titles(*p->inputPopup), std::vector<std::string>{"<< none >>"});
  for (const v::GUIView *control : std::initializer_list<const v::GUIView *>{
           p->driverPopup, p->outputPopup, p->testButton, p->inputPopup, p->sampleRatePopup,
           p->bufferSizeSlider})
    EXPECT_FALSE(control->GetFlag(v::GUIViewFlag::Enabled));
  bool press = true;
  EXPECT_TRUE(p->OnTestClicked(p->testButton, press));
  EXPECT_EQ(v::Audio::FindInstance(), nullptr);
}

} // namespace

// The audio preferences panel drawn for real against an engine whose only
// device type is the fake one (no sound card): the input level meter fills
// its slider to the cube root of the level plus a tenth, and the rows show
// their controls.

#include "gallery_Support.h"

#include "v/v_Audio.h"
#include "v/v_GUIAudioPreferences.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUISlider.h"

#include "qvtest_FakeAudioDevice.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using gallery::GalleryTest;
using v::GUIAudioPreferences;

constexpr float kFilledRed = 0.35f;
constexpr float kTrackRed = 0.15f;

class PlainEngine : public v::Audio {};

class AudioPreferencesGallery : public GalleryTest {
protected:
  void SetUp() override {
    GalleryTest::SetUp();
    juce::MessageManager::getInstance();
    audio = std::make_unique<PlainEngine>();
    v::Audio::SetInstance(audio.get());
    juce::AudioDeviceManager &manager = *audio->deviceManager;
    manager.addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
    manager.setCurrentAudioDeviceType("Fake", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    setup.bufferSize = 512;
    ASSERT_TRUE(manager.setAudioDeviceSetup(setup, true).isEmpty());
    Drain();
  }
  void TearDown() override {
    GalleryTest::TearDown(); // the GUI and the panel go first
    Drain();
    v::Audio::SetInstance(nullptr);
    audio.reset();
    juce::MessageManager::deleteInstance();
  }
  static void Drain() {
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
    }
  }
  qvtest::FakeAudioDevice &Device() {
    return *static_cast<qvtest::FakeAudioDevice *>(audio->deviceManager->getCurrentAudioDevice());
  }
  static glm::vec4 RootFrame(const v::GUIView &view) {
    const glm::vec2 p = view.ConvertPointToRoot({view.frame.x, view.frame.y});
    return {p.x, p.y, view.frame.z, view.frame.w};
  }

  std::unique_ptr<PlainEngine> audio;
};

TEST_F(AudioPreferencesGallery, TheLevelMeterFillsToTheCubeRootOfTheInput) {
  auto *panel = Place(new GUIAudioPreferences, {10, 10, 400, 0});
  // The level bar red over a blue track, so its edge is plain to see.
  v::GUISlider &meter = *panel->inputLevelSlider;
  meter.foregroundColor = gallery::kRed;
  meter.backgroundColor = gallery::kBlue;
  meter.SetWidth(200.0f);
  Frame("audio_preferences_layout");

  Device().RunBlock(64, 0.125f); // cube root 0.5, shown as 0.6
  const qvtest::ViewSnapshot shot = Frame("audio_preferences");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_NEAR(meter.value, 0.6f, 1e-4f);
  const glm::vec4 bar = RootFrame(meter);
  const float y = bar.y + bar.w * 0.5f;
  const float edge = bar.x + 1 + (bar.z - 2) * 0.6f;
  // The meter is disabled, so bar and track show at half strength: red
  // where it is filled, next to no red on the track.
  EXPECT_GT(shot.At(bar.x + 3, y).r, kFilledRed);
  EXPECT_GT(shot.At(edge - 2, y).r, kFilledRed);
  EXPECT_LT(shot.At(edge + 2, y).r, kTrackRed) << "the track past the level";
  EXPECT_GT(shot.At(edge + 2, y).b, 0.3f);

  // Silence lets the meter fall back toward the floor of 0.1.
  for (int i = 0; i < 50; ++i)
    Device().RunBlock(4800, 0.0f);
  const qvtest::ViewSnapshot quiet = Frame("audio_preferences_quiet");
  EXPECT_NEAR(meter.value, 0.1f, 1e-4f);
  EXPECT_GT(quiet.At(bar.x + 3, y).r, kFilledRed);
  EXPECT_LT(quiet.At(bar.x + bar.z * 0.3f, y).r, kTrackRed);

  // The latency row reads its size in light text on the knob.
  EXPECT_EQ(panel->bufferSizeLabel->text, "512 samples (10.7 ms)");
  const glm::vec4 knob = RootFrame(*panel->bufferSizeSlider);
  int lit = 0;
  for (int yy = 0; yy < static_cast<int>(knob.w); ++yy)
    for (int xx = 0; xx < static_cast<int>(knob.z); ++xx) {
      const glm::vec4 c = shot.At(knob.x + static_cast<float>(xx) + 0.5f, knob.y + static_cast<float>(yy) + 0.5f);
      lit += c.r > 0.7f && c.g > 0.7f && c.b > 0.7f;
    }
  EXPECT_GE(lit, 40);
}

// Every row's caption shows whole, "Output channels:" the longest: it fits
// its label, its first letter is not cut at the left, and the captions share
// one column.
TEST_F(AudioPreferencesGallery, TheRowCaptionsShowWhole) {
  auto *panel = Place(new GUIAudioPreferences, {10, 10, 400, 0});
  Frame("audio_preferences_captions_settle");
  const qvtest::ViewSnapshot shot = Frame("audio_preferences_captions");
  ASSERT_TRUE(shot.IsValid());
  float column = -1.0f;
  for (const v::GUIView *row : panel->children) {
    const auto *caption = dynamic_cast<const v::GUILabel *>(row->children.front());
    ASSERT_NE(caption, nullptr);
    const glm::vec4 area = gallery::RootRect(*caption);
    // The caption has no fill of its own: its top-left corner shows the
    // panel behind it.
    const gallery::Ink ink(shot, area, shot.At(area.x + 0.5f, area.y + 0.5f));
    int leftmost = static_cast<int>(area.z);
    for (int y = 0; y < static_cast<int>(area.w); ++y) {
      const int x = ink.RowExtent(y).x;
      if (x >= 0)
        leftmost = std::min(leftmost, x);
    }
    EXPECT_GT(ink.Count(), 0) << caption->text;
    // Text that does not fit is clipped at the padding, where its ink then
    // begins; text that fits begins after the first letter's side bearing.
    EXPECT_GT(leftmost, static_cast<int>(caption->padding.left)) << caption->text;
    EXPECT_LE(caption->padding.left + caption->textWidth + caption->padding.right,
              caption->frame.z)
        << caption->text;
    if (column < 0.0f)
      column = caption->frame.z;
    EXPECT_EQ(caption->frame.z, column) << caption->text;
  }
}

} // namespace

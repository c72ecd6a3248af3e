// The preferences dialog's pages: six in a fixed order, found by index and
// by name, the sixth holding the audio device panel.
#include "QVOptionsView.h"

#include "QVOptionsAudioView.h"
#include "QVStrings.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"
#include "qvtest_FakeAudioDevice.h"

#include "v/v_Audio.h"
#include "v/v_GUIAudioPreferences.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITabPanel.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace juce {
// Declared by hand so that Drain can run JUCE's queue without a message loop. Passing true makes
// it return false on an empty queue instead of waiting.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

class TestAudio : public v::Audio {
public:
  double GetSampleRate() const override { return 0.0; }
};

// An audio engine with only the fake device type, so the audio page never
// reaches for a sound card.
class OptionsView : public dialogtest::DialogTest {
protected:
  void SetUp() override {
    dialogtest::DialogTest::SetUp();
    // The message manager comes first because the device manager posts its change messages through
    // it. The fake type must be added before it is selected, since selection looks it up by name
    // among the types already registered.
    juce::MessageManager::getInstance();
    v::Audio::SetInstance(&audio);
    audio.deviceManager->addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
    audio.deviceManager->setCurrentAudioDeviceType("Fake", true);
    Drain();
  }
  void TearDown() override {
    // The view goes first, while the audio engine its panel uses is still installed. Messages left
    // over are then delivered before the message manager is deleted.
    view.reset();
    Drain();
    v::Audio::SetInstance(nullptr);
    juce::MessageManager::deleteInstance();
    dialogtest::DialogTest::TearDown();
  }
  static void Drain() {
    // Stops at the first empty queue. The limit of 64 keeps messages that post further messages
    // from looping forever.
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++i) {
    }
  }
  // Declared before the view, so it is destroyed after it.
  TestAudio audio;
  widgettest::Held<QVOptionsView> view;
};

TEST_F(OptionsView, SixPagesInOrderWithTheAudioPanelAsTabFive) {
  view.reset(new QVOptionsView);
  // Names and titles run in parallel: entry i of both describes tab i, so a new page needs an
  // entry in each at the same place.
  const char *names[] = {"general", "editor", "output", "shader", "midi", "audio"};
  const QVStringId titles[] = {kGeneral, kEditorPage, kOutputPage, kShader, kMIDI, kAudio};
  ASSERT_EQ(view->tabPanel->GetTabCount(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_NE(view->GetPage(i), nullptr);
    EXPECT_EQ(view->GetPage(i)->name, names[i]);
    EXPECT_EQ(view->tabPanel->tabBar->GetTabTitle(static_cast<std::size_t>(i)), QVText(titles[i]));
  }
  auto *audioPage = dynamic_cast<QVOptionsAudioView *>(view->GetPage(QVOptionsView::AUDIO));
  ASSERT_NE(audioPage, nullptr);
  EXPECT_NE(audioPage->mAudioPreferences, nullptr);
  EXPECT_EQ(view->tabPanel->selectedIndex, 0);
  EXPECT_EQ(view->okButton->label->text, QVText(kDone));

  view->SelectPage("audio");
  EXPECT_EQ(view->tabPanel->selectedIndex, 5);
  view->SelectPage("midi");
  EXPECT_EQ(view->tabPanel->selectedIndex, 4);
  // An empty name matches no page and leaves the tab alone. Starting from tab 4 tells this apart
  // from a fall back to the first tab.
  view->SelectPage("");
  EXPECT_EQ(view->tabPanel->selectedIndex, 4);
}

} // namespace

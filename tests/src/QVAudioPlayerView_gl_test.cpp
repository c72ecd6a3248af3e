// The Dialbay panel's audio page in the application's GUI, drawn for real
// and clicked: its settings button opens the Audio preferences, "..." asks
// the platform for an audio file that becomes the document's, and the
// volume button's pop-up holds the slider that sets the gain.
#include "QVAudioPlayerView.h"

#include "NotificationHelperImpl.h"
#include "QVDocument.h"
#include "QVOptionsTestSupport.h"

#include "qvtest_AudioSignals.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Answers file dialogs with a path and remembers what it was asked.
class AnsweringDialogs : public v::Platform::DialogProvider {
public:
  bool ShowMessageBox(const std::string &, const std::string &) override { return true; }
  v::Platform::FileDialogAnswer
  RunFileDialog(const v::Platform::FileDialogRequest &request) override {
    requests.push_back(request);
    return {v::Platform::FileDialogAnswer::Chosen, answer};
  }
  std::string answer;
  std::vector<v::Platform::FileDialogRequest> requests;
};

// The page in the GUI's top left corner showing the current document's
// file player (all its rows), laid out.
class AudioPlayerInGUI : public optionstest::OptionsTest {
protected:
  void SetUp() override {
    optionstest::OptionsTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    document = QVDocument::CreateDefault();
    app->AddDocument(document);
    document->SetAudioSourceType(1);
    page = new QVAudioPlayerView;
    page->SetFrame({10.0f, 10.0f, 320.0f, 150.0f});
    gui->AddView(page);
    page->Release();
    page->SetDocument(document);
    Settle();
  }

  QVDocument *document = nullptr;    // the application's
  QVAudioPlayerView *page = nullptr; // held by the GUI
};

TEST_F(AudioPlayerInGUI, TheSettingsButtonOpensThePreferencesOnTheAudioPage) {
  // The dialog was last left on another page.
  ASSERT_NE(Open("editor"), nullptr);
  ASSERT_NE(app->mOptionsView->tabPanel->selectedIndex, QVOptionsView::AUDIO);
  gui->DismissModal(nullptr);
  ASSERT_EQ(gui->GetModalView(), nullptr);

  Click(page->settingsButton);
  EXPECT_EQ(gui->GetModalView(), app->mOptionsView);
  EXPECT_EQ(app->mOptionsView->tabPanel->selectedIndex, QVOptionsView::AUDIO);
}

TEST_F(AudioPlayerInGUI, BrowseAsksForAnAudioFileThatBecomesTheDocuments) {
  const std::string tone = std::string(std::getenv("HOME")) + "/tone.wav";
  ASSERT_TRUE(qvtest::WriteSineWav(tone, 48000.0, 440.0, 0.5f, 0.5));
  NotificationHelperImpl platform;
  app->SetNotificationQueue(&platform.GetNotificationQueue());
  AnsweringDialogs dialogs;
  dialogs.answer = tone;
  v::Platform::DialogProvider *previous = v::Platform::SetDialogProvider(&dialogs);

  Click(page->browseButton);
  platform.GetNotificationQueue().Dispatch(); // the dialog, answered
  Pump();                                     // the answer, taken

  v::Platform::SetDialogProvider(previous);
  app->SetNotificationQueue(nullptr);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_FALSE(dialogs.requests[0].save);
  const std::vector<std::string> &patterns = dialogs.requests[0].patterns;
  EXPECT_NE(std::find_if(patterns.begin(), patterns.end(),
                         [](const std::string &p) { return p.find("wav") != std::string::npos; }),
            patterns.end());
  EXPECT_EQ(document->GetAudioFilePath(), tone);
  EXPECT_EQ(page->pathField->mText, tone);
}

TEST_F(AudioPlayerInGUI, TheVolumeButtonsPopUpHoldsTheSliderThatSetsTheGain) {
  Click(page->volumeButton);
  Settle();
  const std::vector<v::GUIView *> &popups = gui->GetPopups();
  ASSERT_NE(std::find(popups.begin(), popups.end(), page->volumePopup), popups.end());
  // Under the button.
  const glm::vec2 button = page->volumeButton->ConvertPointToRoot(
      {page->volumeButton->frame.x, page->volumeButton->frame.y});
  const glm::vec2 popup = page->volumePopup->ConvertPointToRoot(
      {page->volumePopup->frame.x, page->volumePopup->frame.y});
  EXPECT_GE(popup.y, button.y + page->volumeButton->frame.w - 1.0f);

  // A click near the slider's right end: loud, and the loud glyph.
  const v::GUISlider &slider = *page->volumeSlider;
  const glm::vec2 origin = slider.ConvertPointToRoot({slider.frame.x, slider.frame.y});
  const float x = origin.x + slider.frame.z * 0.9f;
  const float y = origin.y + slider.frame.w * 0.5f;
  display->Press(x, y);
  display->Release(x, y);
  app->DispatchEvents();
  EXPECT_GT(slider.value, 0.7f);
  EXPECT_NEAR(audio.transport.getGain(), slider.value * 2.0f, 1e-5f);
  EXPECT_EQ(page->volumeButton->label->text, QVAudioPlayerView::VolumeGlyph(slider.value));
  EXPECT_NE(page->volumeButton->label->text, QVAudioPlayerView::VolumeGlyph(0.5f));
}

} // namespace

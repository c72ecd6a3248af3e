// The Dialbay panel's audio page over the test double of the audio engine:
// the document's source type and file path, the transport driven from the
// play, loop and volume controls and the position bar, and the time text.

#include "QVAudioPlayerView.h"

#include "QVDocument.h"
#include "QVFileNotification.h"
#include "QVModelTestSupport.h"
#include "QVStrings.h"
#include "QVViewTestSupport.h"

#include "qvtest_AudioSignals.h"
#include "qvtest_DeviceDoubles.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUISlider.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using viewtest::Held;

// The play button's text while nothing plays, and below it the text while the transport runs.
const std::string kPlay = "\xEE\xA8\x9C";
const std::string kPlaying = "\xEE\xA8\x9E";

// Copies the path and type out of each notification, so they can be checked after the queue has
// been dispatched.
struct FileRequests {
  std::vector<std::pair<std::string, int>> seen;
  void On(QVFileNotification *n) { seen.emplace_back(n->GetPath(), n->GetFileType()); }
};

class AudioPlayerPage : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    // The engine must exist before the page, whose constructor already acts on it. Looping is
    // switched on first so that a test can see the new page switch it off.
    audio = std::make_unique<qvtest::FakeAudio>(48000.0);
    audio->prepareToPlay(128, 48000.0);
    audio->SetLooping(true);
    page.reset(new QVAudioPlayerView);
    document = std::make_unique<QVDocument>();
    // HOME must be set, since a std::string cannot be built from a null pointer.
    tone = std::string(std::getenv("HOME")) + "/tone.wav";
    // Two seconds long: the seek test works out its positions from this length.
    ASSERT_TRUE(qvtest::WriteSineWav(tone, 48000.0, 468.75, 0.5f, 2.0));
  }
  void TearDown() override {
    // The page goes first because it uses both the document and the engine.
    page.reset();
    document.reset();
    audio.reset();
    modeltest::ModelTest::TearDown();
  }
  // Finds a row by its displayed text. False means either hidden or not in the page at all.
  bool RowShown(QVStringId row) {
    v::GUIView *view = page->FindView(QVText(row));
    return view != nullptr && view->GetFlag(v::GUIViewFlag::Visible);
  }
  // Raises the button's event for press and release directly, so the page needs no window, layout
  // or pointer position.
  static void Click(v::GUIButton *button) {
    bool down = true, up = false;
    button->clickedEvent.Notify(button, down);
    button->clickedEvent.Notify(button, up);
  }
  // Stands in for a drawn frame: the tests call it before they check what the play button, time
  // labels and position bar show of the transport.
  void Frame() { page->ShowTransport(); }

  std::unique_ptr<qvtest::FakeAudio> audio;
  Held<QVAudioPlayerView> page;
  std::unique_ptr<QVDocument> document;
  std::string tone;
};

TEST_F(AudioPlayerPage, ANewPageSwitchesLoopingOffAndShowsOnlyTheSource) {
  EXPECT_FALSE(audio->IsLooping());
  page->SetDocument(document.get());
  EXPECT_EQ(page->sourcePopup->selectedIndex, 0);
  EXPECT_TRUE(RowShown(kSource));
  for (QVStringId row : {kFile, kControl, kPosition})
    EXPECT_FALSE(RowShown(row)) << QVText(row);
}

TEST_F(AudioPlayerPage, TheFilePlayerShowsItsRowsAndEveryChangeStopsTheFile) {
  page->SetDocument(document.get());
  viewtest::Pick(*page->sourcePopup, 1);
  EXPECT_EQ(document->GetAudioSourceType(), 1);
  for (QVStringId row : {kFile, kControl, kPosition})
    EXPECT_TRUE(RowShown(row)) << QVText(row);

  // A path change stops what plays; play then starts the new file.
  ASSERT_TRUE(audio->LoadFile(tone));
  // The file is loaded but not started, so a stopped transport alone would prove nothing. The
  // count of unloads shows that the path change dropped the file exactly once.
  const int before = audio->unloads;
  document->SetAudioFilePath(tone);
  EXPECT_EQ(audio->unloads, before + 1);
  EXPECT_FALSE(audio->transport.isPlaying());
  EXPECT_EQ(page->pathField->mText, tone);
  // The path change left nothing loaded, so this click has to load the document's file before it
  // can start it.
  Click(page->playButton);
  EXPECT_TRUE(audio->transport.isPlaying());
  Frame();
  EXPECT_EQ(page->playButton->label->text, kPlaying);

  // Back to the default input: the rows hide and the file stops.
  viewtest::Pick(*page->sourcePopup, 0);
  EXPECT_EQ(document->GetAudioSourceType(), 0);
  EXPECT_FALSE(RowShown(kFile));
  EXPECT_FALSE(audio->transport.isPlaying());
  // Leaving the file player unloads the file, whereas the play button only stops it.
  EXPECT_FALSE(audio->HasFile());
  Frame();
  EXPECT_EQ(page->playButton->label->text, kPlay);
}

TEST_F(AudioPlayerPage, PlayStopsWhatPlaysAndAnEmptyPathPlaysNothing) {
  page->SetDocument(document.get());
  Click(page->playButton);
  EXPECT_FALSE(audio->HasFile()) << "no path, nothing to play";
  document->SetAudioFilePath(tone);
  Click(page->playButton);
  ASSERT_TRUE(audio->transport.isPlaying());
  Click(page->playButton);
  EXPECT_FALSE(audio->transport.isPlaying());
  EXPECT_TRUE(audio->HasFile()) << "stopped, still loaded";
}

TEST_F(AudioPlayerPage, LoopAndVolumeDriveTheEngine) {
  page->SetDocument(document.get());
  Click(page->loopButton);
  EXPECT_TRUE(audio->IsLooping());
  EXPECT_TRUE(page->loopButton->on);
  Click(page->loopButton);
  EXPECT_FALSE(audio->IsLooping());
  EXPECT_FALSE(page->loopButton->on);

  struct Case {
    float value;
    const char *glyph;
  };
  // One value for each of the four glyphs, from loud to mute. The gain is twice the slider value,
  // so the middle, 0.5, gives a gain of 1 and leaves the level unchanged.
  for (const Case &c : {Case{0.7f, "\xEE\xA8\xA6"}, Case{0.5f, "\xEE\xA8\xA7"},
                        Case{0.2f, "\xEE\xA8\xA8"}, Case{0.0f, "\xEE\xA8\xA9"}}) {
    SCOPED_TRACE(c.value);
    page->volumeSlider->SetValue(c.value);
    page->volumeSlider->valueChangedEvent.Notify(page->volumeSlider);
    EXPECT_EQ(page->volumeButton->label->text, c.glyph);
    EXPECT_FLOAT_EQ(audio->transport.getGain(), c.value * 2.0f);
  }
}

TEST_F(AudioPlayerPage, ThePositionBarSeeksWhenTheDragEnds) {
  // The path is set before the page gets the document, so the page has to pick up a path that is
  // already there.
  document->SetAudioFilePath(tone);
  page->SetDocument(document.get());
  Click(page->playButton);
  ASSERT_TRUE(audio->transport.isPlaying());
  ASSERT_NEAR(audio->transport.getLengthInSeconds(), 2.0, 1e-6);

  // The pressed flag is what tells a drag from a release: the same event previews while it is set
  // and seeks once it is clear.
  page->positionSlider->pressed = true; // dragging
  page->positionSlider->SetValue(0.5f);
  page->positionSlider->valueChangedEvent.Notify(page->positionSlider);
  EXPECT_LT(audio->transport.getCurrentPosition(), 0.1) << "a drag only previews";
  Frame();
  // The label follows the dragged bar, 0.5 x 2 s = 1 s, although the transport is still near the
  // start. Showing the transport must not pull the bar back during a drag.
  EXPECT_EQ(page->elapsedLabel->text, "00:01");
  EXPECT_EQ(page->lengthLabel->text, "00:02");

  page->positionSlider->pressed = false; // released
  page->positionSlider->valueChangedEvent.Notify(page->positionSlider);
  // The release moves the transport to 0.5 x 2 s = 1 s, and from then on the bar follows the
  // transport again.
  EXPECT_NEAR(audio->transport.getCurrentPosition(), 1.0, 0.01);
  Frame();
  EXPECT_NEAR(page->positionSlider->value, 0.5f, 0.01f);
}

TEST_F(AudioPlayerPage, ATypedPathIsOpenedAsAnAudioFile) {
  page->SetDocument(document.get());
  FileRequests requests;
  // Kept in a variable because the same handler is needed to remove the observer, which must
  // happen before requests goes out of scope.
  const v::NotificationHandler<FileRequests, QVFileNotification> handler(&requests, &FileRequests::On);
  app->GetNotificationQueue().AddObserver(handler);
  viewtest::Commit(*page->pathField, "/music/a.wav");
  // The commit only posts the request; the observer sees it when the queue is dispatched.
  app->GetNotificationQueue().Dispatch();
  app->GetNotificationQueue().RemoveObserver(handler);
  ASSERT_EQ(requests.seen.size(), 1u);
  EXPECT_EQ(requests.seen[0], (std::pair<std::string, int>{"/music/a.wav", 6}));
  // Until the application takes a file the field shows the one that holds:
  // this one is not there, so it never shows as the player's.
  EXPECT_EQ(document->GetAudioFilePath(), "");
  EXPECT_EQ(page->pathField->mText, "");
}

TEST(AudioPlayerTime, MinutesOfTwoOrMoreDigitsAndWholeSeconds) {
  // Seconds are cut, not rounded, so 59.99 stays at 00:59. Minutes never turn into hours: 7500 /
  // 60 = 125. A negative time shows as zero.
  const std::pair<double, const char *> cases[] = {
      {0.0, "00:00"}, {59.99, "00:59"}, {60.0, "01:00"},      {75.9, "01:15"},
      {3600.0, "60:00"}, {7500.0, "125:00"}, {-3.0, "00:00"},
  };
  for (const auto &[seconds, text] : cases)
    EXPECT_EQ(QVAudioPlayerView::FormatTime(seconds), text) << seconds;
}

} // namespace

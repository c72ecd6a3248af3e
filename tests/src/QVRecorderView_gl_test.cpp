// The recorder page on the real driver: its button toggles the renderer's
// recording on the press, each start with a new PNG recorder that records
// every frame into the folder the application's recorders use here.

#include "QVRecorderView.h"

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVRecorderIMG.h"
#include "QVRenderer.h"

#include "v/v_GUIButton.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class RecorderPage : public rendertest::AppGLTest {
protected:
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    folder = std::string(std::getenv("HOME")) + "/frames/";
    Poco::File(folder).createDirectories();
    app->mRenderer = std::make_unique<QVRenderer>();
    // Each recording into a folder of its own: file names carry the
    // wall-clock second, which two quick recordings share.
    app->recorderFactory = [this] {
      const std::string take = folder + std::to_string(++made) + "/";
      Poco::File(take).createDirectories();
      return std::make_unique<QVRecorderIMG>([this] { return now; }, take);
    };
    document = QVDocument::CreateDefault();
    document->SetSize(32, 16);
    app->AddDocument(document);
    page.reset(new QVRecorderView);
  }
  void BeforeTearDown() override { page.reset(); }

  // The pointer goes down on the button, then up (inside or not).
  void Press() {
    bool down = true;
    page->startButton->clickedEvent.Notify(page->startButton, down);
  }
  void Release() {
    bool up = false;
    page->startButton->clickedEvent.Notify(page->startButton, up);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      now += 40.0; // past the recorder's shortest interval
      app->mRenderer->Render(*context, *document);
    }
  }
  // The PNG files of every recording so far.
  int Pngs() const {
    int count = 0;
    for (int take = 1; take <= made; ++take)
      for (Poco::DirectoryIterator it(folder + std::to_string(take)), end; it != end; ++it)
        count += it.path().getExtension() == "png" ? 1 : 0;
    return count;
  }

  struct PageDeleter {
    void operator()(v::GUIView *view) const { view->Release(); }
  };
  std::unique_ptr<QVRecorderView, PageDeleter> page;
  QVDocument *document = nullptr; // the application's
  std::string folder;
  double now = 1000.0;
  int made = 0;
};

TEST_F(RecorderPage, APressStartsAndTheNextStopsWithEveryFrameWritten) {
  Press();
  ASSERT_TRUE(app->mRenderer->IsRecording());
  EXPECT_EQ(made, 1);
  ASSERT_NE(app->GetRecorder(), nullptr);
  EXPECT_EQ(app->mRenderer->GetRecorder(), app->GetRecorder()) << "the application owns it";
  EXPECT_EQ(app->GetRecorder()->settings.GetInt("fmt", -1), 0);
  Release();
  EXPECT_TRUE(app->mRenderer->IsRecording()) << "the release changes nothing";
  Frames(5);
  Press();
  EXPECT_FALSE(app->mRenderer->IsRecording());
  EXPECT_EQ(Pngs(), 5);
  Frames(2);
  EXPECT_EQ(Pngs(), 5) << "nothing recorded once stopped";

  // A third press starts a new recording with a new recorder.
  Press();
  EXPECT_TRUE(app->mRenderer->IsRecording());
  EXPECT_EQ(made, 2);
  Frames(3);
  Press();
  EXPECT_EQ(Pngs(), 8);
}

} // namespace

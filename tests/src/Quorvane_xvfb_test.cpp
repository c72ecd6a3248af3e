// The application object's side of linked shader files: a document that
// comes in with linked stages gets them watched, and the watcher's
// notifications change the stage's source or unlink it on the main thread.

#include "Quorvane.h"

#include "QVFileWatcherNotification.h"
#include "QVRenderTestSupport.h"

#include "v/v_NotificationQueue.h"
#include "v/v_Resource.h"

#include "qvtest_Env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class QuorvaneFiles : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    doc = new QVDocument();
    pass = doc->AddRenderPass();
  }

  std::string Source(int stage) {
    const std::string id = pass->GetShaderStage(static_cast<std::size_t>(stage))->GetShaderId();
    return v::Resources::GetInstance().GetShaderSource(id, "FAKE");
  }
  void Deliver() { app->GetNotificationQueue().Dispatch(); }
  void Post(QVDocument *document, QVPass *target, int stage, const std::string &text, int kind) {
    app->GetNotificationQueue().Post(
        new QVFileWatcherNotification(document, target, stage, text, kind));
  }

  qvtest::TempHome home;
  QVDocument *doc = nullptr; // owned by the application once added
  QVPass *pass = nullptr;
};

TEST_F(QuorvaneFiles, AddingADocumentLinksTheStagesMarkedAsLinked) {
  qvtest::WriteFile(home.Path() + "linked.frag", "void main() { /* linked */ }\n");
  QVShaderStage *fragment = pass->GetShaderStage(4);
  fragment->fileWatch = true;
  fragment->fileWatchPath = home.Path() + "linked.frag";
  QVShaderStage *vertex = pass->GetShaderStage(0);
  vertex->fileWatch = true;
  vertex->fileWatchPath = home.Path() + "missing.vert";
  const std::string vertexSource = Source(0);

  app->AddDocument(doc);
  EXPECT_TRUE(pass->IsShaderStageFileWatched(4));
  EXPECT_TRUE(pass->IsShaderStageLocked(4));
  EXPECT_FALSE(pass->IsShaderStageFileWatched(0)) << "its file cannot be read";
  EXPECT_EQ(app->GetFileWatcher().GetWatchCount(), 1u);

  Deliver();
  EXPECT_EQ(Source(4), "void main() { /* linked */ }\n");
  EXPECT_EQ(Source(0), vertexSource);
}

TEST_F(QuorvaneFiles, AChangedFileBecomesTheStageSource) {
  const std::string file = home.Path() + "live.frag";
  qvtest::WriteFile(file, "first");
  app->AddDocument(doc);
  pass->SetShaderStageFilePath(4, file);
  pass->SetShaderStageFileWatched(4, true);
  Deliver();
  ASSERT_EQ(Source(4), "first");
  // The folder's system watch is set up a moment after linking.
  std::this_thread::sleep_for(100ms);

  qvtest::WriteFile(file, "second");
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (Source(4) != "second" && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(5ms);
    Deliver();
  }
  EXPECT_EQ(Source(4), "second");
}

TEST_F(QuorvaneFiles, NotificationsApplyOnlyToOpenLinkedStages) {
  const std::string file = home.Path() + "a.frag";
  qvtest::WriteFile(file, "linked text");
  app->AddDocument(doc);
  pass->SetShaderStageFilePath(4, file);
  pass->SetShaderStageFileWatched(4, true);
  Deliver();
  ASSERT_EQ(Source(4), "linked text");
  const std::string vertexSource = Source(0);

  QVDocument closed;
  QVPass *closedPass = closed.AddRenderPass();
  QVPass *otherPass = doc->AddRenderPass();
  struct Case {
    const char *name;
    QVDocument *document;
    QVPass *pass;
    int stage;
  } ignored[] = {
      {"document not open", &closed, pass, 4},
      {"pass of another document", doc, closedPass, 4},
      {"stage not linked", doc, pass, 0},
  };
  for (const Case &c : ignored) {
    SCOPED_TRACE(c.name);
    Post(c.document, c.pass, c.stage, "ignored", QVFileWatcherNotification::TEXT);
    Deliver();
    EXPECT_EQ(Source(4), "linked text");
    EXPECT_EQ(Source(0), vertexSource);
  }
  Post(doc, otherPass, 4, "ignored", QVFileWatcherNotification::UNLINK);
  Deliver();
  EXPECT_TRUE(pass->IsShaderStageFileWatched(4)) << "another pass's stage was unlinked";

  Post(doc, pass, 4, "", QVFileWatcherNotification::UNLINK);
  Deliver();
  EXPECT_FALSE(pass->IsShaderStageFileWatched(4));
  EXPECT_EQ(app->GetFileWatcher().GetWatchCount(), 0u);
  Post(doc, pass, 4, "after unlinking", QVFileWatcherNotification::TEXT);
  Deliver();
  EXPECT_EQ(Source(4), "linked text");
}

} // namespace

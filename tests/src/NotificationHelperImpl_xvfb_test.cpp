/*
 * Sends file, quit and clipboard requests from a v::App to a NotificationHelperImpl, with no
 * person at the dialogs. The app posts into the helper's queue; dispatching that queue carries the
 * request out, and the answer to a file request returns through the app's own queue, where Answers
 * collects it. A file request therefore needs both queues dispatched, the helper's first, while
 * quit and clipboard results are read after the helper's alone. The fixture joins the queues and
 * installs the fake dialogs before a test and undoes both afterwards.
 */
#include "NotificationHelperImpl.h"
#include "QVFileNotification.h"
#include "QVUtil.h"

#include "v/v_App.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"

#include "qvtest_Env.h"

#include <gmock/gmock.h>

// Last: the X headers it includes define names the headers above use.
#include "qvtest_XServer.h"

namespace {

// Answers dialogs without a person and remembers what it was asked.
class FakeDialogs : public v::Platform::DialogProvider {
public:
  bool ShowMessageBox(const std::string &, const std::string &) override { return true; }
  // The request is recorded before the outcome is chosen, so a cancelled dialog counts too. An
  // empty answer plays the cancelled dialog, and unavailable takes precedence over a set answer.
  v::Platform::FileDialogAnswer RunFileDialog(const v::Platform::FileDialogRequest &request) override {
    requests.push_back(request);
    if (unavailable)
      return {v::Platform::FileDialogAnswer::Unavailable, {}};
    if (answer.empty())
      return {};
    return {v::Platform::FileDialogAnswer::Chosen, answer};
  }
  std::string answer;
  bool unavailable = false;
  std::vector<v::Platform::FileDialogRequest> requests;
};

// The four vectors run in parallel: one index describes one answer. A notification of another type
// returns at the assertion, before the first push, so their lengths stay equal.
struct Answers {
  void OnFile(v::FileNotification *n) {
    auto *f = dynamic_cast<QVFileNotification *>(n);
    ASSERT_NE(f, nullptr);
    kinds.push_back(f->GetKind());
    paths.push_back(f->GetPath());
    types.push_back(f->GetFileType());
    tags.push_back(f->GetValues().GetString("tag", ""));
  }
  std::vector<int> kinds, types;
  std::vector<std::string> paths, tags;
};

class PlatformRequests : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    app = std::make_unique<v::App>();
    app->SetNotificationQueue(&platform.GetNotificationQueue());
    previous = v::Platform::SetDialogProvider(&dialogs);
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<Answers, v::FileNotification>(&answers, &Answers::OnFile));
  }
  // When SetUp leaves before creating the app, there is nothing to undo. Otherwise the provider
  // and the observer must go now, because they point to dialogs and answers, which are destroyed
  // before app.
  void TearDown() override {
    if (!app)
      return;
    v::Platform::SetDialogProvider(previous);
    app->GetNotificationQueue().RemoveAllObservers();
    app->SetNotificationQueue(nullptr);
  }
  void Request(int kind, const std::string &path, int type) {
    auto *request = new QVFileNotification(kind, path, type);
    request->GetValues()["tag"] = std::string("kept");
    app->PostNotification(request);
    // The order matters: the first dispatch runs the dialog and queues its answer, the second
    // delivers that answer to Answers.
    platform.GetNotificationQueue().Dispatch();
    app->GetNotificationQueue().Dispatch();
  }

  NotificationHelperImpl platform;
  // The application writes its log and folders under a home of the test's own.
  qvtest::TempHome home;
  std::unique_ptr<v::App> app;
  FakeDialogs dialogs;
  v::Platform::DialogProvider *previous = nullptr;
  Answers answers;
};

TEST_F(PlatformRequests, OpenAndSaveAnswersCarryThePathTypeAndValues) {
  dialogs.answer = "/home/u/a.qvproj";
  Request(0, "", QVUtil::FILE_PROJECT);
  dialogs.answer = "";
  Request(0, "", QVUtil::FILE_PROJECT); // cancelled
  dialogs.answer = "/home/u/b.qvproj";
  Request(2, "/home/u/work/old.qvproj", QVUtil::FILE_PROJECT);
  Request(1, "/x", 0);                                     // neither open nor save: no answer
  app->PostNotification(new v::FileNotification(0, "/y")); // not the application's kind
  platform.GetNotificationQueue().Dispatch();
  app->GetNotificationQueue().Dispatch();

  EXPECT_THAT(answers.kinds, ::testing::ElementsAre(0, 0, 2));
  EXPECT_THAT(answers.paths, ::testing::ElementsAre("/home/u/a.qvproj", "", "/home/u/b.qvproj"));
  EXPECT_THAT(answers.types, ::testing::Each(QVUtil::FILE_PROJECT));
  EXPECT_THAT(answers.tags, ::testing::Each(std::string("kept")));
  // Five notifications were posted, but only the two opens and the save reach a dialog. This is an
  // assertion because the lines below index the vector.
  ASSERT_EQ(dialogs.requests.size(), 3u);
  EXPECT_FALSE(dialogs.requests[0].save);
  EXPECT_THAT(dialogs.requests[0].patterns, ::testing::Contains("*.qvproj"));
  EXPECT_TRUE(dialogs.requests[2].save);
  EXPECT_EQ(dialogs.requests[2].startPath, "/home/u/work/old.qvproj");
  EXPECT_TRUE(dialogs.requests[2].patterns.empty());
}

TEST_F(PlatformRequests, QuitFlagFollowsTheLastQuitRequest) {
  EXPECT_FALSE(platform.IsQuitRequested());
  // Both requests wait in the queue for a single dispatch, so the later 0 must override the 1.
  app->PostNotification(new v::QuitNotification(1));
  app->PostNotification(new v::QuitNotification(0));
  platform.GetNotificationQueue().Dispatch();
  EXPECT_FALSE(platform.IsQuitRequested());
  v::QuitNotification quit(1);
  app->OnQuit(&quit);
  platform.GetNotificationQueue().Dispatch();
  EXPECT_TRUE(platform.IsQuitRequested());
}

TEST_F(PlatformRequests, ClipboardRequestsWithTextReachTheClipboard) {
  const qvtest::OwnWindowServer server;
  ASSERT_TRUE(server.IsReady());
  // A known text goes in first, so an empty request that cleared the clipboard would show.
  ASSERT_TRUE(v::Platform::SetClipboardText("before"));
  app->PostNotification(new v::ClipboardNotification(0, ""));
  platform.GetNotificationQueue().Dispatch();
  std::string text;
  ASSERT_TRUE(v::Platform::GetClipboardText(text));
  EXPECT_EQ(text, "before");
  app->PostNotification(new v::ClipboardNotification(0, "after\nline"));
  platform.GetNotificationQueue().Dispatch();
  ASSERT_TRUE(v::Platform::GetClipboardText(text));
  EXPECT_EQ(text, "after\nline");
}

} // namespace

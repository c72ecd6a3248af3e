// The GUI root and the animator inside a running application: copy and cut
// post the selected text on the application's main queue, where the
// platform puts it on the clipboard, and the animator runs as one of the
// application's updateables.

#include "v/v_App.h"
#include "v/v_GUI.h"
#include "v/v_GUIAnimator.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Time.h"

#include "qvtest_Env.h"
#include "qvtest_FakeClock.h"
#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ClipboardSpy {
public:
  void OnClipboard(v::ClipboardNotification *n) {
    actions.push_back(n->GetAction());
    texts.push_back(n->GetText());
  }
  std::vector<int> actions;
  std::vector<std::string> texts;
};

class GUIInAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    app = std::make_unique<v::App>();
    queue.AddObserver(v::NotificationHandler<ClipboardSpy, v::ClipboardNotification>(
        &spy, &ClipboardSpy::OnClipboard));
    app->SetNotificationQueue(&queue);
  }
  void TearDown() override {
    if (app)
      app->SetNotificationQueue(nullptr);
    queue.RemoveAllObservers();
  }

  // The application writes its log and folders under a home of the test's own.
  qvtest::TempHome home;
  std::unique_ptr<v::App> app;
  v::NotificationQueue queue;
  ClipboardSpy spy;
};

TEST_F(GUIInAppTest, CopyAndCutPostTheSelectedTextAsACopy) {
  qvtest::FakeDisplay display;
  v::GUI *gui = display.GetGUI();
  auto *field = new v::GUITextField;
  gui->AddView(field);
  field->Release();
  gui->SetFocus(field);
  field->OnTextInput("shader");

  v::ClipboardNotification copy(0, "");
  EXPECT_TRUE(gui->HandleEditNotification(&copy)); // nothing selected: nothing posted
  v::SelectAllNotification all;
  gui->HandleEditNotification(&all);
  EXPECT_TRUE(gui->HandleEditNotification(&copy));
  v::ClipboardNotification cut(2, "");
  EXPECT_TRUE(gui->HandleEditNotification(&cut));
  v::ClipboardNotification other(9, "");
  EXPECT_TRUE(gui->HandleEditNotification(&other));
  queue.Dispatch();
  EXPECT_EQ(spy.actions, (std::vector<int>{0, 0}));
  EXPECT_EQ(spy.texts, (std::vector<std::string>{"shader", "shader"}));
  EXPECT_EQ(field->GetText(), "");
}

// Records the text that reaches the area's insertion, and its deletions.
class InsertSpyArea : public v::GUITextArea {
public:
  void InsertText(const std::string &text) override { inserted.push_back(text); }
  void DeleteBackward() override { ++deletions; }
  std::vector<std::string> inserted;
  int deletions = 0;
};

TEST_F(GUIInAppTest, AReadOnlyTextAreaTakesNoPasteButStillCopies) {
  qvtest::FakeDisplay display;
  v::GUI *gui = display.GetGUI();
  auto *area = new InsertSpyArea;
  gui->AddView(area);
  area->Release();
  area->SetText("uniform float time;");
  area->SetSelection(8, 5);
  gui->SetFocus(area);

  v::ClipboardNotification paste(1, "pasted");
  EXPECT_TRUE(gui->HandleEditNotification(&paste));
  area->SetEditable(false);
  EXPECT_TRUE(gui->HandleEditNotification(&paste));
  EXPECT_EQ(area->inserted, (std::vector<std::string>{"pasted"}));

  v::ClipboardNotification copy(0, "");
  EXPECT_TRUE(gui->HandleEditNotification(&copy));
  v::ClipboardNotification cut(2, "");
  EXPECT_TRUE(gui->HandleEditNotification(&cut)); // read-only: copies, deletes nothing
  queue.Dispatch();
  EXPECT_EQ(spy.actions, (std::vector<int>{0, 0}));
  EXPECT_EQ(spy.texts, (std::vector<std::string>{"float", "float"}));
  EXPECT_EQ(area->deletions, 0);
}

TEST_F(GUIInAppTest, AnimatorRunsAsAnUpdateableOfTheApplication) {
  qvtest::FakeClock clock(100.0);
  auto *view = new v::GUIView({0, 0, 10, 10}, {0, 0, 0, 0});
  v::GUIAnimation move;
  move.startTime = v::GetElapsedMilliseconds();
  move.duration = 50;
  move.start = view->frame;
  move.target = {20, 0, 10, 10};
  v::GUIAnimator::Instance().Animate(view, move);
  v::GUIAnimator::Instance(); // a second registration is ignored
  clock.Advance(25);
  app->Update();
  EXPECT_EQ(view->frame, glm::vec4(10, 0, 10, 10));
  clock.Advance(25);
  app->Update();
  EXPECT_EQ(view->frame, glm::vec4(20, 0, 10, 10));
  view->Release();
}

} // namespace

#include "v/native/v_Display_GLFW.h"
#include "v/native/v_GLFWTouch_LINUX.h"
#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"
#include "qvtest_Wait.h"
#include "v_AppTestSupport.h"

#include <gmock/gmock.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <functional>
#include <thread>

using ::testing::ElementsAre;

namespace {

// Records what a display's events deliver.
struct Recorder {
  std::vector<v::Display::KeyEventData> keys;
  std::vector<std::vector<v::Pointer>> pointers;
  std::vector<v::Display::ScrollEventData> scrolls;
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> drops;
  std::vector<std::int32_t> shortcuts;
  int closes = 0;

  bool OnKey(void *, v::Display::KeyEventData &k) {
    keys.push_back(k);
    return false;
  }
  bool OnPointer(void *, std::vector<v::Pointer> &p) {
    pointers.push_back(p);
    return false;
  }
  bool OnScroll(void *, v::Display::ScrollEventData &s) {
    scrolls.push_back(s);
    return false;
  }
  bool OnText(void *, std::string &t) {
    texts.push_back(t);
    return false;
  }
  bool OnDrop(void *, std::vector<std::string> &d) {
    drops.push_back(d);
    return false;
  }
  bool OnClose(void *, v::VoidEventArg &) {
    ++closes;
    return false;
  }
  bool OnShortcut(void *, v::Shortcut &s) {
    shortcuts.push_back(s.GetCode());
    return false;
  }
};

class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    app = std::make_unique<v::App>();
    factory = std::make_unique<apptest::WindowDeviceFactory>();
    v::RenderDevice::SetPreferredNames({"WINDOWFAKE"});
  }
  void TearDown() override {
    if (!app)
      return;
    for (v::Display *d : std::vector<v::Display *>(app->GetDisplays()))
      app->RemoveDisplay(d);
    app->DispatchEvents();
    v::RenderDevice::DestroyDefaultRenderDevice();
  }

  v::PdrDisplay *Make(int w = 320, int h = 240) {
    auto *d = static_cast<v::PdrDisplay *>(app->CreateDisplay(w, h));
    EXPECT_NE(d, nullptr);
    return d;
  }

  // The window library's clock, which times double clicks and taps, put
  // forward by the seconds: the gap between two events is then what the
  // test says, not what a loaded machine makes of a sleep.
  static void Later(double seconds) { glfwSetTime(glfwGetTime() + seconds); }

  // Lets the X server answer window requests, until done.
  void Settle(const std::function<bool()> &done) {
    for (const auto end = std::chrono::steady_clock::now() + qvtest::kWaitLimit;
         !done() && std::chrono::steady_clock::now() < end;) {
      glfwPollEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void Listen(v::Display *d, Recorder &r) {
    d->keyEvent.AddHandler(
        v::EventHandler<Recorder, v::Display::KeyEventData>(&r, &Recorder::OnKey));
    d->pointerEvent.AddHandler(
        v::EventHandler<Recorder, std::vector<v::Pointer>>(&r, &Recorder::OnPointer));
    d->scrollEvent.AddHandler(
        v::EventHandler<Recorder, v::Display::ScrollEventData>(&r, &Recorder::OnScroll));
    d->textEvent.AddHandler(v::EventHandler<Recorder, std::string>(&r, &Recorder::OnText));
    d->dropEvent.AddHandler(
        v::EventHandler<Recorder, std::vector<std::string>>(&r, &Recorder::OnDrop));
    d->closeEvent.AddHandler(v::EventHandler<Recorder, v::VoidEventArg>(&r, &Recorder::OnClose));
  }

  // The application writes its log and folders under a home of the test's own.
  qvtest::TempHome home;
  std::unique_ptr<v::App> app;
  std::unique_ptr<apptest::WindowDeviceFactory> factory;
};

// Numbers count the displays of one application: the next application's
// first display is number 1 again and syncs, as in a process of its own.
TEST_F(DisplayTest, TheNextApplicationNumbersItsDisplaysFromOne) {
  Make();
  TearDown();
  app = std::make_unique<v::App>();
  v::PdrDisplay *first = Make();
  EXPECT_EQ(first->GetOptions().GetInt("displayNumber", 0), 1);
  EXPECT_EQ(first->GetSwapInterval(), 1);
}

TEST_F(DisplayTest, DisplaysAreNumberedAndOnlyTheFirstSyncsToTheRetrace) {
  v::PdrDisplay *first = Make();
  v::PdrDisplay *second = Make();
  EXPECT_EQ(first->GetOptions().GetInt("displayNumber", 0), 1);
  EXPECT_EQ(second->GetOptions().GetInt("displayNumber", 0), 2);
  EXPECT_EQ(first->GetSwapInterval(), 1);
  EXPECT_EQ(second->GetSwapInterval(), 0);
  EXPECT_EQ(v::Display::GetCurrent(), second);

  ASSERT_TRUE(second->Open());
  EXPECT_EQ(second->GetSwapInterval(), 0);
  second->SetFullscreen(true);
  EXPECT_EQ(second->GetSwapInterval(), 1);
  second->SetFullscreen(false);
  EXPECT_EQ(second->GetSwapInterval(), 0);
}

TEST_F(DisplayTest, FullScreenReturnsToTheWindowedFrame) {
  v::PdrDisplay *d = Make(320, 240);
  d->Show();
  Settle([&] { return d->GetFrame().width == 320; });
  const v::Display::Frame windowed = d->GetWindowedFrame();
  d->SetFullscreen(true);
  Settle([&] { return d->GetFrame().width == 1920; });
  EXPECT_EQ(d->GetFrame().width, 1920);
  EXPECT_EQ(d->GetFrame().height, 1080);
  EXPECT_EQ(d->GetWindowedFrame(), windowed);
  d->SetFullscreen(true); // already: nothing
  d->SetFullscreen(false);
  Settle([&] { return d->GetFrame().width == windowed.width; });
  EXPECT_EQ(d->GetFrame().width, windowed.width);
  EXPECT_EQ(d->GetFrame().height, windowed.height);
  EXPECT_FALSE(d->IsFullscreen());
}

// A window opened again (as a switch of back-ends does) before the window
// system has answered the size and place asked for comes back with those,
// not with the ones it was made with: an application that switches while
// it starts would otherwise show its main window at its first, smallest
// size.
TEST_F(DisplayTest, AWindowOpenedAgainBeforeAnAnswerTakesTheSizeAskedFor) {
  v::PdrDisplay *d = Make(320, 240);
  d->SetPosition(40, 30);
  d->SetSize(800, 600);
  EXPECT_EQ(d->GetWindowedFrame(), (v::Display::Frame{40, 30, 800, 600}));
  ASSERT_TRUE(d->Open());
  d->Show();
  Settle([&] { return d->GetFrame().width == 800; });
  EXPECT_EQ(d->GetFrame().width, 800);
  EXPECT_EQ(d->GetFrame().height, 600);
  EXPECT_EQ(d->GetWindowedFrame().width, 800);
  EXPECT_EQ(d->GetWindowedFrame().height, 600);
}

TEST_F(DisplayTest, SizeLimitsGrowAndShrinkTheWindow) {
  v::PdrDisplay *d = Make(320, 240);
  d->Show();
  Settle([&] { return d->GetFrame().width == 320; });
  d->SetMinimumSize(640, 480);
  Settle([&] { return d->GetFrame().width == 640; });
  EXPECT_EQ(d->GetFrame().width, 640);
  EXPECT_EQ(d->GetFrame().height, 480);
  d->SetMaximumSize(600, 400);
  Settle([&] { return d->GetFrame().width == 600; });
  EXPECT_EQ(d->GetFrame().width, 600);
  EXPECT_EQ(d->GetFrame().height, 400);
}

TEST_F(DisplayTest, CursorStack) {
  v::PdrDisplay *d = Make();
  d->PushCursor(v::Display::CURSOR_IBEAM);
  d->PushCursor(v::Display::CURSOR_RESIZE_EW);
  EXPECT_EQ(d->GetCursorShape(), v::Display::CURSOR_RESIZE_EW);
  d->PopCursor();
  EXPECT_EQ(d->GetCursorShape(), v::Display::CURSOR_IBEAM);
  d->PopCursor();
  EXPECT_EQ(d->GetCursorShape(), v::Display::CURSOR_ARROW);
  d->PopCursor();
  EXPECT_EQ(d->GetCursorShape(), v::Display::CURSOR_ARROW);

  d->PushCursor(v::Display::CURSOR_NONE);
  EXPECT_EQ(glfwGetInputMode(d->GetWindow(), GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
  d->PushCursor(v::Display::CURSOR_RESIZE_NWSE);
  EXPECT_EQ(glfwGetInputMode(d->GetWindow(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);
  d->ClearCursors();
  EXPECT_EQ(d->GetCursorShape(), v::Display::CURSOR_ARROW);
  EXPECT_EQ(glfwGetInputMode(d->GetWindow(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);
}

TEST_F(DisplayTest, ShortcutTableAndKeyStates) {
  v::PdrDisplay *d = Make();
  Recorder r;
  const v::Shortcut ctrlS(true, false, false, GLFW_KEY_S);
  v::EventHandler<Recorder, v::Shortcut> handler(&r, &Recorder::OnShortcut);
  d->AddShortcutHandler(ctrlS, handler);
  d->AddShortcutHandler(ctrlS, handler);
  EXPECT_EQ(d->GetShortcutCount(), 1u);

  d->OnKeyRepeat(GLFW_KEY_S, 2);  // Ctrl+S
  d->OnKeyRepeat(GLFW_KEY_A, 1);  // Shift+A: no shortcut
  d->OnKeyRepeat(GLFW_KEY_F5, 0); // a function key alone is one
  app->DispatchEvents();
  EXPECT_THAT(r.shortcuts, ElementsAre(1330));
  EXPECT_EQ(d->GetKeyState(GLFW_KEY_S), 2);
  EXPECT_EQ(d->GetKeyState(400), 0);
  d->OnKeyRelease(GLFW_KEY_S);
  EXPECT_EQ(d->GetKeyState(GLFW_KEY_S), 0);
  d->ResetKeyStates();
  EXPECT_EQ(d->GetKeyState(GLFW_KEY_A), 0);

  d->RemoveShortcutHandler(ctrlS, handler);
  EXPECT_EQ(d->GetShortcutCount(), 0u);
  d->RemoveShortcutHandler(ctrlS, handler); // no entry: nothing
  EXPECT_EQ(d->GetGUI(), d->GetGUI());
}

TEST_F(DisplayTest, RawReportsBecomeEvents) {
  v::PdrDisplay *d = Make();
  Recorder r;
  Listen(d, r);
  GLFWwindow *w = d->GetWindow();
  struct KeyCase {
    int key, scancode, action, mods;
    bool raised;
    int expectedKey, expectedAction;
  };
  const KeyCase keys[] = {
      {GLFW_KEY_KP_4, 83, GLFW_PRESS, 0, true, GLFW_KEY_LEFT, 2},
      {GLFW_KEY_KP_4, 83, GLFW_PRESS, GLFW_MOD_NUM_LOCK, true, GLFW_KEY_KP_4, 2},
      {GLFW_KEY_KP_5, 84, GLFW_PRESS, 0, true, GLFW_KEY_KP_5, 2},
      {GLFW_KEY_A, 0, GLFW_PRESS, 0, false, 0, 0},
      {0, 38, GLFW_PRESS, 0, false, 0, 0},
      {GLFW_KEY_A, 38, GLFW_REPEAT, 0, true, GLFW_KEY_A, 2},
      {GLFW_KEY_A, 38, GLFW_RELEASE, GLFW_MOD_SHIFT, true, GLFW_KEY_A, 0},
      {-1, 38, GLFW_PRESS, 0, false, 0, 0},
  };
  for (const auto &k : keys) {
    r.keys.clear();
    v::PdrDisplay::OnKey(w, k.key, k.scancode, k.action, k.mods);
    app->DispatchEvents();
    ASSERT_EQ(r.keys.size(), k.raised ? 1u : 0u) << "key " << k.key;
    if (k.raised) {
      EXPECT_EQ(r.keys[0].key, k.expectedKey);
      EXPECT_EQ(r.keys[0].action, k.expectedAction);
      if (k.expectedAction == 0) {
        EXPECT_EQ(r.keys[0].modifiers, 0);
      }
    }
  }
  EXPECT_EQ(d->GetKeyState(GLFW_KEY_LEFT), 2);

  v::PdrDisplay::OnScroll(w, 0.0, -1.0);
  v::PdrDisplay::OnChar(w, 0x20AC);
  v::PdrDisplay::OnChar(w, 0x110000);
  v::PdrDisplay::OnDrop(w, 0, nullptr);
  const char *paths[] = {"/a b/c.qvproj", "/d"};
  v::PdrDisplay::OnDrop(w, 2, paths);
  v::PdrDisplay::OnWindowClose(w);
  d->SetCloseEventEnabled(false);
  v::PdrDisplay::OnWindowClose(w);
  app->DispatchEvents();
  ASSERT_EQ(r.scrolls.size(), 1u);
  EXPECT_FLOAT_EQ(r.scrolls[0].dy, -0.1f);
  EXPECT_THAT(r.texts, ElementsAre("\xE2\x82\xAC"));
  ASSERT_EQ(r.drops.size(), 2u);
  EXPECT_TRUE(r.drops[0].empty());
  EXPECT_THAT(r.drops[1], ElementsAre("/a b/c.qvproj", "/d"));
  EXPECT_EQ(r.closes, 1);
  EXPECT_EQ(glfwWindowShouldClose(w), GLFW_FALSE);
}

TEST_F(DisplayTest, MouseButtonsDragsAndDoubleClicks) {
  v::PdrDisplay *d = Make();
  Recorder r;
  Listen(d, r);
  GLFWwindow *w = d->GetWindow();
  auto click = [&](int button) {
    v::PdrDisplay::OnMouseButton(w, button, GLFW_PRESS, 0);
    v::PdrDisplay::OnMouseButton(w, button, GLFW_RELEASE, 0);
  };
  click(GLFW_MOUSE_BUTTON_LEFT);
  Later(0.1);
  click(GLFW_MOUSE_BUTTON_LEFT);
  Later(0.6);
  click(GLFW_MOUSE_BUTTON_LEFT);
  v::PdrDisplay::OnMouseButton(w, 5, GLFW_PRESS, 0); // not a button we use
  app->DispatchEvents();
  ASSERT_EQ(r.pointers.size(), 6u);
  const int expectedClicks[] = {1, 1, 2, 2, 1, 1};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(r.pointers[i][0].phase, i % 2 == 0 ? 1 : 3);
    EXPECT_EQ(r.pointers[i][0].clickCount, expectedClicks[i]) << i;
  }

  // Moving without a button raises nothing; dragging with left and right
  // held raises both pointers, left first.
  r.pointers.clear();
  v::PdrDisplay::OnCursorPos(w, 10, 20);
  v::PdrDisplay::OnMouseButton(w, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
  v::PdrDisplay::OnMouseButton(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
  v::PdrDisplay::OnCursorPos(w, 12, 22);
  app->DispatchEvents();
  EXPECT_FLOAT_EQ(d->GetCursorX(), 12.0f);
  ASSERT_EQ(r.pointers.size(), 3u);
  EXPECT_EQ(r.pointers[0][0].button, 2);
  ASSERT_EQ(r.pointers[2].size(), 2u);
  EXPECT_EQ(r.pointers[2][0].button, 0);
  EXPECT_EQ(r.pointers[2][1].button, 2);
  EXPECT_EQ(r.pointers[2][1].phase, 2);
}

// Reports wait in the window system's queue until the frame polls them,
// and the pointer may have moved on by then: each press, release and wheel
// step is placed where the cursor report before it put the pointer.
TEST_F(DisplayTest, PressesReleasesAndTheWheelAreWhereTheCursorReportBeforeThemPutThePointer) {
  v::PdrDisplay *d = Make();
  Recorder r;
  Listen(d, r);
  GLFWwindow *w = d->GetWindow();
  struct Place {
    double x, y;
  };
  const Place places[] = {{30, 40}, {200, 100}, {5.5, 7.25}};
  for (const Place &at : places) {
    v::PdrDisplay::OnCursorPos(w, at.x, at.y);
    v::PdrDisplay::OnMouseButton(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    v::PdrDisplay::OnMouseButton(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    v::PdrDisplay::OnScroll(w, 0.0, 1.0);
  }
  app->DispatchEvents();
  ASSERT_EQ(r.pointers.size(), 6u);
  ASSERT_EQ(r.scrolls.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 2 * i; j < 2 * i + 2; ++j) {
      ASSERT_EQ(r.pointers[j].size(), 1u);
      EXPECT_FLOAT_EQ(r.pointers[j][0].x, static_cast<float>(places[i].x)) << j;
      EXPECT_FLOAT_EQ(r.pointers[j][0].y, static_cast<float>(places[i].y)) << j;
    }
    EXPECT_FLOAT_EQ(r.scrolls[i].x, static_cast<float>(places[i].x)) << i;
    EXPECT_FLOAT_EQ(r.scrolls[i].y, static_cast<float>(places[i].y)) << i;
  }
  // The presses' times are process-wide: the next test's first click is
  // no second click of these.
  Later(1.0);
}

TEST_F(DisplayTest, TouchContacts) {
  v::PdrDisplay *d = Make();
  Recorder r;
  Listen(d, r);
  GLFWwindow *w = d->GetWindow();
  v::PdrDisplay::OnTouch(w, 7, 1, 5, 5);
  v::PdrDisplay::OnTouch(w, 7, 3, 5, 5); // resting: hover
  v::PdrDisplay::OnTouch(w, 7, 3, 6, 5); // moved
  v::PdrDisplay::OnTouch(w, 9, 3, 1, 1); // unseen id away from 0,0: moved
  v::PdrDisplay::OnTouch(w, 7, 0, 6, 5);
  Later(0.2);
  v::PdrDisplay::OnTouch(w, 8, 0, 16, 5); // 10 units away: double tap
  Later(0.2);
  v::PdrDisplay::OnTouch(w, 8, 0, 36, 5); // 20 units away: single
  app->DispatchEvents();
  ASSERT_EQ(r.pointers.size(), 7u);
  const int phases[] = {1, 0, 2, 2, 3, 3, 3};
  const int clicks[] = {1, 1, 1, 1, 1, 2, 1};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(r.pointers[i][0].phase, phases[i]) << i;
    EXPECT_EQ(r.pointers[i][0].clickCount, clicks[i]) << i;
  }
}

// Contacts reach the running program through the application's update,
// which polls the touch layer right after the window library, and raise the
// pointer event within the same update.
TEST_F(DisplayTest, TouchContactsArriveThroughAppUpdate) {
  v::PdrDisplay *d = Make();
  Recorder r;
  Listen(d, r);
  ASSERT_TRUE(v::GLFWTouch::PostContact(d->GetWindow(), 4, v::GLFWTouch::TOUCH_DOWN, 10.5, 12.25));
  app->DispatchEvents();
  EXPECT_TRUE(r.pointers.empty()) << "nothing before the update polls";
  app->Update();
  ASSERT_EQ(r.pointers.size(), 1u);
  ASSERT_EQ(r.pointers[0].size(), 1u);
  EXPECT_EQ(r.pointers[0][0].id, 4);
  EXPECT_EQ(r.pointers[0][0].phase, 1);
  EXPECT_FLOAT_EQ(r.pointers[0][0].x, 10.5f);
  EXPECT_FLOAT_EQ(r.pointers[0][0].y, 12.25f);
  app->Update();
  EXPECT_EQ(r.pointers.size(), 1u) << "delivered once";
}

// A window library without a touch screen to use says so through its error
// callback, which the application logs.
TEST_F(DisplayTest, WindowLibraryErrorsAreLogged) {
  qvtest::LogCapture::Get().Clear();
  v::PdrDisplay *d = Make();
  ASSERT_NE(d->GetWindow(), nullptr);
  if (v::GLFWTouch::IsSupported())
    GTEST_SKIP() << "this X server has a touch screen";
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "GLFW error 0x10008: Touch input is not supported on this system"));
  glfwWindowHint(0x7FFF0001, 0);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("GLFW error 0x10003: Invalid window hint"));
}

TEST_F(DisplayTest, ShortcutTypedWithTheKeyboardReachesItsHandler) {
  v::PdrDisplay *d = Make();
  Recorder r;
  d->AddShortcutHandler(v::Shortcut(true, false, false, GLFW_KEY_S),
                        v::EventHandler<Recorder, v::Shortcut>(&r, &Recorder::OnShortcut));
  d->Show();
  Settle([&] { return glfwGetWindowAttrib(d->GetWindow(), GLFW_FOCUSED) == GLFW_TRUE; });
  ASSERT_EQ(glfwGetWindowAttrib(d->GetWindow(), GLFW_FOCUSED), GLFW_TRUE);
  ASSERT_EQ(std::system("xdotool key ctrl+s"), 0);
  for (const auto end = std::chrono::steady_clock::now() + qvtest::kWaitLimit;
       r.shortcuts.empty() && std::chrono::steady_clock::now() < end;) {
    app->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_THAT(r.shortcuts, ElementsAre(1330));
}

} // namespace

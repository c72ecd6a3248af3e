// The splitter in a GUI root driven through a fake display: the resize
// cursor while the mouse is over it, and the display's pointer input over
// it reaching the split view (a drag and a double click).

#include "v/v_GUISplitViewSplitter.h"

#include "v/v_GUI.h"
#include "v/v_GUISplitView.h"

#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using v::GUISplitView;
using v::GUIView;

class SplitterInGUI : public ::testing::Test {
protected:
  void SetUp() override {
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    split = new GUISplitView;
    split->SetFrame({100, 100, 409, 309});
    display->GetGUI()->AddView(split);
    split->Release();
    display->GetGUI()->RenderFrame();
  }
  void TearDown() override {
    display.reset();
    GUIView::hoveredView = nullptr;
  }
  // The splitter's centre in window coordinates.
  glm::vec2 Centre() const {
    const glm::vec4 &s = split->splitter->frame;
    return {split->frame.x + s.x + s.z / 2, split->frame.y + s.y + s.w / 2};
  }
  void HoverAt(const glm::vec2 &p) {
    display->SetCursorPosition(p.x, p.y);
    display->GetGUI()->RenderFrame();
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  GUISplitView *split = nullptr; // held by the GUI
};

TEST_F(SplitterInGUI, HoveringShowsTheResizeCursorAcrossTheSplitter) {
  struct Case {
    std::int32_t vertical;
    int cursor;
  } cases[] = {
      {0, v::Display::CURSOR_RESIZE_EW}, // side by side: a tall splitter
      {1, v::Display::CURSOR_RESIZE_NS}, // stacked: a wide one
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.vertical);
    split->SetVertical(c.vertical);
    display->GetGUI()->RenderFrame();
    HoverAt(Centre());
    EXPECT_EQ(GUIView::hoveredView, split->splitter);
    EXPECT_EQ(display->GetCursorShape(), c.cursor);
    HoverAt({5, 5});
    EXPECT_EQ(display->GetCursorShape(), v::Display::CURSOR_ARROW) << "leaving restores it";
  }
}

TEST_F(SplitterInGUI, TheWindowsPointerDragsAndDoubleClicksTheSplitter) {
  const glm::vec2 c = Centre();
  display->Press(c.x, c.y);
  // A quarter of the 400 shared: 100 right of the split view's left edge.
  display->Drag(100 + 4.5f + 100, c.y);
  display->Release(100 + 4.5f + 100, c.y);
  EXPECT_FLOAT_EQ(split->ratio, 0.25f);
  display->GetGUI()->RenderFrame();

  const glm::vec2 moved = Centre();
  v::Pointer p;
  p.x = moved.x;
  p.y = moved.y;
  for (int click = 1; click <= 2; ++click) {
    p.clickCount = click;
    p.phase = 1;
    display->Pointers({p});
    p.phase = 3;
    display->Pointers({p});
  }
  EXPECT_FLOAT_EQ(split->ratio, 0.0f);
  EXPECT_FALSE(split->firstPane->GetFlag(v::GUIViewFlag::Visible));
}

} // namespace

#pragma once

// Shared by the dialog tests: a current fake display whose GUI draws through
// the fake-device renderer, clicks on a view's centre in root coordinates,
// and a recorder of a dialog's results.

#include "v_Graphics2DTestSupport.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIDialog.h"

#include "qvtest_FakeDisplay.h"

#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace dialogtest {

class DialogTest : public g2dtest::Graphics2DTest {
protected:
  void SetUp() override {
    g2dtest::Graphics2DTest::SetUp();
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    display->SetCurrent();
    gui = display->GetGUI();
  }
  void TearDown() override {
    display.reset();
    // A hovered view inside a dismissed dialog is no longer under the GUI,
    // which lets go only of its own: its reference goes here.
    if (v::GUIView *hovered = v::GUIView::hoveredView) {
      v::GUIView::hoveredView = nullptr;
      hovered->Release();
    }
    g2dtest::Graphics2DTest::TearDown();
  }

  // Enough frames for label widths and layouts to settle.
  void Draw() {
    for (int i = 0; i < 3; ++i)
      gui->RenderFrame();
  }
  static glm::vec2 Centre(const v::GUIView *view) {
    return view->ConvertPointToRoot(
        {view->frame.x + view->frame.z * 0.5f, view->frame.y + view->frame.w * 0.5f});
  }
  void Click(const v::GUIView *view) {
    const glm::vec2 p = Centre(view);
    display->Press(p.x, p.y);
    display->Release(p.x, p.y);
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
};

// Records each result with whether the dialog was the modal view when its
// handler ran.
class ResultRecorder {
public:
  ResultRecorder(v::GUIDialog *dialog, v::GUI *gui) : dialog_(dialog), gui_(gui) {
    dialog_->resultEvent.AddHandler(
        v::EventHandler<ResultRecorder, v::GUIDialogButton::Type>(this, &ResultRecorder::On));
  }
  ~ResultRecorder() {
    dialog_->resultEvent.RemoveHandler(
        v::EventHandler<ResultRecorder, v::GUIDialogButton::Type>(this, &ResultRecorder::On));
  }
  bool On(void *sender, v::GUIDialogButton::Type &value) {
    EXPECT_EQ(sender, dialog_);
    values.push_back(value);
    modalWhenRaised.push_back(gui_->GetModalView() == dialog_);
    if (onResult)
      onResult();
    return false;
  }

  std::vector<int> values;
  std::vector<bool> modalWhenRaised;
  std::function<void()> onResult;

private:
  v::GUIDialog *dialog_;
  v::GUI *gui_;
};

} // namespace dialogtest

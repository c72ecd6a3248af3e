// The transform inspector: projection, view and model pages of the selected
// render pass, the numbers they read and show, their Reset buttons, the
// page flags in the passes, and the model page following what the output
// view's pointer does to the model.

#include "QVRenderPassTransformView.h"

#include "QVOutputView.h"
#include "QVRenderPassTransformModelView.h"
#include "QVRenderPassTransformProjectionView.h"
#include "QVRenderPassTransformViewView.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_Preferences.h"
#include "v/v_Text.h"

#include "qvtest_FakeDisplay.h"
#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using viewtest::Commit;
using viewtest::EventCount;
using viewtest::Pick;

// False both for a row that is hidden and for a caption no view carries. Only the row's own flag
// counts, so a row on a collapsed page still passes as shown.
bool RowShown(const v::GUIView &page, const std::string &caption) {
  const v::GUIView *row = page.FindView(caption);
  return row != nullptr && row->GetFlag(v::GUIViewFlag::Visible);
}

// The event carries whether the pointer is down, so false stands for the release, on which Reset
// acts. It goes straight to the button's event, with no pointer position involved.
void Release(v::GUIButton &button) {
  bool released = false;
  button.clickedEvent.Notify(&button, released);
}

// Short names for the three pages. The tests use the base's document, whose selected pass is a
// render pass at index 0, with a compute pass at index 1.
class TransformView : public rendertest::InspectorTest<QVRenderPassTransformView> {
protected:
  QVRenderPassTransformProjectionView &Projection() { return *view->projectionPage; }
  QVRenderPassTransformModelView &Model() { return *view->modelPage; }
  QVRenderPassTransformViewView &View() { return *view->viewPage; }
};

TEST_F(TransformView, ProjectionRowsAndTheNearFarPairFollowTheType) {
  QVRenderPassTransformProjectionView &page = Projection();
  // Item 0 is orthographic, the type of a new pass, and item 1 is perspective.
  EXPECT_EQ(page.projection->selectedIndex, 0);
  for (const char *row : {"Left", "Right", "Bottom", "Top"})
    EXPECT_TRUE(RowShown(page, row)) << row;
  EXPECT_FALSE(RowShown(page, "FOV"));
  EXPECT_EQ(page.left->GetText(), "-1");
  EXPECT_EQ(page.top->GetText(), "1");
  EXPECT_EQ(page.nearZ->GetText(), "-10");
  EXPECT_EQ(page.farZ->GetText(), "10");

  Pick(*page.projection, "Perspective");
  EXPECT_TRUE(pass->IsPerspective());
  for (const char *row : {"Left", "Right", "Bottom", "Top"})
    EXPECT_FALSE(RowShown(page, row)) << row;
  EXPECT_TRUE(RowShown(page, "FOV"));
  EXPECT_TRUE(RowShown(page, "Z Near"));
  EXPECT_EQ(page.fieldOfView->GetText(), "60");
  // The same two fields serve both types: they showed -10 and 10 for the orthographic pair and now
  // show 1 and 1000 for the perspective one.
  EXPECT_EQ(page.nearZ->GetText(), "1");
  EXPECT_EQ(page.farZ->GetText(), "1000");

  Commit(*page.fieldOfView, "90");
  EXPECT_EQ(pass->GetFieldOfView(), 90.0f);
  Commit(*page.nearZ, "0.5");
  EXPECT_EQ(pass->GetPerspectiveNear(), 0.5f);
  EXPECT_EQ(pass->GetOrthographicNear(), -10.0f) << "each type keeps its own pair";

  Pick(*page.projection, "Orthographic");
  EXPECT_EQ(page.nearZ->GetText(), "-10");
  EXPECT_EQ(page.farZ->GetText(), "10");
  Commit(*page.left, "-2");
  Commit(*page.farZ, "20");
  // The bounds are left, right, bottom, top, so typing -2 into the left field changes the first
  // component only.
  EXPECT_EQ(pass->GetOrthographicBounds(), glm::vec4(-2, 1, -1, 1));
  EXPECT_EQ(pass->GetOrthographicFar(), 20.0f);
  // The 20 typed above went to the orthographic pair; the perspective far value is still the one
  // from before the switch.
  EXPECT_EQ(pass->GetPerspectiveFar(), 1000.0f);
}

// Fields read '.' as the decimal point and ',' as a thousands separator;
// text that is no number changes nothing and the stored value shows again.
TEST_F(TransformView, FieldsReadTypedNumbersAndShowTheStoredOnes) {
  struct Case {
    const char *typed;
    float stored;
    const char *shown;
    bool refused; // said on the log, naming the field and the pass
  };
  pass->SetName("Blur");
  // The order matters, as a refused entry must show what the case before it stored. "1,5" loses
  // its comma and becomes 15, not 1.5, so "abc" and the empty text after it both fall back to 15.
  for (const Case &c : {Case{"0.1", 0.1f, "0.1", false}, Case{"1,5", 15.0f, "15", false},
                        Case{"abc", 15.0f, "15", true}, Case{"", 15.0f, "15", true},
                        Case{"-2.5", -2.5f, "-2.5", false}, Case{"1e7", 1e7f, "1e+7", false}}) {
    SCOPED_TRACE(c.typed);
    // Cleared for each case, so a refusal logged for an earlier one cannot satisfy this check.
    qvtest::LogCapture::Get().Clear();
    Commit(*Model().rotation[0], c.typed);
    EXPECT_EQ(pass->GetModelRotation().x, c.stored);
    EXPECT_EQ(Model().rotation[0]->GetText(), c.shown);
    // Compared with the expected flag in both directions: refused text must be logged with the
    // value that stays, and accepted text must not be.
    EXPECT_EQ(qvtest::LogCapture::Get().Contains(
                  std::string("Input refused: Rotate x of pass 'Blur' takes a number, not '") +
                  c.typed + "'; it stays " + c.shown + "."),
              c.refused);
  }
  // A single number row is named by its caption.
  qvtest::LogCapture::Get().Clear();
  // The message takes the row's caption from the same text table as the page, and ends with the
  // value the field shows once the typed text is put back.
  Commit(*Projection().farZ, "far");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "Input refused: " + std::string(QVText(kZFar)) + " of pass 'Blur' takes a number, not "
      "'far'; it stays " + Projection().farZ->GetText() + "."));
  // Each field writes its own component, the others stay.
  Commit(*Model().translation[2], "3");
  Commit(*View().eye[1], "2");
  Commit(*View().up[0], "1");
  EXPECT_EQ(pass->GetModelTranslation(), glm::vec3(0, 0, 3));
  // The rotation still holds the last number accepted in the loop above, so the edits to the other
  // vectors did not touch it.
  EXPECT_EQ(pass->GetModelRotation(), glm::vec3(1e7f, 0, 0));
  EXPECT_EQ(pass->GetViewEye(), glm::vec3(0, 2, 4));
  EXPECT_EQ(pass->GetViewUp(), glm::vec3(1, 1, 0));
  EXPECT_EQ(View().eye[2]->GetText(), "4");
}

// Values are stored as typed, even those that make no sensible matrix.
TEST_F(TransformView, DegenerateValuesAreStoredAsTyped) {
  Commit(*Model().scale[1], "0");
  EXPECT_EQ(pass->GetModelScale().y, 0.0f);
  // The orthographic far value is 10 by default, so near and far now coincide and the depth range
  // is zero.
  Commit(*Projection().nearZ, "10");
  EXPECT_EQ(pass->GetOrthographicNear(), 10.0f);
  EXPECT_EQ(pass->GetOrthographicFar(), 10.0f);
  // The left bound is -1 by default, so this makes the width zero too. The y component of the
  // bounds is the right side.
  Commit(*Projection().right, "-1");
  EXPECT_EQ(pass->GetOrthographicBounds().y, -1.0f);
  pass->Update(); // the matrices of such values do not bring it down
  EXPECT_EQ(Projection().right->GetText(), "-1");
}

TEST_F(TransformView, ResetRestoresAPagesTransformOnReleaseAndKeepsTheProjectionType) {
  // Perspective is not the default type, so a Reset that also restored the type would be caught
  // below.
  Pick(*Projection().projection, "Perspective");
  pass->SetFieldOfView(30);
  pass->SetPerspectiveNearFar(2, 3);
  // The orthographic pair is not on show while the type is perspective. It is changed here because
  // Reset has to restore the hidden pair as well.
  pass->SetOrthographicNearFar(-1, 1);
  pass->SetViewEye(1, 2, 3);
  pass->SetModelRotation(1, 2, 3);

  bool pressed = true;
  Projection().reset->clickedEvent.Notify(Projection().reset, pressed);
  EXPECT_EQ(pass->GetFieldOfView(), 30.0f) << "a press does nothing";
  Release(*Projection().reset);
  EXPECT_TRUE(pass->IsPerspective());
  EXPECT_EQ(pass->GetFieldOfView(), 60.0f);
  EXPECT_EQ(pass->GetPerspectiveNear(), 1.0f);
  EXPECT_EQ(pass->GetOrthographicNear(), -10.0f);
  EXPECT_EQ(Projection().fieldOfView->GetText(), "60");
  EXPECT_EQ(pass->GetViewEye(), glm::vec3(1, 2, 3)) << "one page, one transform";

  // Each Reset is released in turn, and the fields are read as well as the pass, since the page
  // has to show the restored numbers.
  Release(*View().reset);
  EXPECT_EQ(pass->GetViewEye(), glm::vec3(0, 0, 4));
  EXPECT_EQ(View().eye[2]->GetText(), "4");
  Release(*Model().reset);
  EXPECT_EQ(pass->GetModelRotation(), glm::vec3(0, 0, 0));
  EXPECT_EQ(Model().rotation[1]->GetText(), "0");
}

// Without a render pass the fields are empty and edits and Reset do
// nothing; the projection page keeps its choice and rows.
TEST_F(TransformView, AComputePassEmptiesTheFields) {
  Pick(*Projection().projection, "Perspective");
  pass->SetModelScale(2, 2, 2);
  doc->SelectPass(std::size_t{1});
  // A sample from all three pages, including fields of both projection types.
  for (v::GUITextField *field :
       {Projection().left, Projection().fieldOfView, Projection().farZ, View().center[0],
        Model().scale[0], Model().translation[2]})
    EXPECT_EQ(field->GetText(), "");
  EXPECT_EQ(Projection().projection->selectedIndex, 1);
  EXPECT_TRUE(RowShown(Projection(), "FOV"));
  // The pass holds a scale of 2. The typed 5 or a reset would replace it if either still reached
  // the pass that was shown before.
  Commit(*Model().scale[0], "5");
  Release(*Model().reset);
  EXPECT_EQ(pass->GetModelScale(), glm::vec3(2, 2, 2));

  doc->SelectPass(std::size_t{0});
  EXPECT_EQ(Model().scale[0]->GetText(), "2");
}

TEST_F(TransformView, PageFlagsLiveInThePass) {
  ASSERT_EQ(view->GetPanelCount(), 3u);
  const char *titles[] = {"Projection", "View", "Model"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(view->GetPanelHeader(i)->titleLabel->text, titles[i]);
    EXPECT_FALSE(view->IsPanelExpanded(i)) << "collapsed in a new pass";
  }
  v::GUIPanelHeader *model = view->GetPanelHeader(2);
  model->clickedEvent.Notify(model);
  EXPECT_EQ(pass->uiExpanded[QVPass::kExpandedModel], 1);
  EXPECT_EQ(pass->uiExpanded[QVPass::kExpandedView], 0);
  // Writing the flag directly raises no event, so the page stays as it is for now. Detaching and
  // attaching the document makes the view read the flags again: projection is open from this line,
  // model from the click, and view stays closed.
  pass->uiExpanded[QVPass::kExpandedProjection] = 1;
  view->SetDocument(nullptr);
  view->SetDocument(doc.get());
  EXPECT_TRUE(view->IsPanelExpanded(0));
  EXPECT_FALSE(view->IsPanelExpanded(1));
  EXPECT_TRUE(view->IsPanelExpanded(2));
}

// The output view turns and scales the selected pass's model through its
// setters; the model page shows the new numbers.
TEST_F(TransformView, TheModelPageFollowsThePointerOverTheOutput) {
  v::SetDefaultPreferences(app->GetConfig());
  // The application takes the document over, so the fixture's own pointer gives it up first;
  // otherwise both would delete it. The inspector goes on watching the same document.
  auto *owned = doc.release();
  app->AddDocument(owned);
  QVDocument &current = *app->GetCurrentDocument();
  ASSERT_EQ(&current, owned);
  qvtest::FakeDisplay display(800, 600);
  v::GUI *gui = display.GetGUI();
  auto *output = new QVOutputView(false);
  output->SetFrame({0, 0, 800, 600});
  gui->AddView(output);
  // Drops the reference held since creation; the view tree keeps the output view alive from here
  // on.
  output->Release();
  gui->LayoutIfNeeded();

  constexpr int kShift = 1;
  display.Pointer(1, 100, 100, 0, kShift);
  // The pointer moves 90 to the right with shift held, and the model turns by pi / 2 about y, so
  // one unit of travel is one degree. The rotation is stored in radians.
  display.Pointer(2, 190, 100, 0, kShift);
  display.Pointer(3, 190, 100, 0, kShift);
  display.Scroll(100, 100, 0, 1);
  DeliverEvents();
  const float turned = std::numbers::pi_v<float> / 2;
  EXPECT_NEAR(pass->GetModelRotation().y, turned, 1e-5f);
  // The text is compared with the pass's own value and not with pi / 2, because the stored angle
  // may differ from it in its last digits.
  EXPECT_EQ(Model().rotation[1]->GetText(), v::FloatToText(pass->GetModelRotation().y));
  EXPECT_EQ(Model().scale[0]->GetText(), v::FloatToText(pass->GetModelScale().x));
  // Makes sure the scroll did something: with an unchanged scale the comparison above would hold
  // as well.
  EXPECT_NE(Model().scale[0]->GetText(), "1");
  // The document now belongs to the application and no longer goes in the fixture's usual order,
  // so the inspector lets go of it while it still exists.
  view->SetDocument(nullptr);
}

} // namespace

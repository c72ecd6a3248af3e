// The dialog base and the alert through a fake display: results on release
// only, one per click, raised while the dialog is still modal; Escape as
// Cancel; the button row; the title-bar icon; the alert's parts.

#include "v/v_GUIButton.h"
#include "v/v_GUIDialog.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextArea.h"

#include "v_GUIDialogTestSupport.h"
#include "v_GUIWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dialogtest::ResultRecorder;
using v::GUIDialog;
using v::GUIDialogAlert;
using v::GUIView;
using widgettest::Held;

constexpr int kEscape = 256;

// Fixture that holds the alert of the current test. Tests that need a plain GUIDialog, or one that
// is not presented, make their own.
class GUIDialogTest : public dialogtest::DialogTest {
protected:
  // A presented alert, laid out and centred.
  GUIDialogAlert *PresentAlert() {
    // A second call replaces the held alert, so a pointer returned earlier must not be used after
    // it.
    alert.reset(new GUIDialogAlert);
    alert->Present();
    // Clicks are aimed at the centre of a button's frame, so the layout has to settle before the
    // alert is handed to the test.
    Draw();
    return alert.get();
  }
  Held<GUIDialogAlert> alert;
};

// One button of the row: the view name it is looked up by and the result its release must raise.
struct ButtonCase {
  const char *viewName;
  int value;
};

class DialogButtonValue : public GUIDialogTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(DialogButtonValue, PressRaisesNothingAndTheReleaseRaisesTheValueOnceThenDismisses) {
  GUIDialogAlert *dialog = PresentAlert();
  ResultRecorder results(dialog, gui);
  GUIView *button = dialog->buttonsView->FindView(GetParam().viewName);
  ASSERT_NE(button, nullptr);
  // Worked out once before the press, so press and release land on the same point whatever the
  // press changes.
  const glm::vec2 p = Centre(button);
  display->Press(p.x, p.y);
  EXPECT_TRUE(results.values.empty());
  EXPECT_EQ(gui->GetModalView(), dialog);
  display->Release(p.x, p.y);
  EXPECT_EQ(results.values, std::vector<int>{GetParam().value});
  // The recorder notes inside the handler whether the dialog was modal. True here and null on the
  // next check fix the order: first the result, then the dismissal.
  EXPECT_EQ(results.modalWhenRaised, std::vector<bool>{true});
  EXPECT_EQ(gui->GetModalView(), nullptr);
  // Nothing more arrives from the released click.
  display->Press(10, 10);
  display->Release(10, 10);
  EXPECT_EQ(results.values.size(), 1u);
}

// The last argument names each case after its view, such as "cancel". Test names must be unique
// and made of letters, digits or underscores, so a new case needs a view name that fits.
INSTANTIATE_TEST_SUITE_P(Buttons, DialogButtonValue,
                         ::testing::Values(ButtonCase{"ok", 0}, ButtonCase{"cancel", 1},
                                           ButtonCase{"other", 2}),
                         [](const auto &info) { return std::string(info.param.viewName); });

TEST_F(GUIDialogTest, ReleaseOutsideTheButtonRaisesNothingAndKeepsTheDialog) {
  GUIDialogAlert *dialog = PresentAlert();
  ResultRecorder results(dialog, gui);
  const glm::vec2 p = Centre(dialog->okButton);
  display->Press(p.x, p.y);
  // The OK button is 65 by 25, so its edges lie 32.5 and 12.5 from its centre. Moving 100 right
  // and 60 up is well clear of it, and as OK is the rightmost button, no other one lies that way.
  display->Drag(p.x + 100, p.y - 60);
  display->Release(p.x + 100, p.y - 60);
  EXPECT_TRUE(results.values.empty());
  EXPECT_EQ(gui->GetModalView(), dialog);
  // A press outside the dialog does not dismiss it either.
  display->Press(5, 5);
  display->Release(5, 5);
  EXPECT_EQ(gui->GetModalView(), dialog);
  EXPECT_TRUE(results.values.empty());
}

TEST_F(GUIDialogTest, EscapeOnASecondPresentationRaisesCancelWhileStillModal) {
  GUIDialogAlert *dialog = PresentAlert();
  ResultRecorder results(dialog, gui);
  // The first presentation ends with 0, so the list read later is {0, 1}: OK, then Escape as
  // cancel. The one recorder stays attached across both presentations.
  Click(dialog->okButton);
  ASSERT_EQ(gui->GetModalView(), nullptr);
  dialog->Present();
  // Lays the dialog out again after its return, before the key is sent.
  Draw();
  ASSERT_EQ(gui->GetModalView(), dialog);
  display->Key(kEscape, 2);
  EXPECT_EQ(results.values, (std::vector<int>{0, 1}));
  EXPECT_EQ(results.modalWhenRaised, (std::vector<bool>{true, true}));
  EXPECT_EQ(gui->GetModalView(), nullptr);
  // The key's release raises nothing more.
  display->Key(kEscape, 0);
  EXPECT_EQ(results.values.size(), 2u);
}

TEST_F(GUIDialogTest, DialogPresentedWithoutEscapeIgnoresIt) {
  Held<GUIDialog> dialog(new GUIDialog);
  ResultRecorder results(dialog.get(), gui);
  // Both flags are false, unlike the other PresentModal calls here, and Escape then neither raises
  // a result nor takes the dialog down.
  gui->PresentModal(dialog.get(), false, false);
  display->Key(kEscape, 2);
  EXPECT_TRUE(results.values.empty());
  EXPECT_EQ(gui->GetModalView(), dialog.get());
  // Escape left the dialog up, so the test takes it down itself before its own reference goes.
  gui->DismissModal(nullptr);
}

// A handler that closes its dialog and shows the next one must keep that
// next one on screen, whether the answer came from a button or from Escape.
TEST_F(GUIDialogTest, HandlerThatDismissesItsDialogKeepsTheNextModalView) {
  Held<GUIDialog> next(new GUIDialog);
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "escape" : "button");
    GUIDialogAlert *dialog = PresentAlert();
    // The alert is already modal, so next waits behind it and comes up once the alert is
    // dismissed.
    gui->PresentModal(next.get(), false, true);
    ResultRecorder results(dialog, gui);
    // This runs while the alert is still modal, so next is already the modal view when the alert
    // gets back to its own dismissal. If that step took down whatever was modal, next would
    // vanish.
    results.onResult = [&] { dialog->Dismiss(); };
    if (escape)
      display->Key(kEscape, 2);
    else
      Click(dialog->cancelButton);
    EXPECT_EQ(results.values, std::vector<int>{1});
    EXPECT_EQ(gui->GetModalView(), next.get());
    // Takes next down so that the second round can queue it again behind a fresh alert.
    gui->DismissModal(nullptr);
  }
}

TEST_F(GUIDialogTest, EmbeddedDialogRaisesItsResultButStaysInTheTree) {
  Held<GUIDialog> modal(new GUIDialog);
  auto *dialog = new GUIDialog;
  dialog->SetFrame({10, 10, 400, 200});
  gui->AddView(dialog);
  // The GUI holds the dialog from here on, and the pointer stays usable because the dialog is
  // expected to remain in the tree.
  dialog->Release();
  gui->PresentModal(modal.get(), false, true);
  gui->DismissModal(nullptr); // nothing modal now
  Draw();
  ResultRecorder results(dialog, gui);
  Click(dialog->okButton);
  EXPECT_EQ(results.values, std::vector<int>{0});
  EXPECT_EQ(dialog->parent, gui);
  // Another view being modal is no reason to dismiss it either.
  gui->PresentModal(modal.get(), false, true);
  // Calls the handler directly, with false standing for the release, so the check does not depend
  // on where the modal view lets a pointer press go. The result must not dismiss the other view.
  dialog->OnButtonClicked(dialog->okButton, false);
  EXPECT_EQ(gui->GetModalView(), modal.get());
  gui->DismissModal(nullptr);
}

TEST_F(GUIDialogTest, SenderThatIsNoButtonOfTheDialogCountsAsCancel) {
  Held<GUIDialog> dialog(new GUIDialog);
  Held<GUIView> stranger(new GUIView);
  ResultRecorder results(dialog.get(), gui);
  EXPECT_TRUE(dialog->OnButtonClicked(stranger.get(), true));
  EXPECT_TRUE(dialog->OnButtonClicked(stranger.get(), false));
  EXPECT_TRUE(dialog->OnButtonClicked(nullptr, false));
  // Three calls give two results: the one with true is a press and raises nothing, while the two
  // releases, from a stranger and from null, each fall back to 1, cancel.
  EXPECT_EQ(results.values, (std::vector<int>{1, 1}));
}

TEST_F(GUIDialogTest, ButtonsReadCancelOtherOkAgainstTheRightEdge) {
  GUIDialogAlert *dialog = PresentAlert();
  const GUIView *bar = dialog->buttonsView;
  // A copy of the children in their order, which is also their order from left to right. The size
  // is asserted before the row is indexed.
  const std::vector<GUIView *> row(bar->children.begin(), bar->children.end());
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0]->name, "cancel");
  EXPECT_EQ(row[1]->name, "other");
  EXPECT_EQ(row[2]->name, "ok");
  for (const GUIView *b : row)
    EXPECT_EQ(glm::vec2(b->frame.z, b->frame.w), glm::vec2(65, 25)) << b->name;
  // Buttons 65 wide with gaps of 10 start 75 apart, and the last ends 20 before the bar's right
  // edge. In a bar 400 wide that puts cancel at 165, other at 240 and OK at 315.
  EXPECT_FLOAT_EQ(row[1]->frame.x, row[0]->frame.x + 65 + 10);
  EXPECT_FLOAT_EQ(row[2]->frame.x, row[1]->frame.x + 65 + 10);
  EXPECT_FLOAT_EQ(row[2]->frame.x + 65, bar->frame.z - 20);
  EXPECT_EQ(dialog->frame.z, 400);
}

TEST_F(GUIDialogTest, IconShowsExactlyForANonZeroKind) {
  Held<GUIDialog> dialog(new GUIDialog);
  EXPECT_FALSE(dialog->icon->GetFlag(v::GUIViewFlag::Visible));
  // The icon starts hidden, so the sequence shows it, hides it, shows it with another kind and
  // hides it again. Each step has to change the flag.
  for (const int kind : {20, 0, 3, 0}) {
    dialog->SetIcon(kind);
    EXPECT_EQ(dialog->icon->kind, kind);
    EXPECT_EQ(dialog->icon->GetFlag(v::GUIViewFlag::Visible), kind != 0) << kind;
  }
}

TEST_F(GUIDialogTest, ButtonTitlesByIndexAndIndicesOutsideTheThreeIgnored) {
  Held<GUIDialog> dialog(new GUIDialog);
  // Indices follow the result values (0 OK, 1 cancel, 2 other), not the order on screen, where
  // cancel comes first.
  dialog->SetButtonTitle(0, "Save");
  dialog->SetButtonTitle(1, "Keep");
  dialog->SetButtonTitle(2, "Discard");
  dialog->SetButtonTitle(-1, "x");
  dialog->SetButtonTitle(3, "y");
  EXPECT_EQ(dialog->okButton->label->text, "Save");
  EXPECT_EQ(dialog->cancelButton->label->text, "Keep");
  EXPECT_EQ(dialog->otherButton->label->text, "Discard");
  dialog->SetTitle("Save changes?");
  EXPECT_EQ(dialog->titleLabel->text, "Save changes?");
  // No frame is drawn after SetTitle(), so the mark that the new text still has to be measured
  // must be set here.
  EXPECT_TRUE(dialog->titleLabel->metricsDirty);
}

TEST_F(GUIDialogTest, ContentViewReplacesWhatTheContentHeld) {
  Held<GUIDialog> dialog(new GUIDialog);
  auto *first = new GUIView;
  auto *second = new GUIView;
  dialog->SetContentView(first);
  dialog->SetContentView(second);
  EXPECT_EQ(dialog->contentView->children, std::vector<GUIView *>{second});
  // The test still holds its own reference to first, so the view can be read after the dialog has
  // let go of it.
  EXPECT_EQ(first->parent, nullptr);
  first->Release();
  second->Release();
}

TEST_F(GUIDialogTest, AlertHoldsTheWarningSignAndAReadOnlyTransparentMessage) {
  Held<GUIDialogAlert> a(new GUIDialogAlert);
  EXPECT_EQ(a->titleLabel->text, "Warning");
  EXPECT_EQ(a->warningIcon->kind, v::GUIStandardIcon::WARNING);
  EXPECT_EQ(glm::vec2(a->warningIcon->frame.z, a->warningIcon->frame.w), glm::vec2(37, 37));
  EXPECT_FALSE(a->messageView->IsEditable());
  EXPECT_EQ(a->messageView->backgroundColor.a, 0.0f);
  // Both sit in one row inside the content view.
  ASSERT_EQ(a->contentView->children.size(), 1u);
  EXPECT_EQ(a->warningIcon->parent, a->contentView->children[0]);
  EXPECT_EQ(a->messageView->parent, a->contentView->children[0]);
}

} // namespace

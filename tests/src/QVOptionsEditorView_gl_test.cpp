// The Editor preferences page in the application: every key bound to a
// control that writes it, steppers that clamp only what they show, the two
// "Fit"/"Fill" pop-ups in their opposite senses, outside changes shown at
// the next pump without a write back, and an unreadable stored value.
#include "QVOptionsEditorView.h"

#include "QVOptionsTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"
#include "v/v_GUITheme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace P = v::Pref;

// Drives the Editor page against the application's configuration: a test stores a value, opens or
// builds the page, and reads the control found under that key, or alters the control and reads the
// key back. Control fields are set by hand and their event is then notified, because the event's
// handler does the storing. Stores made elsewhere reach an open page only through Pump, and the
// per-key counts in the changes member reveal a page that writes back what it merely shows. Pages
// a test makes with new are released by that test.
class EditorPage : public optionstest::OptionsTest {
protected:
  QVOptionsEditorView *OpenPage() {
    return OpenOn<QVOptionsEditorView>("editor", QVOptionsView::EDITOR);
  }
  // A missing key and a control of another type both give null here. EXPECT is used because ASSERT
  // needs a function returning void, so the failure is recorded but the caller goes on and must
  // check the pointer.
  template <class T> static T *Control(QVOptionsEditorView &page, const std::string &key) {
    auto *control = dynamic_cast<T *>(page.mControls.Find(key));
    EXPECT_NE(control, nullptr) << key;
    return control;
  }
};

TEST_F(EditorPage, EveryCheckBoxAndColourWritesItsOwnKey) {
  QVOptionsEditorView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::string checks[] = {
      P::EditorTextShadow,         P::EditorTextBackground, P::EditorLineHighlight,
      P::EditorLineHighlightPulse, P::EditorLineError,      P::EditorGutter,
      P::EditorGutterLineNumbers,  P::EditorTabbar,         P::EditorMessagepanel,
      P::EditorMessagepanelAuto,   P::EditorWordWrap,       P::EditorCodeHighlight,
      P::EditorCodeComplete};
  for (const std::string &key : checks) {
    auto *box = Control<v::GUICheckbox>(*page, key);
    ASSERT_NE(box, nullptr);
    const bool before = Config().GetBool(key, false);
    EXPECT_EQ(box->isChecked, before) << key;
    box->isChecked = !before;
    box->toggledEvent.Notify(box);
    // The fallback is the old value, so a key that was never written fails here instead of passing
    // by default.
    EXPECT_EQ(Config().GetBool(key, before), !before) << key;
    EXPECT_EQ(changes->Count(key), 1) << key;
  }
  const std::string colours[] = {P::EditorBackgroundColor,     P::EditorTextShadowColor,
                                 P::EditorTextBackgroundColor, P::EditorLineHighlightColor,
                                 P::EditorLineErrorColor,      P::EditorGutterColor};
  for (const std::string &key : colours) {
    auto *swatch = Control<v::GUIColorChooser>(*page, key);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(v::ColorToHex(swatch->backgroundColor), Config().GetString(key, "")) << key;
    // Each channel is scaled by 255 and written as two hex digits: 0.2 gives 51 or 33, 0.4 gives
    // 66, 0.6 gives 99, and the alpha 0.8 gives 204 or CC.
    swatch->backgroundColor = {0.2f, 0.4f, 0.6f, 0.8f};
    swatch->colorChangedEvent.Notify(swatch);
    EXPECT_EQ(Config().GetString(key, ""), "336699CC") << key;
  }
  // Stored elsewhere, shown in the swatch.
  Config().SetString(P::EditorGutterColor, "FF000080");
  Pump();
  EXPECT_EQ(
      v::ColorToHex(Control<v::GUIColorChooser>(*page, P::EditorGutterColor)->backgroundColor),
      "FF000080");
}

TEST_F(EditorPage, StepperValuesOutsideTheirRangeShowClampedAndStepFromWhatIsShown) {
  // Shown is the stored value clamped to the stepper's range, and afterUp is one step from there.
  // A stored 3 shows as 8 and steps to 9, not to 4; a stored 100 shows as 66 and stays there.
  const struct {
    const std::string &key;
    std::string stored;
    int shown, afterUp;
  } cases[] = {
      {P::EditorFontSize, "100", 66, 66},
      {P::EditorFontSize, "3", 8, 9},
      {P::EditorTabSize, "0", 1, 2},
      {P::EditorPaddingTop, "20000", 10000, 10000},
      {P::EditorPaddingRight, "-4", 0, 1},
      // An empty stored value reads as the page default, 0, then clamped.
      {P::EditorFontSize, "", 8, 9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key + " = " + c.stored);
    Config().SetString(c.key, c.stored);
    // Counted after the test's own store, so a difference later can come only from building the
    // page.
    const int before = changes->Count(c.key);
    auto *page = new QVOptionsEditorView;
    auto *stepper = Control<v::GUIStepper<int>>(*page, c.key);
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->mValue, c.shown);
    // The fallback tells a removed key from the empty string that the last case stores.
    EXPECT_EQ(Config().GetString(c.key, "absent"), c.stored) << "not written back";
    EXPECT_EQ(changes->Count(c.key), before);
    bool released = false;
    stepper->OnButton(stepper->mButtonUp, released);
    // A step at the limit still stores: the shown 66 does not move, yet the key goes from 100 to
    // 66.
    EXPECT_EQ(Config().GetInt(c.key, -1), c.afterUp);
    page->Release();
  }
}

TEST_F(EditorPage, AnOutsideChangeShowsAfterThePumpAndIsNotWrittenBack) {
  Config().SetInt(P::EditorTabSize, 3);
  QVOptionsEditorView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  auto *stepper = Control<v::GUIStepper<int>>(*page, P::EditorTabSize);
  ASSERT_NE(stepper, nullptr);
  Config().SetInt(P::EditorTabSize, 8);
  EXPECT_EQ(stepper->mValue, 3);
  Pump();
  EXPECT_EQ(stepper->mValue, 8);
  EXPECT_EQ(stepper->mTextField->GetText(), "8");
  // A second delivery, so that a store set off by showing the 8 would also be in the count below.
  Pump();
  EXPECT_EQ(changes->Count(P::EditorTabSize), 2) << "the test's two writes only";
}

TEST_F(EditorPage, TheFitFillPopupsMapTheirFlagsInOppositeSenses) {
  QVOptionsEditorView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  // A stored true means Fill for the text background but Fit for the line highlight, so one
  // mapping shared by both keys would fail half of these cases.
  const struct {
    const std::string &key;
    bool stored;
    const char *shown;
  } cases[] = {
      {P::EditorTextBackgroundType, true, "Fill"},
      {P::EditorTextBackgroundType, false, "Fit"},
      {P::EditorLineHighlightType, true, "Fit"},
      {P::EditorLineHighlightType, false, "Fill"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key + (c.stored ? " true" : " false"));
    auto *popup = Control<v::GUIPopup>(*page, c.key);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->frame.z, 50.0f);
    Config().SetBool(c.key, c.stored);
    Pump();
    EXPECT_EQ(popup->GetSelectedTitle(), c.shown);
    // The other item chosen stores the other value.
    popup->SetSelectedIndex(1 - popup->selectedIndex);
    popup->selectionChangedEvent.Notify(popup);
    EXPECT_EQ(Config().GetBool(c.key, c.stored), !c.stored);
  }
}

TEST_F(EditorPage, ScrollBarChoicesOutOfRangeSelectNothing) {
  // Both keys are stored before the page opens, so this covers the page's first reading of them;
  // no Pump is involved.
  Config().SetInt(P::EditorScrollV, 5);
  Config().SetInt(P::EditorScrollH, 2);
  QVOptionsEditorView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Control<v::GUIPopup>(*page, P::EditorScrollV)->selectedIndex, -1);
  EXPECT_EQ(Control<v::GUIPopup>(*page, P::EditorScrollH)->GetSelectedTitle(), "Never");
}

TEST_F(EditorPage, InJapaneseTheFitFillPopupsAreWider) {
  // Set before the page is built, since the titles and the width, 75 here against 50 in the test
  // above, are expected from a new page without any Pump.
  QVLanguage.store(1);
  auto *page = new QVOptionsEditorView;
  for (const std::string &key : {P::EditorTextBackgroundType, P::EditorLineHighlightType}) {
    auto *popup = Control<v::GUIPopup>(*page, key);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->frame.z, 75.0f) << key;
    popup->SetSelectedIndex(0);
    EXPECT_EQ(popup->GetSelectedTitle(), "フィット") << key;
    popup->SetSelectedIndex(1);
    EXPECT_EQ(popup->GetSelectedTitle(), "フィル") << key;
  }
  page->Release();
}

} // namespace

// The General preferences page in the application: what it shows of the
// stored values (clamped, out of range, unreadable) without writing them,
// its controls' writes, outside changes shown at the next pump, and the
// check-now button and privacy link.
#include "QVOptionsGeneralView.h"

#include "QVAboutView.h"
#include "QVOptionsTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIHyperlink.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GeneralPage : public optionstest::OptionsTest {
protected:
  QVOptionsGeneralView *OpenPage() {
    return OpenOn<QVOptionsGeneralView>("general", QVOptionsView::GENERAL);
  }
};

TEST_F(GeneralPage, AScaleOutsideItsRangeShowsClampedAndStaysStored) {
  const struct {
    std::string stored;
    const char *shown;
  } cases[] = {{"7.3", "5.00"}, {"0.2", "1.00"}, {"2.5", "2.50"}, {"", "1.00"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    Config().SetString(v::Pref::GeneralUiScale, c.stored);
    auto *page = new QVOptionsGeneralView;
    EXPECT_EQ(page->mScaleStepper->mTextField->GetText(), c.shown);
    EXPECT_EQ(Config().GetString(v::Pref::GeneralUiScale, "absent"), c.stored);
    page->Release();
  }
  EXPECT_EQ(changes->Count(v::Pref::GeneralUiScale), 4) << "only the test's own writes";
}

TEST_F(GeneralPage, ALanguageOutOfRangeSelectsNothing) {
  Config().SetInt(v::Pref::GeneralLang, 2);
  QVOptionsGeneralView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mLanguagePopup->selectedIndex, -1);
  Config().SetInt(v::Pref::GeneralLang, 1);
  Pump();
  EXPECT_EQ(page->mLanguagePopup->GetSelectedTitle(), "日本語");
}

TEST_F(GeneralPage, ControlsStoreAtOnceAndOutsideChangesShowAtTheNextPump) {
  Config().SetBool(v::Pref::GeneralUpdate, true);
  Config().SetBool(v::Pref::GeneralDebug, false);
  QVOptionsGeneralView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->mUpdateCheckbox->isChecked);

  // A click on a check box stores at once.
  Click(page->mDebugCheckbox);
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralDebug, false));
  Click(page->mUpdateCheckbox);
  EXPECT_FALSE(Config().GetBool(v::Pref::GeneralUpdate, true));
  // The channel as the pop-up's menu reports a choice.
  page->mChannelPopup->SetSelectedIndex(1);
  page->mChannelPopup->selectionChangedEvent.Notify(page->mChannelPopup);
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUpdateBeta, false));
  page->mScaleStepper->SetValue(3.5);
  page->mScaleStepper->mValueChangedEvent.Notify(page->mScaleStepper);
  EXPECT_EQ(Config().GetDouble(v::Pref::GeneralUiScale, 0.0), 3.5);
  Pump();

  // Another writer: shown only once the notifications are delivered.
  Config().SetBool(v::Pref::GeneralUpdateBeta, false);
  Config().SetInt(v::Pref::GeneralDisplayMode, 2);
  Config().SetBool(v::Pref::GeneralDebug, false);
  EXPECT_EQ(page->mChannelPopup->GetSelectedTitle(), "Beta");
  Pump();
  EXPECT_EQ(page->mChannelPopup->GetSelectedTitle(), "Stable");
  EXPECT_EQ(page->mLayoutPopup->selectedIndex, 2);
  EXPECT_FALSE(page->mDebugCheckbox->isChecked);
  EXPECT_EQ(changes->Count(v::Pref::GeneralUpdateBeta), 2) << "shown, not written back";
  EXPECT_EQ(changes->Count(v::Pref::GeneralDisplayMode), 1);
}

// This build sends no usage statistics: the box is greyed and unticked
// whatever "general.usage" holds, a note under it says why, and a click
// changes nothing; the key keeps its stored value.
TEST_F(GeneralPage, TheUsageBoxIsGreyedUntickedAndSaysNothingIsSent) {
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    Config().SetBool(v::Pref::GeneralUsage, stored);
    Pump();
    QVOptionsGeneralView *page = OpenPage();
    ASSERT_NE(page, nullptr);
    v::GUICheckbox *box = page->mUsageCheckbox;
    EXPECT_FALSE(box->isChecked);
    EXPECT_FALSE(box->GetFlag(v::GUIViewFlag::Enabled));
    EXPECT_EQ(page->mUsageNote->text, QVText(kNoUsageStatisticsSent));
    EXPECT_TRUE(page->mUsageNote->GetFlag(v::GUIViewFlag::Visible));
    const int before = changes->Count(v::Pref::GeneralUsage);
    Click(box);
    Pump();
    EXPECT_FALSE(box->isChecked);
    EXPECT_EQ(changes->Count(v::Pref::GeneralUsage), before);
    EXPECT_EQ(Config().GetBool(v::Pref::GeneralUsage, !stored), stored);
  }
}

TEST_F(GeneralPage, CheckNowChecksOnceOnAReleaseInsideAndNotWhenDraggedOff) {
  QVOptionsGeneralView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  const glm::vec2 button = Centre(page->mCheckNowButton);

  display->Press(button.x, button.y);
  Pump();
  EXPECT_EQ(interactiveChecks, 0) << "a press alone checks nothing";
  display->Release(button.x, button.y);
  Pump();
  EXPECT_EQ(interactiveChecks, 1);

  display->Press(button.x, button.y);
  display->Drag(button.x + 200.0f, button.y + 100.0f);
  display->Release(button.x + 200.0f, button.y + 100.0f);
  Pump();
  EXPECT_EQ(interactiveChecks, 1) << "released off the button";
}

TEST_F(GeneralPage, TheLinksShowThePrivacyPolicyAndPointAtTheLogFolder) {
  QVOptionsGeneralView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mLogsLink->url, app->GetLogPath());
  EXPECT_TRUE(page->mPrivacyLink->url.empty()) << "opens nothing outside the program";

  Click(page->mPrivacyLink);
  ASSERT_NE(app->mAboutView, nullptr);
  EXPECT_EQ(gui->GetModalView(), app->mAboutView);
  EXPECT_EQ(app->mAboutView->tabPanel->selectedIndex, QVAboutView::PRIVACY);
}

} // namespace

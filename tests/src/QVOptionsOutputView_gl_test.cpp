// The Output preferences page in the application: the image switches
// follow the sharing switch only when its change comes back from the store,
// the filter pop-ups store and match item titles exactly, and index pop-ups
// out of range select nothing.
#include "QVOptionsOutputView.h"

#include "QVOptionsTestSupport.h"

#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITheme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace P = v::Pref;

// Follows values between the configuration and the Output page's controls in both directions. A
// control's change is stored at once, but what depends on it, such as the greying of the image
// switches, is updated only when Pump delivers the change, the same path a store from elsewhere
// takes. Tests therefore check the key first, pump, and then check the controls. Keys stored
// before OpenPage are read as the page is built and need no Pump.
class OutputPage : public optionstest::OptionsTest {
protected:
  QVOptionsOutputView *OpenPage() {
    return OpenOn<QVOptionsOutputView>("output", QVOptionsView::OUTPUT);
  }
  static std::vector<bool> States(const QVOptionsOutputView &page) {
    std::vector<bool> states;
    for (const v::GUICheckbox *box : page.mImageCheckboxes)
      states.push_back(box->isChecked);
    return states;
  }
  // A switch counts as enabled only when both the box and its check mark carry the flag, as the
  // mark is a view with a flag of its own.
  static std::vector<bool> Enabled(const QVOptionsOutputView &page) {
    std::vector<bool> enabled;
    for (const v::GUICheckbox *box : page.mImageCheckboxes)
      enabled.push_back(box->GetFlag(v::GUIViewFlag::Enabled) &&
                        box->checkMark->GetFlag(v::GUIViewFlag::Enabled));
    return enabled;
  }
};

TEST_F(OutputPage, TheImageSwitchesFollowTheSharingSwitchAfterThePump) {
  // The ticks are stored as a mix while sharing is off, which shows that greyed switches still
  // display their own keys and not the sharing key.
  Config().SetBool(P::OutputSharingServer, false);
  Config().SetBool(P::OutputSharingServerOutput, true);
  Config().SetBool(P::OutputSharingServerEditor, false);
  Config().SetBool(P::OutputSharingServerCombined, true);
  QVOptionsOutputView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(States(*page), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Enabled(*page), (std::vector<bool>{false, false, false}));

  Click(page->mSharingCheckbox);
  EXPECT_TRUE(Config().GetBool(P::OutputSharingServer, false));
  EXPECT_EQ(Enabled(*page), (std::vector<bool>{false, false, false})) << "not inside the click";
  Pump();
  EXPECT_EQ(Enabled(*page), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(States(*page), (std::vector<bool>{true, false, true}));

  // Enabled, an image switch toggled is stored.
  v::GUICheckbox *editor = page->mImageCheckboxes[1];
  // The tick is set by hand before the notification, because the handler stores the state it finds
  // in the box.
  editor->isChecked = true;
  editor->toggledEvent.Notify(editor);
  EXPECT_TRUE(Config().GetBool(P::OutputSharingServerEditor, false));

  Config().SetBool(P::OutputSharingServer, false);
  Pump();
  EXPECT_FALSE(page->mSharingCheckbox->isChecked);
  EXPECT_EQ(Enabled(*page), (std::vector<bool>{false, false, false}));
  // Switching sharing off greys the boxes without clearing them: the editor's tick, set a moment
  // ago, is still there.
  EXPECT_EQ(States(*page), (std::vector<bool>{true, true, true}));
}

TEST_F(OutputPage, TheFilterPopupsStoreAndMatchItemTitlesExactly) {
  Config().SetString(P::OutputFilterMin, "linear");
  Config().SetString(P::OutputFilterMag, "NEAREST");
  QVOptionsOutputView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  auto *min = dynamic_cast<v::GUIPopup *>(page->mControls.Find(P::OutputFilterMin));
  auto *mag = dynamic_cast<v::GUIPopup *>(page->mControls.Find(P::OutputFilterMag));
  ASSERT_NE(min, nullptr);
  ASSERT_NE(mag, nullptr);
  // With no earlier choice to fall back on, an unmatched title leaves the new pop-up at -1. The
  // magnification pop-up below meets the same text while it shows NEAREST, and keeps that.
  EXPECT_EQ(min->selectedIndex, -1) << "lower case matches no item";
  EXPECT_EQ(mag->GetSelectedTitle(), "NEAREST");

  Config().SetString(P::OutputFilterMag, "linear");
  Pump();
  EXPECT_EQ(mag->GetSelectedTitle(), "NEAREST") << "no match keeps the choice";

  min->SetSelectedIndex(0);
  min->selectionChangedEvent.Notify(min);
  EXPECT_EQ(Config().GetString(P::OutputFilterMin, ""), "NEAREST");
  // The key still holds the unmatched lower-case text at this point; choosing the item replaces it
  // with the exact title.
  mag->SetSelectedIndex(1);
  mag->selectionChangedEvent.Notify(mag);
  EXPECT_EQ(Config().GetString(P::OutputFilterMag, ""), "LINEAR");
}

TEST_F(OutputPage, IndexPopupsShowTheirChoiceAndNothingOutOfRange) {
  QVOptionsOutputView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  // An empty title stands for no selection. The cases share one page and their order matters: type
  // 3 selects Combined and 4 must then clear it, just as -1 clears FXAA. An index out of range
  // thus drops the earlier choice, where an unmatched filter title keeps it.
  const struct {
    const std::string &key;
    int stored;
    const char *shown;
  } cases[] = {
      {P::OutputExtType, 3, "Combined"}, {P::OutputExtType, 4, ""}, {P::OutputScaling, 3, "Center"},
      {P::OutputExtScaling, 1, "Fill"},  {P::OutputAa, 1, "FXAA"},  {P::OutputAa, -1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key + " = " + std::to_string(c.stored));
    auto *popup = dynamic_cast<v::GUIPopup *>(page->mControls.Find(c.key));
    ASSERT_NE(popup, nullptr);
    Config().SetInt(c.key, c.stored);
    Pump();
    EXPECT_EQ(popup->GetSelectedTitle(), c.shown);
  }
  // A colour chosen is stored as hex; the store's is shown.
  auto *background = dynamic_cast<v::GUIColorChooser *>(page->mControls.Find(P::OutputBackground));
  ASSERT_NE(background, nullptr);
  // Full red and full alpha become FF and the two zero channels 00, in the order red, green, blue,
  // alpha.
  background->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
  background->colorChangedEvent.Notify(background);
  EXPECT_EQ(Config().GetString(P::OutputBackground, ""), "FF0000FF");
  Config().SetString(P::OutputExtBackground, "00FF00FF");
  Pump();
  EXPECT_EQ(v::ColorToHex(page->mControls.Find(P::OutputExtBackground)->backgroundColor),
            "00FF00FF");
}

} // namespace

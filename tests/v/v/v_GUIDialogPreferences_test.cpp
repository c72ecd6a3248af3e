// The preferences dialog: one "Done" button, pages wrapped in scroll panels
// inside the tab panel, found by index and by view name.

#include "v/v_GUIButton.h"
#include "v/v_GUIDialogPreferences.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUITabPanel.h"

#include "v_GUIDialogTestSupport.h"
#include "v_GUIWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dialogtest::ResultRecorder;
using v::GUIDialogPreferences;
using v::GUIView;
using widgettest::Held;
namespace Flag = v::GUIViewFlag;

// Fixture for a dialog that already has its three pages when a test starts. Nothing is presented
// yet, so a test that reads frames has to call Present() and Draw() itself first.
class GUIDialogPreferencesTest : public dialogtest::DialogTest {
protected:
  // Pages "general", "audio" and "video", each held by the dialog only.
  void SetUp() override {
    DialogTest::SetUp();
    prefs.reset(new GUIDialogPreferences);
    for (const char *name : {"general", "audio", "video"}) {
      auto *page = new GUIView({0, 0, 300, 600}, {0, 0, 0, 0});
      page->name = name;
      prefs->AddPage(name, page);
      pages.push_back(page);
      // Gives back the reference that came with new. From here the page lives through the dialog,
      // so the raw pointers in pages are good only while prefs is held.
      page->Release();
    }
  }
  Held<GUIDialogPreferences> prefs;
  // Borrowed pointers in the order the pages were added, so pages[i] is expected behind tab i and
  // GetPage(i).
  std::vector<GUIView *> pages;
};

TEST_F(GUIDialogPreferencesTest, OnlyDoneShowsAndItRaisesOk) {
  EXPECT_FALSE(prefs->cancelButton->GetFlag(Flag::Visible));
  EXPECT_FALSE(prefs->otherButton->GetFlag(Flag::Visible));
  EXPECT_TRUE(prefs->okButton->GetFlag(Flag::Visible));
  EXPECT_EQ(prefs->okButton->label->text, "Done");
  EXPECT_EQ(prefs->titleLabel->text, "Preferences");

  // Declared after the dialog is set up and destroyed at the end of the test body, so its handler
  // is removed while prefs still exists.
  ResultRecorder results(prefs.get(), gui);
  prefs->Present();
  Draw();
  EXPECT_EQ(glm::vec2(prefs->frame.z, prefs->frame.w), glm::vec2(550, 500));
  Click(prefs->okButton);
  // The expected list has a single 0, the OK value, so a second result from the same click would
  // fail here too.
  EXPECT_EQ(results.values, std::vector<int>{0});
  EXPECT_EQ(gui->GetModalView(), nullptr);
}

TEST_F(GUIDialogPreferencesTest, ContentStartsRightUnderTheHeader) {
  prefs->Present();
  Draw();
  // The negative top margin pulls the content up, and the next check shows the effect: its top
  // equals the header's top plus the header's height (frame.w).
  EXPECT_EQ(prefs->contentView->margins.top, -20.0f);
  EXPECT_FLOAT_EQ(prefs->contentView->frame.y,
                  prefs->headerView->frame.y + prefs->headerView->frame.w);
  EXPECT_EQ(prefs->tabPanel->name, "tabPanel");
  EXPECT_EQ(prefs->tabPanel->tabPosition, v::GUITabPosition::LEFT);
  gui->DismissModal(nullptr);
}

TEST_F(GUIDialogPreferencesTest, PagesAreWrappedInScrollPanels) {
  ASSERT_EQ(prefs->tabPanel->GetTabCount(), 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The cast gives null for a tab view of another type, so the assertion stops the test before
    // scroll is read.
    auto *scroll = dynamic_cast<v::GUIScrollPanel *>(prefs->tabPanel->GetTabView(i));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->name, "scrollView");
    EXPECT_EQ(scroll->contentView, pages[i]);
    EXPECT_EQ(prefs->GetPage(static_cast<int>(i)), pages[i]);
  }
}

TEST_F(GUIDialogPreferencesTest, PageIndicesOutOfRangeAnswerNone) {
  // With three pages the valid indices are 0 to 2, so 3 is the first one past the end and -1 the
  // first one before the start.
  for (const int index : {-1, 3, 100})
    EXPECT_EQ(prefs->GetPage(index), nullptr) << index;
  Held<GUIDialogPreferences> empty(new GUIDialogPreferences);
  EXPECT_EQ(empty->GetPage(0), nullptr);
}

TEST_F(GUIDialogPreferencesTest, SelectPageByViewName) {
  prefs->tabPanel->SelectTab(0);
  struct Case {
    const char *name;
    int selected;
  };
  // An empty or unknown name keeps the selection where it was.
  for (const Case c :
       {Case{"video", 2}, Case{"", 2}, Case{"nothing", 2}, Case{"audio", 1}, Case{"general", 0}}) {
    // The cases share one dialog and depend on their order: "video" moves the selection from 0 to
    // 2, the empty and the unknown name must leave that 2 in place, then "audio" gives 1 and
    // "general" 0.
    prefs->SelectPage(c.name);
    EXPECT_EQ(prefs->tabPanel->selectedIndex, c.selected) << c.name;
  }
}

} // namespace

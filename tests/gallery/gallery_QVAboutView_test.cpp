// The About box drawn for real as the modal view: the selected tab's title
// and the first page's lines read as text.

#include "gallery_Support.h"

#include "QVAboutView.h"

#include "v/v_GUITabBar.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, AboutBoxTabAndFirstPageRead) {
  auto *about = new QVAboutView();
  about->SetSize({460, 300});
  about->Present();
  Frame("about_settle");
  Frame("about_settle_2");
  const qvtest::ViewSnapshot shot = Frame("about");
  ASSERT_TRUE(shot.IsValid());

  // The first page is the one selected: its tab reads "Credits" (e, d).
  ASSERT_EQ(about->tabPanel->selectedIndex, 0);
  const glm::vec4 tab = gallery::RootRect(*about->tabPanel->tabBar->GetTabButton(0));
  const glm::vec4 tabFill = shot.At(tab.x + 3, tab.y + tab.w / 2);
  EXPECT_TRUE(gallery::LegibleText(shot, {tab.x + 2, tab.y + 2, tab.z - 4, tab.w - 4}, tabFill,
                                   2, 5));

  // Its first lines read on the page's own fill: "Designed and built by
  // the ..." has counters in e, g, d, a, b, o and more.
  v::GUITextArea *page = about->pages[QVAboutView::CREDITS];
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsVisibleInTree());
  const glm::vec4 text = gallery::RootRect(*page);
  const glm::vec4 pageFill = shot.At(text.x + 2, text.y + 2);
  const glm::vec4 firstLines{text.x + 4, text.y + 4, text.z - 30, 46};
  // Three lines over one another: the gaps between words show as runs.
  EXPECT_TRUE(gallery::LegibleText(shot, firstLines, pageFill, 10, 5));
  GUI().DismissModal(nullptr);
  about->Release();
}

} // namespace

// A menu bar drawn for real: its titles stand apart from left to right and
// read as text on the bar's fill; a press on a title opens its menu below it.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIMenubar.h"

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, MenubarTitlesReadAndAPressOpensTheMenuBelow) {
  auto *bar = new v::GUIMenubar();
  for (const char *title : {"File", "Edit", "Help"}) {
    auto *menu = new v::GUIMenu();
    menu->AddItem(std::string("About ") + title, "", "about");
    bar->AddMenu(title, menu);
    menu->Release();
  }
  Place(bar, {0, 0, kWidth, 24});
  Frame("menubar_settle");
  const qvtest::ViewSnapshot shot = Frame("menubar");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 fill = shot.At(kWidth - 5.0f, 12.0f);
  EXPECT_TRUE(shot.Probe(kWidth - 5.0f, 12.0f, gallery::Over(gallery::kBlack, bar->backgroundColor),
                         0.03f));
  ASSERT_EQ(bar->GetMenuCount(), 3u);
  float previousRight = 0.0f;
  // "File" has the counter of e, "Edit" that of d, "Help" those of e and p.
  const int counters[] = {1, 1, 2};
  for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
    const glm::vec4 title = gallery::RootRect(*bar->GetTitle(i));
    SCOPED_TRACE(bar->GetTitle(i)->text);
    EXPECT_GE(title.x, previousRight);
    previousRight = title.x + title.z;
    EXPECT_TRUE(gallery::LegibleText(shot, title, fill, counters[i], 3));
  }
  // The whole bar: three words, each a group of glyph runs, with dark gaps.
  EXPECT_GE(gallery::Ink(shot, {0, 0, kWidth, 24}, fill).ColumnRuns(), 9);

  const glm::vec4 edit = gallery::RootRect(*bar->GetTitle(1));
  bar->OnPointerDown(0, 0, edit.x + edit.z / 2, edit.y + edit.w / 2);
  Frame("menubar_open_settle");
  const qvtest::ViewSnapshot open = Frame("menubar_open");
  ASSERT_TRUE(open.IsValid());
  v::GUIMenu *menu = bar->GetMenu(1);
  ASSERT_NE(menu->parent, nullptr);
  const glm::vec4 shown = gallery::RootRect(*menu);
  EXPECT_FLOAT_EQ(shown.x, edit.x);
  EXPECT_GE(shown.y, 23.0f);
  const glm::vec4 menuFill = open.At(shown.x + shown.z - 4, shown.y + shown.w - 4);
  // "About Edit": A, b, o, d.
  EXPECT_TRUE(gallery::LegibleText(open, gallery::RootRect(*menu->items[0].titleLabel),
                                   menuFill, 4, 6));
  GUI().ClosePopups();
}

} // namespace

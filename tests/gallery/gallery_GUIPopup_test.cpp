// A pop-up button drawn for real: the selected choice's title reads as
// text and the arrow beside it points down (its top row the widest);
// opened, its menu lists the choices below the button.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStandardIcon.h"

#include <vector>

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, PopupButtonShowsItsChoiceAndOpensItsMenuBelow) {
  auto *popup = new v::GUIPopup();
  popup->AddItem("Square", "square");
  popup->AddItem("Round", "round");
  popup->SetSelectedIndex(1);
  Place(popup, {20, 20, 240, 50});
  Frame("popup_settle");
  const qvtest::ViewSnapshot shot = Frame("popup");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 button = gallery::RootRect(*popup);
  const glm::vec4 fill = shot.At(button.x + button.z - 3, button.y + button.w / 2);
  // "Round": the counters of R, o and d.
  EXPECT_EQ(popup->titleLabel->text, "Round");
  EXPECT_TRUE(gallery::LegibleText(shot, gallery::RootRect(*popup->titleLabel), fill, 3, 4));
  // The arrow points down: its first row of ink is wider than its last.
  const glm::vec4 a = gallery::RootRect(*popup->arrowIcon);
  const gallery::Ink arrow(shot, {a.x - 1, a.y - 1, a.z + 2, a.w + 2}, fill);
  std::vector<int> widths;
  for (int row = 0; row < static_cast<int>(a.w + 2); ++row)
    if (const glm::ivec2 e = arrow.RowExtent(row); e.x >= 0)
      widths.push_back(e.y - e.x + 1);
  ASSERT_GE(widths.size(), 2u);
  EXPECT_GT(widths.front(), widths.back());

  // A press opens the menu under the button, its rows reading the choices.
  const glm::vec2 centre{button.x + button.z / 2, button.y + button.w / 2};
  popup->OnPointerDown(0, 0, centre.x, centre.y);
  Frame("popup_open_settle");
  const qvtest::ViewSnapshot open = Frame("popup_open");
  ASSERT_TRUE(open.IsValid());
  ASSERT_NE(popup->menu->parent, nullptr) << "the menu is shown";
  const glm::vec4 menu = gallery::RootRect(*popup->menu);
  EXPECT_GE(menu.y, button.y + button.w - 1.0f);
  const glm::vec4 menuFill = open.At(menu.x + menu.z - 4, menu.y + menu.w - 4);
  // "Square": the counters of a, q, e (and S is open).
  EXPECT_TRUE(gallery::LegibleText(
      open, gallery::RootRect(*popup->menu->items[0].titleLabel), menuFill, 3, 5));
  GUI().ClosePopups();
}

} // namespace

// An open menu drawn for real: a checked item with its shortcut, a
// separator, the highlighted row and an item with a submenu arrow.

#include "gallery_Support.h"

#include "v/v_GUIMenu.h"

#include <algorithm>

namespace {

using gallery::GalleryTest;
using gallery::Over;

// The brightest red channel in a rectangle of the snapshot.
float Brightest(const qvtest::ViewSnapshot &shot, const glm::vec4 &r) {
  float best = 0.0f;
  for (float y = r.y; y < r.y + r.w; y += 1.0f)
    for (float x = r.x; x < r.x + r.z; x += 1.0f)
      best = std::max(best, shot.At(x, y).r);
  return best;
}

TEST_F(GalleryTest, OpenMenuShowsCheckShortcutSeparatorArrowAndTheHighlightedRow) {
  auto *sub = new v::GUIMenu();
  sub->AddItem("Inner", "", "inner");
  auto *menu = new v::GUIMenu();
  menu->AddItem("Checked", "Ctrl+K", "checked"); // rows from y 40: 40..65
  menu->SetItemChecked(0, true, v::GUIStandardIcon::CHECK);
  menu->AddSeparator("sep");                     // 65..66
  menu->AddItem("Plain", "", "plain");           // 66..91
  menu->AddSubmenuItem("More", sub, "more");     // 91..116
  sub->Release();
  GUI().ShowPopup(menu, nullptr, {40, 40, 0, 0}, v::GUI::kPlaceBelow, false);
  menu->Release();
  menu->SetHighlightedItem(2);
  Frame("menu_settle"); // the first frame measures texts and settles widths

  const qvtest::ViewSnapshot shot = Frame("menu_open");
  ASSERT_TRUE(shot.IsValid());
  ASSERT_EQ(menu->frame, glm::vec4(40, 40, 150, 76));

  // The menu's own fill and its faint shade: white at alpha 0.05 at the
  // menu's top, interpolated to transparent black at its bottom.
  const glm::vec4 panel = Over(gallery::kBlack, menu->backgroundColor);
  auto shaded = [&](const glm::vec4 &under, float y) {
    const float f = 1.0f - (y + 0.5f - 40.0f) / 76.0f;
    return Over(under, {f, f, f, 0.05f * f});
  };

  // The highlighted row in the highlight colour, beside its short title; the
  // plain rows keep the menu's fill.
  EXPECT_TRUE(shot.Probe(160, 78, shaded(Over(panel, menu->highlightBackgroundColor), 78)));
  EXPECT_TRUE(shot.Probe(160, 103, shaded(panel, 103)));
  EXPECT_TRUE(shot.Probe(120, 53, shaded(panel, 53)));
  // The separator line between the first and the third row.
  EXPECT_TRUE(shot.Probe(120, 65, shaded(Over(panel, menu->separatorColor), 65), 4.0f / 255));
  // Outside the menu: the black root.
  EXPECT_TRUE(shot.Probe(30, 78, gallery::kBlack));
  EXPECT_TRUE(shot.Probe(200, 78, gallery::kBlack));

  // Something bright where the check mark (x 47..52, y 50..55), the
  // shortcut text (right end of the first row) and the arrow (x 179..183,
  // y 101..106) are drawn; nothing as bright in the empty dot of row 3.
  const float base = shaded(panel, 40).r + 0.1f;
  EXPECT_GT(Brightest(shot, {46, 49, 8, 8}), base);
  EXPECT_GT(Brightest(shot, {150, 45, 38, 16}), base);
  EXPECT_GT(Brightest(shot, {178, 100, 7, 8}), base);
  EXPECT_LT(Brightest(shot, {46, 99, 8, 8}), base);
}

} // namespace

// An open menu drawn for real: a checked item with its shortcut, a
// separator, the highlighted row and an item with a submenu arrow.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_Graphics2D.h"

#include <algorithm>
#include <cmath>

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

  // The titles read as text: "Checked" (e, d, e), "Plain" on the highlight
  // (P, a), "More" (o, e).
  const struct {
    std::size_t item;
    int holes, runs;
  } titles[] = {{0, 3, 5}, {2, 2, 4}, {3, 2, 3}};
  for (const auto &t : titles) {
    const glm::vec4 title = gallery::RootRect(*menu->items[t.item].titleLabel);
    const glm::vec4 fill = shot.At(title.x + title.z - 3, title.y + title.w / 2);
    EXPECT_TRUE(gallery::LegibleText(shot, title, fill, t.holes, t.runs)) << t.item;
  }
}

// A disabled menu (a submenu whose choices need what is not there) still
// covers what lies under it: its own fill stays as opaque as an enabled
// one's over a white view, only its titles dim.
TEST_F(GalleryTest, ADisabledMenuStillCoversTheViewsUnderIt) {
  auto *white = Place(new v::GUIView, {20, 20, 200, 120});
  white->backgroundColor = {1, 1, 1, 1};
  auto *menu = new v::GUIMenu();
  menu->AddItem("Model", "", "model");   // rows from y 40: 40..65
  menu->AddItem("Normal", "", "normal"); // 65..90
  menu->SetEnabledRecursive(false);
  GUI().ShowPopup(menu, nullptr, {40, 40, 0, 0}, v::GUI::kPlaceBelow, false);
  menu->Release();
  Frame("menu_disabled_settle");
  const qvtest::ViewSnapshot shot = Frame("menu_disabled");
  ASSERT_TRUE(shot.IsValid());
  ASSERT_EQ(menu->frame, glm::vec4(40, 40, 150, 50));

  // Right of the short titles: the menu's fill (and its faint shade) over
  // white, far darker than white through a half-transparent fill.
  const glm::vec4 panel = Over(white->backgroundColor, menu->backgroundColor);
  for (const float y : {52.0f, 77.0f}) {
    const glm::vec4 at = shot.At(160, y);
    EXPECT_NEAR(at.r, panel.r, 0.06f) << y;
    EXPECT_LT(at.r, 0.3f) << y << ": the white view shows through";
  }
  EXPECT_TRUE(shot.Probe(200, 130, white->backgroundColor)) << "beside the menu";
  // The titles are drawn dimmer than an enabled menu's but still read.
  const glm::vec4 title = gallery::RootRect(*menu->items[0].titleLabel);
  EXPECT_TRUE(gallery::LegibleText(shot, title, shot.At(title.x + title.z - 3, title.y + title.w / 2),
                                   2, 4));
}

// A menu of titles from data widens to its longest title (a sample link
// with its arrow, a long group name with its submenu arrow) and the arrow
// column; a menu of short titles keeps its least width.
TEST_F(GalleryTest, MenuOfDataTitlesWidensToTheLongestAndShortOnesKeepTheirWidth) {
  auto *inner = new v::GUIMenu();
  inner->AddItem("x", "", "x");
  auto *wide = new v::GUIMenu();
  wide->SetWidth(175.0f);
  wide->FitWidthToItems(175.0f);
  wide->AddItem("Signed Distance Functions \xE2\x86\x97", "", "link"); // rows from y 30
  wide->AddSubmenuItem("Raymarching Primitives", inner, "");
  inner->Release();
  GUI().ShowPopup(wide, nullptr, {10, 10, 0, 20}, v::GUI::kPlaceBelow, false);
  wide->Release();
  Frame("menu_fit_settle");
  const qvtest::ViewSnapshot shot = Frame("menu_fit_wide");
  ASSERT_TRUE(shot.IsValid());

  v::Graphics2D &g = *GUI().GetGraphics();
  const v::GUILabel &title = *wide->items[0].titleLabel;
  const float text = g.MeasureText(title.textSize, title.text, title.font);
  // The check column (7 + 5 + 5), the label's padding (2 + 2), the text and
  // the empty shortcut (5); a row without a submenu shows no arrow column.
  EXPECT_FLOAT_EQ(wide->frame.z, std::ceil(17.0f + 4.0f + text + 5.0f));
  EXPECT_GT(wide->frame.z, 175.0f);
  // The last glyphs of the title are drawn: something bright in the last 8
  // units before the text's end, on the row's text band.
  const float end = wide->frame.x + 17.0f + 2.0f + text;
  const float rowTop = wide->frame.y;
  const float base = Over(gallery::kBlack, wide->backgroundColor).r + 0.15f;
  EXPECT_GT(Brightest(shot, {end - 8.0f, rowTop + 6.0f, 8.0f, 13.0f}), base);
  // The submenu arrow of the second row sits inside the widened menu.
  const float arrowX = wide->frame.x + wide->frame.z - 7.0f - 4.0f;
  EXPECT_GT(Brightest(shot, {arrowX - 1.0f, rowTop + 25.0f + 8.0f, 6.0f, 9.0f}), base);
  EXPECT_TRUE(shot.Probe(wide->frame.x + wide->frame.z + 2.0f, rowTop + 12.0f, gallery::kBlack));
  // And it reads as text: the counters of g, e, d, D, a, e, o at least.
  EXPECT_TRUE(gallery::LegibleText(shot, gallery::RootRect(title),
                                   shot.At(wide->frame.x + 10.0f, rowTop + 12.0f), 6, 15));
  GUI().ClosePopups();

  auto *narrow = new v::GUIMenu();
  narrow->SetWidth(175.0f);
  narrow->FitWidthToItems(175.0f);
  narrow->AddItem("Noise", "", "noise");
  GUI().ShowPopup(narrow, nullptr, {10, 10, 0, 20}, v::GUI::kPlaceBelow, false);
  narrow->Release();
  Frame("menu_fit_narrow");
  EXPECT_EQ(narrow->frame.z, 175.0f);
}

} // namespace

// Labels and hyperlinks in a GUI root: clipped text stays inside its
// rectangle, auto-width follows the measured text after a frame, and a
// hyperlink's hover shows the link cursor and gives the cursor back.

#include "gallery_Support.h"

#include "v/v_GUIHyperlink.h"
#include "v/v_GUILabel.h"
#include "v/v_Graphics2D.h"
#include "v/v_Text.h"

#include <algorithm>

#include <string>

namespace {

using gallery::GalleryTest;
using v::GUILabel;

int CountLit(const qvtest::ViewSnapshot &shot, const glm::vec4 &area) {
  int lit = 0;
  for (float y = area.y + 0.5f; y < area.y + area.w; y += 1.0f)
    for (float x = area.x + 0.5f; x < area.x + area.z; x += 1.0f) {
      const glm::vec4 c = shot.At(x, y);
      lit += c.r > 0.2f || c.g > 0.2f || c.b > 0.2f;
    }
  return lit;
}

GUILabel *WhiteLabel(const std::string &text, bool clip) {
  auto *label = new GUILabel(text, 16, {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  label->foregroundColor = gallery::kWhite;
  label->backgroundColor = {0, 0, 0, 0};
  label->clip = clip;
  return label;
}

TEST_F(GalleryTest, AClippedLabelDrawsNoTextPastItsRectangle) {
  const std::string text = "WWWWWWWWWWWWWWWWWWWW";
  Place(WhiteLabel(text, true), {40, 40, 60, 24});
  // The same text unclipped shows what the clip keeps in.
  Place(WhiteLabel(text, false), {40, 120, 60, 24});
  const qvtest::ViewSnapshot shot = Frame("label_clipped");
  ASSERT_TRUE(shot.IsValid());
  // The text rectangle is the frame less the padding of 2 left and right:
  // x 42 to 98.
  EXPECT_GT(CountLit(shot, {42, 40, 56, 24}), 50);
  EXPECT_EQ(CountLit(shot, {98, 30, 200, 44}), 0);
  EXPECT_EQ(CountLit(shot, {0, 30, 42, 44}), 0);
  EXPECT_GT(CountLit(shot, {98, 120, 200, 24}), 50);
}

// A shortened text is the longest start that fits beside "…": one code
// point more would not.
TEST_F(GalleryTest, ShortenTextKeepsTheLongestStartThatFitsBesideTheEllipsis) {
  v::Graphics2D &g = *GUI().GetGraphics();
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string text = "Launch Control XL \xC3\xA9t\xC3\xA9";
  for (const float width : {10.0f, 40.0f, 80.0f, 120.0f}) {
    const std::string shown = GUILabel::ShortenText(g, 16, v::GUIDefaultFont, text, width);
    ASSERT_GE(shown.size(), ellipsis.size()) << width;
    const std::string start = shown.substr(0, shown.size() - ellipsis.size());
    EXPECT_EQ(shown.substr(start.size()), ellipsis) << width;
    EXPECT_EQ(text.rfind(start, 0), 0u) << "a start of the text: " << shown;
    if (!start.empty()) {
      EXPECT_LE(g.MeasureText(16, shown, v::GUIDefaultFont), width) << shown;
    }
    const std::string longer = v::Utf8Substring(text, 0, v::Utf8Length(start) + 1) + ellipsis;
    EXPECT_GT(g.MeasureText(16, longer, v::GUIDefaultFont), width) << "one more fits: " << longer;
  }
}

// Too wide, an ellipsis label draws its start and three dots inside its
// rectangle (the dots sit low, where a cut letter would reach up); a text
// that fits is drawn whole.
TEST_F(GalleryTest, AnEllipsisLabelEndsInDotsInsideItsRectangle) {
  GUILabel *shortened = Place(WhiteLabel("WWWWWWWWWWWWWWWWWWWW", true), {40, 40, 80, 24});
  shortened->ellipsis = true;
  GUILabel *whole = Place(WhiteLabel("WW", true), {40, 120, 80, 24});
  whole->ellipsis = true;
  const qvtest::ViewSnapshot shot = Frame("label_ellipsis");
  ASSERT_TRUE(shot.IsValid());
  // The text rectangle: x 42 to 118.
  const gallery::Ink ink(shot, {42, 40, 76, 24}, gallery::kBlack);
  int right = -1;
  int top = 24;
  for (int row = 0; row < 24; ++row) {
    const glm::ivec2 extent = ink.RowExtent(row);
    right = std::max(right, extent.y);
  }
  ASSERT_GT(right, 0) << shot.GetArtifactPath();
  EXPECT_LT(right, 76) << "inside the rectangle";
  // The topmost ink of the last dot's columns, against the letters' tops.
  int letterTop = 24;
  for (int row = 0; row < 24; ++row) {
    const glm::ivec2 extent = ink.RowExtent(row);
    if (extent.x >= 0 && extent.x <= 4)
      letterTop = std::min(letterTop, row);
    if (extent.y >= right - 1)
      top = std::min(top, row);
  }
  EXPECT_GT(top, letterTop + 5) << "dots at the end, not a cut W: " << shot.GetArtifactPath();
  EXPECT_EQ(CountLit(shot, {118, 30, 200, 44}), 0);
  EXPECT_EQ(whole->text, "WW");
  EXPECT_TRUE(gallery::LegibleText(shot, {42, 120, 76, 24}, gallery::kBlack, 0, 1));
}

TEST_F(GalleryTest, AutoWidthFollowsTheMeasuredTextAfterOneFrameAndIsKeptWhenEmptied) {
  GUILabel *label = Place(WhiteLabel("abc", true), {40, 40, 300, 24});
  label->autoWidth = true;
  ASSERT_TRUE(Frame("label_auto_width").IsValid());
  const float measured = GUI().GetGraphics()->MeasureText(16, "abc", v::GUIDefaultFont);
  ASSERT_GT(measured, 10.0f);
  EXPECT_FLOAT_EQ(label->frame.z, 4 + measured);

  label->SetText("");
  const qvtest::ViewSnapshot shot = Frame("label_auto_width_emptied");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_FLOAT_EQ(label->frame.z, 4 + measured);
  EXPECT_EQ(CountLit(shot, {40, 40, 300, 24}), 0);
}

TEST_F(GalleryTest, HoveringAHyperlinkShowsTheLinkCursorAndLeavingGivesTheStackBack) {
  auto *link = new v::GUIHyperlink("a link", 16, {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  Place(link, {40, 40, 120, 24});
  Display().PushCursor(v::Display::CURSOR_IBEAM);
  ASSERT_TRUE(Frame("hyperlink").IsValid()); // auto-width applied

  // The root looks for the hovered view once a frame, under the cursor.
  Display().Pointer(0, 50, 50);
  ASSERT_TRUE(Frame("hyperlink_hovered").IsValid());
  EXPECT_EQ(v::GUIView::hoveredView, link);
  EXPECT_EQ(Display().GetCursorShape(), v::Display::CURSOR_LINK);
  Display().Pointer(0, 400, 300);
  ASSERT_TRUE(Frame("hyperlink_left").IsValid());
  EXPECT_EQ(v::GUIView::hoveredView, nullptr);
  EXPECT_EQ(Display().GetCursorShape(), v::Display::CURSOR_IBEAM);
  // In and out again, then the one cursor pushed here is all there is.
  Display().Pointer(0, 50, 50);
  ASSERT_TRUE(Frame("hyperlink_hovered_again").IsValid());
  Display().Pointer(0, 400, 300);
  ASSERT_TRUE(Frame("hyperlink_left_again").IsValid());
  Display().PopCursor();
  EXPECT_EQ(Display().GetCursorShape(), v::Display::CURSOR_ARROW);
}

} // namespace

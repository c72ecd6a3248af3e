// A panel list drawn for real: one panel open with its content under the
// header, one shut; the headers' titles read as text, and each shows the
// arrow of its state: down (wider than tall) when open, right (taller than
// wide) when shut.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_Graphics2D.h"

#include <algorithm>

namespace {

using gallery::GalleryTest;

TEST_F(GalleryTest, PanelListHeadersReadAndTheirArrowsPointTheirState) {
  auto *list = new v::GUIPanelList(0);
  auto *open = new v::GUIView({0, 0, 0, 30}, gallery::kBlue);
  list->AddPanel("Options", open);
  open->Release();
  auto *shut = new v::GUIView({0, 0, 0, 30}, gallery::kBlue);
  shut->SetVisible(false);
  list->AddPanel("Audio", shut);
  shut->Release();
  Place(list, {10, 10, 400, 300});
  Frame("panel_list_settle");
  const qvtest::ViewSnapshot shot = Frame("panel_list");
  ASSERT_TRUE(shot.IsValid());

  v::GUIPanelHeader *first = list->GetPanelHeader(0);
  v::GUIPanelHeader *second = list->GetPanelHeader(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const glm::vec4 firstFrame = gallery::RootRect(*first);
  const glm::vec4 secondFrame = gallery::RootRect(*second);
  // The open panel's content lies between the two headers.
  const glm::vec4 content = gallery::RootRect(*open);
  EXPECT_GT(content.y, firstFrame.y + firstFrame.w - 1.0f);
  EXPECT_LT(content.y + content.w, secondFrame.y + 1.0f);
  EXPECT_TRUE(shot.Probe(content.x + content.z / 2, content.y + content.w / 2, gallery::kBlue));

  // Titles: "Options" with the counters of O and p, "Audio" with A, d, o.
  const glm::vec4 header = shot.At(firstFrame.x + firstFrame.z - 4, firstFrame.y + firstFrame.w - 4);
  EXPECT_TRUE(
      gallery::LegibleText(shot, gallery::RootRect(*first->titleLabel), header, 2, 5));
  EXPECT_TRUE(
      gallery::LegibleText(shot, gallery::RootRect(*second->titleLabel), header, 3, 4));

  // The open header shows the down arrow, the shut one the right arrow.
  ASSERT_TRUE(first->expandedIcon->GetFlag(v::GUIViewFlag::Visible));
  ASSERT_FALSE(first->collapsedIcon->GetFlag(v::GUIViewFlag::Visible));
  ASSERT_TRUE(second->collapsedIcon->GetFlag(v::GUIViewFlag::Visible));
  ASSERT_FALSE(second->expandedIcon->GetFlag(v::GUIViewFlag::Visible));
  const auto inkSize = [&](const v::GUIView &icon) {
    const glm::vec4 r = gallery::RootRect(icon);
    // One unit around the icon: antialiased edges spill a little.
    const gallery::Ink ink(shot, {r.x - 1, r.y - 1, r.z + 2, r.w + 2}, header);
    glm::ivec2 size{0, 0};
    int rows = 0;
    for (int row = 0; row < static_cast<int>(r.w + 2); ++row)
      if (const glm::ivec2 e = ink.RowExtent(row); e.x >= 0) {
        size.x = std::max(size.x, e.y - e.x + 1);
        ++rows;
      }
    size.y = rows;
    return size;
  };
  const glm::ivec2 down = inkSize(*first->expandedIcon);
  const glm::ivec2 right = inkSize(*second->collapsedIcon);
  EXPECT_GT(down.x, down.y) << "open: the down arrow, wider than tall";
  EXPECT_GT(right.y, right.x) << "shut: the right arrow, taller than wide";
}

// A title too long for its header (a pass's preview named after a long
// pass name) ends in "…" rather than in a letter cut at the edge.
TEST_F(GalleryTest, APanelTitleTooLongForItsHeaderEndsInAnEllipsis) {
  auto *list = new v::GUIPanelList(0);
  auto *content = new v::GUIView({0, 0, 0, 30}, gallery::kBlue);
  list->AddPanel("Preview - A very long compute pass name that goes on past the header", content);
  content->Release();
  Place(list, {10, 10, 240, 100});
  Frame("panel_list_long_title_settle");
  const qvtest::ViewSnapshot shot = Frame("panel_list_long_title");
  ASSERT_TRUE(shot.IsValid());
  v::GUIPanelHeader *header = list->GetPanelHeader(0);
  ASSERT_NE(header, nullptr);
  const v::GUILabel &title = *header->titleLabel;
  ASSERT_GT(GUI().GetGraphics()->MeasureText(title.textSize, title.text, title.font),
            title.frame.z - title.padding.left - title.padding.right)
      << "the title must be too wide for its header";
  const glm::vec4 frame = gallery::RootRect(*header);
  EXPECT_TRUE(
      gallery::EndsInEllipsis(shot, title, shot.At(frame.x + frame.z - 2, frame.y + frame.w - 3)))
      << shot.GetArtifactPath();
}

} // namespace

// The mapping panel's MIDI page at the panel's width (the window is about
// as wide as the panel beside the output): the table's four columns all
// show inside the page, their titles and cells readable, and a long cell
// text ends in "…" instead of running under the next column.

#include "gallery_Support.h"

#include "QVMappingMIDIView.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIList.h"
#include "v/v_GUIListViewHeaderView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gallery::GalleryTest;
using gallery::LegibleText;
using gallery::RootRect;

class MappingPageGallery : public GalleryTest {};

TEST_F(MappingPageGallery, TheTablesFourColumnsFitThePanelsWidthAndRead) {
  auto *page = Place(new QVMappingMIDIView, {5, 5, 470, 310});
  v::GUIList &list = *page->mList;
  list.AddRowTexts({"Launch Control XL MIDI 1", "CONTROLCHANGE", "Pass 1 / Enable ", "DIRECT"}, {});
  list.AddRowTexts({"ANY", "NOTEON", "Noise / Frequency ", "TOGGLE"}, {});
  // The first frame lays the list out at its width, the next shows the
  // columns fitted to it.
  ASSERT_TRUE(Frame("mapping_page_layout").IsValid());
  const qvtest::ViewSnapshot shot = Frame("mapping_page_columns");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 table = RootRect(list);
  ASSERT_EQ(list.headerView->children.size(), 4u);
  // Title, closed counters and separate glyph groups in it.
  const struct {
    const char *title;
    int holes;
    int runs;
  } columns[] = {{"ENDPOINT", 2, 5}, {"MESSAGE", 1, 5}, {"TARGET", 2, 4}, {"MODE", 2, 3}};
  for (std::size_t i = 0; i < 4; ++i) {
    const glm::vec4 cell = RootRect(*list.headerView->children[i]);
    EXPECT_LE(cell.x + cell.z, table.x + table.z) << columns[i].title << " runs past the table";
    EXPECT_GE(cell.z, 60.0f) << columns[i].title << " too narrow to read";
    // The title left of the sort indicator's place.
    const glm::vec4 header = shot.At(cell.x + cell.z - 2, cell.y + 3);
    EXPECT_TRUE(LegibleText(shot, {cell.x + 2, cell.y + 2, cell.z - 14, cell.w - 4}, header,
                            columns[i].holes, columns[i].runs))
        << columns[i].title << " " << shot.GetArtifactPath();
  }

  // Every cell of the rows reads, inside its column.
  for (std::int32_t r = 0; r < 2; ++r) {
    const v::GUIView &row = *list.GetRow(r);
    for (std::size_t i = 0; i < 4; ++i) {
      const auto &label = static_cast<const v::GUILabel &>(*row.children[i]);
      const glm::vec4 cell = RootRect(label);
      EXPECT_LE(cell.x + cell.z, table.x + table.z) << label.text;
      const glm::vec4 background = shot.At(cell.x + cell.z - 1, cell.y + 1);
      EXPECT_TRUE(LegibleText(shot, {cell.x + 1, cell.y + 1, cell.z - 2, cell.w - 2}, background,
                              0, 3))
          << label.text << " " << shot.GetArtifactPath();
    }
  }
  // The long endpoint is shortened, not cut: its ink ends inside the cell
  // before the cell's last columns, where the next column's gap begins.
  const v::GUIView *endpoint = nullptr;
  for (std::int32_t r = 0; r < 2; ++r)
    if (static_cast<const v::GUILabel *>(list.GetRow(r)->children[0])->text.size() > 3)
      endpoint = list.GetRow(r)->children[0];
  ASSERT_NE(endpoint, nullptr);
  const glm::vec4 cell = RootRect(*endpoint);
  const gallery::Ink ink(shot, {cell.x, cell.y + 1, cell.z, cell.w - 2},
                         shot.At(cell.x + cell.z - 1, cell.y + 1));
  int right = -1;
  for (int y = 0; y < static_cast<int>(cell.w) - 2; ++y)
    right = std::max(right, ink.RowExtent(y).y);
  EXPECT_GT(right, static_cast<int>(cell.z) / 2) << "the start of the text shows";
  EXPECT_LT(right, static_cast<int>(cell.z) - 2) << shot.GetArtifactPath();
}

} // namespace

// A list drawn for real: the selected row carries the yellow outline over
// its cells, the other rows do not, and a press on a row moves it.

#include "gallery_Support.h"

#include "v/v_GUILabel.h"
#include "v/v_GUIList.h"
#include "v/v_GUIListModelSorterText.h"
#include "v/v_GUIListViewHeaderView.h"

namespace {

using gallery::GalleryTest;
using v::GUIList;
using v::GUIView;

constexpr glm::vec4 kCell{0, 0, 1, 1}; // blue cells under the outline
constexpr glm::vec4 kOutline{1, 1, 0, 0.66f};

class ListGallery : public GalleryTest {
protected:
  GUIList *PlaceList() {
    auto *list = new GUIList();
    list->SetSorter(new v::GUIListModelSorterText<v::GUILabel>());
    list->sortEnabled = true;
    list->AddColumn("Name", true);
    list->AddColumn("Value", true);
    for (const char *name : {"item10", "item2", "item1"}) {
      auto *a = new v::GUILabel(name);
      auto *b = new v::GUILabel("x");
      a->backgroundColor = kCell;
      b->backgroundColor = kCell;
      list->AddRow({a, b}, {});
      a->Release();
      b->Release();
    }
    return Place(list, {20, 20, 300, 150});
  }

  // The root point in the middle of a row's top pixel row, inside the first
  // cell.
  static glm::vec2 RowTop(GUIList &list, int index) {
    GUIView *row = list.GetRow(index);
    const glm::vec2 topLeft = row->ConvertPointToRoot({row->frame.x, row->frame.y});
    return {topLeft.x + 50.0f, topLeft.y + 0.5f};
  }
};

TEST_F(ListGallery, TheSelectedRowShowsTheYellowOutline) {
  GUIList *list = PlaceList();
  list->SetSelectedIndex(1);
  const qvtest::ViewSnapshot shot = Frame("list_selected");
  ASSERT_TRUE(shot.IsValid());
  const glm::vec4 outlined = gallery::Over(kCell, kOutline);
  const glm::vec2 selected = RowTop(*list, 1);
  EXPECT_TRUE(shot.Probe(selected.x, selected.y, outlined));
  // Inside the row, below the outline: the cell.
  EXPECT_TRUE(shot.Probe(selected.x, selected.y + 10.0f, kCell));
  for (int other : {0, 2}) {
    const glm::vec2 p = RowTop(*list, other);
    EXPECT_TRUE(shot.Probe(p.x, p.y, kCell)) << "row " << other;
  }

  // The cells and the header read as text: "item1", "item2" and "item10"
  // (e, and the 0 of "item10") on blue, "Name" (a, e) on the header.
  for (int i = 0; i < 3; ++i) {
    const glm::vec4 cell = gallery::RootRect(*list->GetRow(i)->children[0]);
    const glm::vec4 text{cell.x, cell.y + 2, cell.z, cell.w - 4}; // inside the outline
    const auto *label = static_cast<const v::GUILabel *>(list->GetRow(i)->children[0]);
    EXPECT_TRUE(gallery::LegibleText(shot, text, kCell, label->text == "item10" ? 2 : 1, 4))
        << label->text;
  }
  const glm::vec4 name = gallery::RootRect(*list->headerView->children[0]);
  const glm::vec4 header = shot.At(name.x + name.z - 3, name.y + 3);
  EXPECT_TRUE(gallery::LegibleText(shot, {name.x, name.y + 2, name.z - 20, name.w - 4}, header,
                                   2, 3));
}

TEST_F(ListGallery, APressMovesTheOutline) {
  GUIList *list = PlaceList();
  ASSERT_TRUE(Frame("list_before").IsValid());
  const glm::vec2 third = RowTop(*list, 2);
  v::Pointer press;
  press.phase = 1;
  press.x = third.x;
  press.y = third.y + 10.0f;
  list->OnPointers({press});
  EXPECT_EQ(list->selectedIndex, 2);
  const qvtest::ViewSnapshot shot = Frame("list_pressed");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(shot.Probe(third.x, third.y, gallery::Over(kCell, kOutline)));
}

} // namespace

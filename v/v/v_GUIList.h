#pragma once

#include "v/v_Display.h"
#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {

class GUIListModelSorter;
class GUIListViewHeaderView;
class GUIScrollPanel;

// A table: a header row of column buttons above scrolling rows of cells.
//
// Columns are only ever added; rows are added one at a time and removed all
// together. Every AddColumn and AddRow ends with Sort, so while sorting is on
// (owners set `sortEnabled` directly, then call Sort) rows stay in order as
// they arrive. A sort keeps the selection on the same row and fires
// selectionChangedEvent once when that row moved.
//
// Input: a press on a row selects it (a second press of a double click on
// the selected row fires rowActivatedEvent); a press below the rows clears
// the selection. Within 6 units (times the scale) of a column's right border
// in the header, a drag resizes that column, never below 50. A click on a
// sortable column's button sorts by it, or reverses the order when it is
// already the sort column. Up and Down move the selection (press or repeat);
// every other key goes to keyEvent. The new row is not scrolled into view.
//
// Fitting (SetFitColumns, off by default): while on, columns whose
// preferred widths (AddColumn's 100, SetColumnWidth, a header drag; kept
// at scale 1) add up to more than the list shows beside its vertical bar
// are shown shrunk, all in the same proportion, so that every column stays
// in view; they never grow past their preferred widths. The header's titles
// and the rows' label cells then end a text too wide for them in "…"
// (GUILabel::ellipsis) instead of cutting it. The list re-fits at each
// layout, so a narrower or wider list follows at the next frame.
//
// Ownership: the three view pointers are owned by the tree. The list holds
// one reference to its sorter. Main thread only.
class GUIList : public GUIView {
public:
  GUIList();
  ~GUIList() override;

  // A header cell of width 100 holding a button titled `title` with a hidden
  // sort indicator; a column added with `sortable` false ignores clicks.
  void AddColumn(const std::string &title, bool sortable);
  // The column's preferred width; out-of-range indexes are ignored.
  void SetColumnWidth(std::int32_t column, float width);
  // Columns fitted to the list's width (above).
  void SetFitColumns(bool fit);
  bool GetFitColumns() const { return fitColumns_; }
  // A new row holding `cells` in order (each gains the row's reference; the
  // caller keeps its own), with a copy of `rowTags`. Missing cells up to the
  // column count are filled with empty labels; a sorting list sorts again.
  void AddRow(const std::vector<GUIView *> &cells, const VarMap &rowTags);
  // AddRow with one label per text.
  void AddRowTexts(const std::vector<std::string> &texts, const VarMap &rowTags);
  // The row at the index in display order, or null.
  GUIView *GetRow(std::int32_t index) const;
  // Clears the selection (firing selectionChangedEvent once when there was
  // one), removes every row and scrolls back to the top left.
  void RemoveAllRows();
  // Takes over the caller's reference; the previous sorter loses the list's.
  void SetSorter(GUIListModelSorter *newSorter);
  // Updates the sort indicators and, when sorting is on and a sorter is set,
  // reorders the rows; then ApplyColumnWidths.
  void Sort();
  // Moves the outline to the row; fires nothing. An index naming no row
  // selects nothing.
  void SetSelectedIndex(std::int32_t index);
  // Gives every row the list's row height and its cells the header cells'
  // widths, appending empty labels to rows with too few cells.
  void ApplyColumnWidths();
  // The same for one row.
  void ApplyColumnWidths(GUIView &row);

  void OnPointers(const std::vector<Pointer> &pointers) override;
  void OnLayout() override;
  bool OnKey(const Display::KeyEventData &key) override;

  bool OnHeaderClicked(void *sender, bool &value);

  Event<VoidEventArg> selectionChangedEvent;
  Event<VoidEventArg> rowActivatedEvent;
  Event<Display::KeyEventData> keyEvent;
  GUIListViewHeaderView *headerView = nullptr; // child
  GUIView *contentView = nullptr;              // inside scrollPanel
  GUIScrollPanel *scrollPanel = nullptr;       // child
  std::int32_t fontSize;
  std::int32_t rowHeight;
  std::int32_t selectedIndex = -1;
  bool sortEnabled = false;
  GUIListModelSorter *sorter = nullptr; // one reference
  std::int32_t sortColumn = 0;
  std::int32_t resizeColumn = -1;
  float resizeStartX = 0.0f;
  float resizeStartWidth = 0.0f;
  bool sortAscending = true;

  // The sort indicator's colour (white).
  static const glm::vec4 kSortIndicatorColor;

private:
  std::int32_t RowCount() const;
  // While fitting: the header cells at their preferred widths times the
  // scale, shrunk to the room there is, then ApplyColumnWidths.
  void FitColumns();
  // The header cells' preferred widths at scale 1, one per column.
  std::vector<float> preferredWidths_;
  bool fitColumns_ = false;
  // The proportion the columns show at (1 when they fit or while not
  // fitting).
  float fitFactor_ = 1.0f;
  // Selects and fires selectionChangedEvent.
  void SelectByUser(std::int32_t index);
};

} // namespace v

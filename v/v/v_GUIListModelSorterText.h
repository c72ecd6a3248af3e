#pragma once

#include "v/v_GUIListModelSorter.h"
#include "v/v_GUIView.h"
#include "v/v_NaturalCompare.h"

#include <algorithm>
#include <string>

namespace v {

// Sorts rows by the text of the cell at the column (the row's child at that
// index, taken as a `Cell`, which has a `text` member) in natural order
// (NaturalCompare). The sort is not stable: rows with equal text may swap.
// Descending is the ascending order reversed. A row without that cell, or
// whose cell is not a `Cell`, sorts as empty text rather than being misread.
template <class Cell> class GUIListModelSorterText : public GUIListModelSorter {
public:
  void Sort(std::vector<GUIView *> &rows, std::int32_t column, bool ascending) override {
    std::sort(rows.begin(), rows.end(), [column](GUIView *a, GUIView *b) {
      return NaturalCompare(CellText(a, column), CellText(b, column)) < 0;
    });
    if (!ascending)
      std::reverse(rows.begin(), rows.end());
  }

private:
  static const std::string &CellText(GUIView *row, std::int32_t column) {
    static const std::string empty;
    if (row == nullptr || column < 0 || static_cast<std::size_t>(column) >= row->children.size())
      return empty;
    const auto *cell = dynamic_cast<const Cell *>(row->children[static_cast<std::size_t>(column)]);
    return cell != nullptr ? cell->text : empty;
  }
};

} // namespace v

#pragma once

#include "v/v_RefCounted.h"

#include <cstdint>
#include <vector>

namespace v {

class GUIView;

// The strategy a GUIList sorts its rows with. Sort reorders `rows` (the
// children of the list's content view) in place by the cells at `column`.
// Reference counted: the list holds one reference to its sorter.
class GUIListModelSorter : public RefCounted {
public:
  ~GUIListModelSorter() override = default;
  virtual void Sort(std::vector<GUIView *> &rows, std::int32_t column, bool ascending) = 0;
};

} // namespace v

// Filling and sorting a sorted list view.
//
//   BM_ListAddRows/1000     1,000 rows added one at a time to a list sorted
//                           by its first column: every AddRow sorts again
//   BM_ListAddRows/100      the small reference: 100 rows
//   BM_ListSortByColumn     1,000 rows sorted again by the other column (a
//                           header click's work)
//   BM_ReferenceSortTexts   the floor: the same 1,000 texts sorted once with
//                           NaturalCompare in a plain vector, no views
//
// AddRows/1000 over AddRows/100 shows the cost of sorting on every add; the
// column sort over the reference shows what views and the layout add.

#include "v/v_GUILabel.h"
#include "v/v_GUIList.h"
#include "v/v_GUIListModelSorterText.h"
#include "v/v_NaturalCompare.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back("channel " + std::to_string(i) + " / note " + std::to_string((i * 37) % 128));
  std::mt19937 random(45);
  std::shuffle(names.begin(), names.end(), random);
  return names;
}

v::GUIList *NewSortedList() {
  auto *list = new v::GUIList();
  list->SetSorter(new v::GUIListModelSorterText<v::GUILabel>());
  list->sortEnabled = true;
  list->AddColumn("Name", true);
  list->AddColumn("Index", true);
  return list;
}

void BM_ListAddRows(benchmark::State &state) {
  const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    v::GUIList *list = NewSortedList();
    for (std::size_t i = 0; i < names.size(); ++i)
      list->AddRowTexts({names[i], std::to_string(i)}, {});
    benchmark::DoNotOptimize(list->GetRow(0));
    state.PauseTiming();
    list->Release();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(names.size());
}
BENCHMARK(BM_ListAddRows)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ListSortByColumn(benchmark::State &state) {
  const std::vector<std::string> names = Names(1000);
  v::GUIList *list = NewSortedList();
  for (std::size_t i = 0; i < names.size(); ++i)
    list->AddRowTexts({names[i], std::to_string(i)}, {});
  int column = 0;
  for (auto _ : state) {
    column = 1 - column;
    list->sortColumn = column;
    list->Sort();
    benchmark::DoNotOptimize(list->GetRow(0));
  }
  list->Release();
}
BENCHMARK(BM_ListSortByColumn)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSortTexts(benchmark::State &state) {
  const std::vector<std::string> names = Names(1000);
  for (auto _ : state) {
    std::vector<std::string> copy = names;
    std::sort(copy.begin(), copy.end(),
              [](const std::string &a, const std::string &b) { return v::NaturalCompare(a, b) < 0; });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_ReferenceSortTexts)->Unit(benchmark::kMicrosecond);

} // namespace

// Opening a menu in a GUI root 1280 x 720: GUI::ShowPopup (the menu's
// first layout, the scroll set-up of a menu taller than the window, the
// placement) and the layout pass the next frame runs over the popup layer.
// Each iteration opens a freshly built menu, so every layout is a first
// one; building and closing are outside the timing.
//
//   BM_OpenMenu500NearBottom   500 items (450 rows of 25 and 50 separators,
//                              11,300 high) anchored 30 above the bottom
//                              edge: cut to the window, scrolling
//   BM_ReferenceOpenMenu10     the reference: 10 items anchored at the top,
//                              which fit and wrap their content
//   BM_ReferenceColumn500      the reference: the first layout of a plain
//                              column of 500 rows of four plain views each,
//                              the shape of the menu's item rows without
//                              labels, icons or the scroll panel
//
// Ratios against the references tell the cost per item of the menu's
// opening and how much more it does than laying out the same rows.

#include "v/v_Display.h"
#include "v/v_GUI.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIMenu.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A display without a window: nothing but the GUI root's size.
class BenchDisplay : public v::Display {
public:
  BenchDisplay() : v::Display(kWidth, kHeight) {}
  bool Open() override { return true; }
};

v::GUIMenu *BuildMenu(int items) {
  auto *menu = new v::GUIMenu();
  for (int i = 0; i < items; ++i) {
    if (i % 10 == 9)
      menu->AddSeparator("sep" + std::to_string(i));
    else
      menu->AddItem("Item " + std::to_string(i), i % 7 == 0 ? "Ctrl+I" : "",
                    "item" + std::to_string(i));
  }
  return menu;
}

void OpenMenu(benchmark::State &state, int items, const glm::vec4 &anchor) {
  BenchDisplay display;
  display.SetCurrent();
  v::GUI *gui = display.GetGUI();
  for (auto _ : state) {
    state.PauseTiming();
    v::GUIMenu *menu = BuildMenu(items);
    state.ResumeTiming();

    gui->ShowPopup(menu, nullptr, anchor, v::GUI::kPlaceBelow, false);
    gui->GetPopupLayer()->LayoutIfNeeded();
    benchmark::DoNotOptimize(menu->frame);

    state.PauseTiming();
    if (menu->IsScrollEnabled() != (items * 25 > kHeight))
      state.SkipWithError("the menu's scrolling is not what its size asks");
    gui->ClosePopups();
    menu->Release();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
}

void BM_OpenMenu500NearBottom(benchmark::State &state) {
  OpenMenu(state, 500, {400, kHeight - 30, 120, 20});
}
BENCHMARK(BM_OpenMenu500NearBottom)->Unit(benchmark::kMicrosecond);

void BM_ReferenceOpenMenu10(benchmark::State &state) {
  OpenMenu(state, 10, {400, 10, 120, 20});
}
BENCHMARK(BM_ReferenceOpenMenu10)->Unit(benchmark::kMicrosecond);

void BM_ReferenceColumn500(benchmark::State &state) {
  constexpr int kRows = 500;
  for (auto _ : state) {
    state.PauseTiming();
    auto *column = new v::GUIView();
    column->SetFrame({0, 0, 150, 10});
    column->SetSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::WRAP, 1, 1});
    auto *layout = new v::GUILayoutVertical();
    layout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1, 1});
    column->SetLayout(layout);
    for (int r = 0; r < kRows; ++r) {
      auto *row = new v::GUIView();
      row->SetHeight(25);
      auto *line = new v::GUILayoutHorizontal();
      line->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1, 1});
      row->SetLayout(line);
      for (int k = 0; k < 4; ++k) {
        auto *leaf = new v::GUIView();
        leaf->SetWidth(k == 1 ? 100.0f : 5.0f);
        row->AddView(leaf);
        leaf->Release();
      }
      column->AddView(row);
      row->Release();
    }
    state.ResumeTiming();

    column->LayoutIfNeeded();
    benchmark::DoNotOptimize(column->frame);

    state.PauseTiming();
    column->Release();
    state.ResumeTiming();
  }
  state.counters["items"] = kRows;
}
BENCHMARK(BM_ReferenceColumn500)->Unit(benchmark::kMicrosecond);

} // namespace

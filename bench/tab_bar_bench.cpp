// Scrolling a tab bar, one frame per iteration: a wheel step (forward until
// the end, then back), 16 ms on the framework clock, the animator's pass
// that slides the strip, and the layout pass.
//
//   BM_TabBarScroll/100      a 300-wide bar with 100 tabs
//   BM_TabBarScroll/6        the small reference: the same bar with 6 tabs,
//                            just enough not to fit
//   BM_ReferenceStripMove    the reference floor: a plain view holding 100
//                            children moved by 10 units and laid out, without
//                            the bar, its scroll logic or the animator
//
// Ratios against the references tell what 100 tabs cost over a few and what
// the bar's scrolling adds to moving the strip.

#include "v/v_GUIAnimator.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUITabBar.h"
#include "v/v_Time.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

double gNow = 0.0;
double Now() {
  return gNow;
}

constexpr double kFrameMs = 16.0;

void BM_TabBarScroll(benchmark::State &state) {
  const auto tabs = static_cast<int>(state.range(0));
  v::SetClockSource(&Now);
  auto *bar = new v::GUITabBar;
  bar->SetFrame({0, 0, 300, 30});
  for (int i = 0; i < tabs; ++i)
    bar->AddTab("tab " + std::to_string(i));
  for (int i = 0; i < 3; ++i)
    bar->LayoutIfNeeded();
  v::GUIAnimator &animator = v::GUIAnimator::Instance();
  float direction = -1.0f; // a wheel notch down scrolls forward
  for (auto _ : state) {
    if (bar->scrollPosition >= 1.0f)
      direction = 1.0f;
    else if (bar->scrollPosition <= 0.0f)
      direction = -1.0f;
    bar->OnScroll(0, 0, 0, direction);
    gNow += kFrameMs;
    animator.Update();
    bar->LayoutIfNeeded();
    benchmark::DoNotOptimize(bar->tabStrip->frame.x);
  }
  state.counters["tabs"] = tabs;
  bar->Release();
  animator.Update();
  v::SetClockSource(nullptr);
}
BENCHMARK(BM_TabBarScroll)->Arg(100)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_ReferenceStripMove(benchmark::State &state) {
  auto *strip = new v::GUIView;
  auto *row = new v::GUILayoutHorizontal;
  row->SetSpacing({1, 1});
  row->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1, 1});
  strip->SetLayout(row);
  strip->SetSizeMode({v::GUISizeMode::WRAP, v::GUISizeMode::FILL, 1, 1});
  for (int i = 0; i < 100; ++i) {
    auto *tab = new v::GUIView({0, 0, 110, 30}, {0.1f, 0.1f, 0.1f, 1});
    strip->AddView(tab);
    tab->Release();
  }
  strip->LayoutIfNeeded();
  float x = 0.0f;
  for (auto _ : state) {
    x = x <= -10000.0f ? 0.0f : x - 10.0f;
    strip->SetX(x);
    strip->LayoutIfNeeded();
    benchmark::DoNotOptimize(strip->frame.x);
  }
  strip->Release();
}
BENCHMARK(BM_ReferenceStripMove)->Unit(benchmark::kMicrosecond);

} // namespace

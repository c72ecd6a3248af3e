// The lazy layout pass over a GUI-sized tree of 1,501 views: a vertical root
// of 50 horizontal rows, each holding 29 leaves (weighted FILL widths,
// margins, centred vertically) with a stack layout of their own.
//
//   BM_LayoutIfNeededNothingInvalid  the per-frame pass when nothing changed
//   BM_LayoutAfterSetScale           SetScale (alternating 1 and 2) and the
//                                    full relayout it causes
//   BM_ReferenceTreeWalk             the reference: a plain recursive walk
//                                    that scales every frame in place,
//                                    without events, invalidation or layout
//
// Ratios against the reference tell the cost of the view machinery per view
// visited.

#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIView.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 50;
constexpr int kLeaves = 29;
constexpr int kViews = 1 + kRows + kRows * kLeaves;

v::GUIView *NewView(const glm::vec4 &frame) {
  return new v::GUIView(frame, {0.1f, 0.1f, 0.1f, 1.0f});
}

// Builds the tree and lays it out once.
v::GUIView *BuildTree() {
  v::GUIView *root = NewView({0, 0, 1920, 1080});
  auto *column = new v::GUILayoutVertical;
  column->SetPadding({4, 4, 4, 4});
  column->SetSpacing({0, 2});
  root->SetLayout(column);
  for (int r = 0; r < kRows; ++r) {
    v::GUIView *row = NewView({0, 0, 100, 18});
    row->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1, 1});
    auto *line = new v::GUILayoutHorizontal;
    line->SetSpacing({3, 0});
    line->SetDefaultAlignment({v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
    row->SetLayout(line);
    for (int k = 0; k < kLeaves; ++k) {
      v::GUIView *leaf = NewView({0, 0, 0, 12});
      leaf->SetSizeMode(
          {v::GUISizeMode::FILL, v::GUISizeMode::FIXED, static_cast<float>(1 + k % 3), 1});
      leaf->SetMargins({1, 1, 2, 2});
      leaf->SetLayout(new v::GUILayoutStack);
      row->AddView(leaf);
      leaf->Release();
    }
    root->AddView(row);
    row->Release();
  }
  root->LayoutIfNeeded();
  return root;
}

void ScaleFrames(v::GUIView *view, float r) {
  view->frame *= r;
  for (v::GUIView *child : view->children)
    ScaleFrames(child, r);
}

void BM_LayoutIfNeededNothingInvalid(benchmark::State &state) {
  v::GUIView *root = BuildTree();
  for (auto _ : state) {
    root->LayoutIfNeeded();
    benchmark::DoNotOptimize(root->layout->valid);
  }
  state.counters["views"] = kViews;
  state.SetItemsProcessed(state.iterations() * kViews);
  root->Release();
}
BENCHMARK(BM_LayoutIfNeededNothingInvalid)->Unit(benchmark::kMicrosecond);

void BM_LayoutAfterSetScale(benchmark::State &state) {
  v::GUIView *root = BuildTree();
  float scale = 1.0f;
  for (auto _ : state) {
    scale = scale == 1.0f ? 2.0f : 1.0f;
    root->SetScale(scale);
    root->LayoutIfNeeded();
    benchmark::DoNotOptimize(root->children.back()->frame);
  }
  state.counters["views"] = kViews;
  state.SetItemsProcessed(state.iterations() * kViews);
  root->Release();
}
BENCHMARK(BM_LayoutAfterSetScale)->Unit(benchmark::kMicrosecond);

void BM_ReferenceTreeWalk(benchmark::State &state) {
  v::GUIView *root = BuildTree();
  float r = 2.0f;
  for (auto _ : state) {
    ScaleFrames(root, r);
    r = 1.0f / r;
    benchmark::DoNotOptimize(root->children.back()->frame);
  }
  state.counters["views"] = kViews;
  state.SetItemsProcessed(state.iterations() * kViews);
  root->Release();
}
BENCHMARK(BM_ReferenceTreeWalk)->Unit(benchmark::kMicrosecond);

} // namespace

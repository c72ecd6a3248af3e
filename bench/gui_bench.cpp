// The GUI root over a big tree: 1 root, 40 rows (each clipping its
// children), 25 cells a row, each cell with a button-sized child: 2,041
// views, 2,040 of them opaque, drawn into a context that only counts draws.
//
//   BM_GUIRenderFrame            GUI::RenderFrame: layout check, the tree,
//                                popup layer, hover tracking and the flush;
//                                counters: draws (batch flushes) per frame
//   BM_ReferenceFillRects        the reference: the same rectangles filled
//                                straight through the 2D renderer in one
//                                loop, with the same clips, then flushed
//   BM_GUIHitTest                GUIView::HitTest of the root, per pointer
//   BM_GUIPressRelease           a press and its release dispatched through
//                                the GUI (hit test, focus, capture, two
//                                deliveries), per pointer pair
//   BM_ReferenceHitScan          the reference: the last of the views' root
//                                rectangles (a flat array) holding the point
//
// Ratios against the references tell the cost of the view machinery.

#include "v/v_BuiltInResources.h"
#include "v/v_GUI.h"
#include "v/v_Graphics2D.h"
#include "v/v_RenderContext.h"

#include "qvbench_CountingContext.h"

#include "qvtest_FakeDisplay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRows = 40;
constexpr int kCells = 25;
constexpr int kViews = 1 + kRows + 2 * kRows * kCells;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using qvbench::CountingContext;

struct Rect {
  glm::vec4 frame; // root coordinates
  glm::vec4 color;
  bool clips;
};

class Scene {
public:
  Scene() {
    v::LoadBuiltInResources();
    v::RenderContext::SetCurrent(&context);
    display = std::make_unique<qvtest::FakeDisplay>(kWidth, kHeight);
    gui = display->GetGUI();
    const float rowHeight = static_cast<float>(kHeight) / kRows;
    const float cellWidth = static_cast<float>(kWidth) / kCells;
    for (int r = 0; r < kRows; ++r) {
      const glm::vec4 rowFrame{0, static_cast<float>(r) * rowHeight, kWidth, rowHeight};
      const glm::vec4 rowColor{0.15f, 0.15f, 0.15f, 1};
      auto *row = new v::GUIView(rowFrame, rowColor);
      row->SetFlag(v::GUIViewFlag::ClipChildren, true);
      gui->AddView(row);
      row->Release();
      flat.push_back({rowFrame, rowColor, true});
      for (int c = 0; c < kCells; ++c) {
        const glm::vec4 cellFrame{static_cast<float>(c) * cellWidth, 0, cellWidth - 2,
                                  rowHeight - 2};
        const glm::vec4 cellColor{0.2f, 0.2f, 0.25f, 1};
        auto *cell = new v::GUIView(cellFrame, cellColor);
        row->AddView(cell);
        cell->Release();
        flat.push_back({cellFrame + glm::vec4(0, rowFrame.y, 0, 0), cellColor, false});
        const glm::vec4 buttonFrame{4, 4, cellWidth - 10, rowHeight - 10};
        const glm::vec4 buttonColor{0.3f, 0.3f, 0.35f, 1};
        auto *button = new v::GUIView(buttonFrame, buttonColor);
        button->SetFlag(v::GUIViewFlag::AcceptsPointer, true);
        button->SetFlag(v::GUIViewFlag::TracksHover, true);
        cell->AddView(button);
        button->Release();
        flat.push_back(
            {buttonFrame + glm::vec4(cellFrame.x, cellFrame.y + rowFrame.y, 0, 0), buttonColor,
             false});
      }
    }
    display->SetCursorPosition(kWidth * 0.5f, kHeight * 0.5f);
    // Spread over the window, each on some view.
    for (int i = 0; i < 256; ++i)
      points.push_back({static_cast<float>((i * 7919) % kWidth),
                        static_cast<float>((i * 104729) % kHeight)});
  }

  CountingContext context;
  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  std::vector<Rect> flat;
  std::vector<glm::vec2> points;
};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

void BM_GUIRenderFrame(benchmark::State &state) {
  Scene &scene = GetScene();
  std::int64_t draws = 0;
  for (auto _ : state) {
    const std::int64_t before = scene.context.draws;
    scene.gui->RenderFrame();
    draws = scene.context.draws - before;
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["views"] = kViews;
  state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_GUIRenderFrame)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFillRects(benchmark::State &state) {
  Scene &scene = GetScene();
  v::Graphics2D &g = *scene.gui->GetGraphics();
  std::int64_t draws = 0;
  for (auto _ : state) {
    const std::int64_t before = scene.context.draws;
    g.Reset();
    bool clipping = false;
    for (const Rect &r : scene.flat) {
      if (r.clips) {
        if (clipping)
          g.PopClip();
        g.FillRect(r.frame, r.color);
        g.PushClip({static_cast<int>(r.frame.x), static_cast<int>(r.frame.y),
                    static_cast<int>(r.frame.z), static_cast<int>(r.frame.w)});
        clipping = true;
      } else {
        g.FillRect(r.frame, r.color);
      }
    }
    if (clipping)
      g.PopClip();
    g.Flush();
    draws = scene.context.draws - before;
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["views"] = kViews;
  state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_ReferenceFillRects)->Unit(benchmark::kMicrosecond);

void BM_GUIHitTest(benchmark::State &state) {
  Scene &scene = GetScene();
  std::size_t i = 0;
  for (auto _ : state) {
    const glm::vec2 &p = scene.points[i++ & 255];
    benchmark::DoNotOptimize(scene.gui->HitTest(p, v::GUIViewFlag::AcceptsPointer));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GUIHitTest);

void BM_GUIPressRelease(benchmark::State &state) {
  Scene &scene = GetScene();
  std::size_t i = 0;
  v::Pointer pointer;
  for (auto _ : state) {
    const glm::vec2 &p = scene.points[i++ & 255];
    pointer.x = p.x;
    pointer.y = p.y;
    pointer.phase = 1;
    scene.gui->DispatchPointer(pointer);
    pointer.phase = 3;
    scene.gui->DispatchPointer(pointer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GUIPressRelease);

void BM_ReferenceHitScan(benchmark::State &state) {
  Scene &scene = GetScene();
  std::size_t i = 0;
  for (auto _ : state) {
    const glm::vec2 &p = scene.points[i++ & 255];
    const Rect *hit = nullptr;
    for (const Rect &r : scene.flat) {
      if (r.frame.x <= p.x && p.x <= r.frame.x + r.frame.z && r.frame.y <= p.y &&
          p.y <= r.frame.y + r.frame.w)
        hit = &r;
    }
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceHitScan);

} // namespace

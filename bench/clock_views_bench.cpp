// Fifty running clocks in view: one frame is the parameters' update (each
// clock writes its uniform and its view rewrites the value field) and the
// GUI frame over the fifty transports, drawn into a context that only
// counts draws.
//
//   BM_RunningClockViewsFrame   update and GUI frame with the clocks running;
//                               counters: relayouts (labels and fields
//                               whose text must be measured again at that
//                               frame) and draws per frame
//   BM_ReferenceStoppedClocks   the reference: the same scene with the
//                               clocks stopped, so nothing changes between
//                               frames and nothing is re-laid
//
// The ratio is what keeping fifty transports live costs per frame; the
// relayout count shows that only the changed texts (one value field per
// clock) are measured again.

#include "QVParameterClock.h"
#include "QVParameterClockView.h"
#include "QVTime.h"

#include "v/v_BuiltInResources.h"
#include "v/v_GUI.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITextField.h"
#include "v/v_RenderContext.h"

#include "qvbench_CountingContext.h"

#include "qvtest_FakeDisplay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kClocks = 50;
constexpr int kColumns = 5;
constexpr float kViewWidth = 380.0f;
constexpr float kViewHeight = 130.0f;
constexpr int kWidth = 1920;
constexpr int kHeight = 1320;

// The model's clock, advanced by one 60 Hz frame per benchmark frame.
std::int64_t gNow = 1700000000000000;
std::int64_t Now() {
  return gNow;
}

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

class Scene {
public:
  Scene() {
    v::LoadBuiltInResources();
    v::RenderContext::SetCurrent(&context);
    QVTime::SetSource(&Now);
    display = std::make_unique<qvtest::FakeDisplay>(kWidth, kHeight);
    gui = display->GetGUI();
    for (int i = 0; i < kClocks; ++i) {
      clocks.push_back(std::make_unique<QVParameterClock>("Clock", "time"));
      auto *view = new QVParameterClockView(clocks.back().get());
      view->SetFrame({static_cast<float>(i % kColumns) * kViewWidth,
                      static_cast<float>(i / kColumns) * kViewHeight, kViewWidth, kViewHeight});
      gui->AddView(view);
      view->Release();
      views.push_back(view);
    }
    gui->RenderFrame();
  }

  void SetRunning(bool running) {
    for (const auto &clock : clocks)
      clock->GetClock().SetRunning(running);
    Frame();
  }

  // The texts that the next draw measures again.
  int Relayouts() {
    int count = 0;
    std::vector<v::GUIView *> stack(gui->children.begin(), gui->children.end());
    while (!stack.empty()) {
      v::GUIView *view = stack.back();
      stack.pop_back();
      // An empty label is never measured, so it stays marked and costs
      // nothing.
      if (const auto *label = dynamic_cast<v::GUILabel *>(view);
          label && label->metricsDirty && !label->text.empty())
        ++count;
      if (const auto *field = dynamic_cast<v::GUITextField *>(view); field && field->mTextDirty)
        ++count;
      stack.insert(stack.end(), view->children.begin(), view->children.end());
    }
    return count;
  }

  // One frame: the model's update, then the GUI.
  void Frame() {
    gNow += 16667;
    for (const auto &clock : clocks)
      clock->Update();
    relayouts = Relayouts();
    gui->RenderFrame();
  }

  qvbench::CountingContext context;
  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  std::vector<std::unique_ptr<QVParameterClock>> clocks;
  std::vector<v::GUIView *> views; // held by the GUI
  int relayouts = 0;
};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

void RunFrames(benchmark::State &state, bool running) {
  Scene &scene = GetScene();
  scene.SetRunning(running);
  std::int64_t draws = 0;
  for (auto _ : state) {
    const std::int64_t before = scene.context.draws;
    scene.Frame();
    draws = scene.context.draws - before;
  }
  state.counters["relayouts"] = scene.relayouts;
  state.counters["draws"] = static_cast<double>(draws);
}

void BM_RunningClockViewsFrame(benchmark::State &state) {
  RunFrames(state, true);
}
BENCHMARK(BM_RunningClockViewsFrame)->Unit(benchmark::kMicrosecond);

void BM_ReferenceStoppedClocks(benchmark::State &state) {
  RunFrames(state, false);
}
BENCHMARK(BM_ReferenceStoppedClocks)->Unit(benchmark::kMicrosecond);

} // namespace

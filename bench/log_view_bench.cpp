// A busy monitor: 1,000 lines added to a full 100-line log view within one
// frame (word wrap on, an 800 x 600 view in DejaVu Sans Mono 12), then the
// one draw of that frame, which re-lays out the log.
//
//   BM_LogViewAddLines          1,000 AddLine calls on a full log (each one
//                               removes the oldest line), time stamps off
//                               and on; the log is drawn, untimed, before
//                               each batch so the batch starts from wrapped
//                               rows as in a real frame
//   BM_LogViewFrameAfterLines   the draw after such a batch: the frame's
//                               single re-layout of the 100 lines plus the
//                               drawing of the rows in view
//
// References in the same run:
//   BM_ReferenceRingOfLines     the same 1,000 lines, stamped the same way
//                               or not, pushed into a plain 100-entry
//                               deque of strings: the least a bounded log
//                               costs
//   BM_ReferenceSetTextFrame    the same 100 lines set at once with SetText
//                               on a plain text area, then one draw: the
//                               layout built from scratch
// Ratios: AddLines / RingOfLines (per line, stamps off and on) and
// FrameAfterLines (stamps on) / SetTextFrame. The render context draws
// nothing: CPU side only.

#include "v/v_BuiltInResources.h"
#include "v/v_GUILogView.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_RenderContext.h"

#include "qvbench_TextScene.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/LocalDateTime.h>
#include <Poco/Timestamp.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {


constexpr int kBatch = 1000;
constexpr std::uint64_t kMaxLines = 100;

struct Scene : qvbench::TextScene {
  Scene() {
    // Monitor-like lines; every seventh is wider than the view and wraps.
    for (int i = 0; i < kBatch; ++i) {
      std::string line = "RECEIVE    | ADDRESS(/1/fader" + std::to_string(i % 16) +
                         ") TYPES(f) FLOAT(0." + std::to_string(1000 + i) + ")";
      if (i % 7 == 0)
        line += " BLOB(00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff 00 11 22 33 44 55 "
                "66 77 88 99 aa bb cc dd ee ff 00 11 22 33 44 55 66 77 88 99 aa bb)";
      lines.push_back(line);
    }
  }
  std::vector<std::string> lines;
};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

// A log view filled to its limit and drawn once.
std::unique_ptr<v::GUILogView, ViewDeleter> MakeFullLog(Scene &scene, bool stamps) {
  std::unique_ptr<v::GUILogView, ViewDeleter> log(new v::GUILogView);
  log->SetFont(scene.font);
  log->SetFrame({0, 0, 800, 600});
  log->OnLayout();
  log->mShowTimestamps = stamps;
  log->SetMaxLines(kMaxLines);
  for (std::uint64_t i = 0; i < kMaxLines; ++i)
    log->AddLine(scene.lines[i], Poco::Timestamp());
  log->Draw(*scene.g);
  scene.g->Reset();
  return log;
}

void AddBatch(Scene &scene, v::GUILogView &log) {
  for (const std::string &line : scene.lines)
    log.AddLine(line, Poco::Timestamp());
}

void BM_LogViewAddLines(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  auto log = MakeFullLog(scene, state.range(0) != 0);
  for (auto _ : state) {
    AddBatch(scene, *log);
    state.PauseTiming();
    log->Draw(*scene.g);
    scene.g->Reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(log->mLineCount);
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(kBatch), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_LogViewAddLines)->Arg(0)->Arg(1)->ArgName("stamps")->Unit(benchmark::kMillisecond);

void BM_LogViewFrameAfterLines(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  auto log = MakeFullLog(scene, true);
  for (auto _ : state) {
    state.PauseTiming();
    AddBatch(scene, *log);
    state.ResumeTiming();
    log->Draw(*scene.g);
    scene.g->Reset();
  }
  state.counters["rows"] = static_cast<double>(log->mLines.size());
}
BENCHMARK(BM_LogViewFrameAfterLines)->Unit(benchmark::kMicrosecond);

void BM_ReferenceRingOfLines(benchmark::State &state) {
  Scene &scene = GetScene();
  const bool stamps = state.range(0) != 0;
  std::deque<std::string> ring;
  for (auto _ : state) {
    for (const std::string &line : scene.lines) {
      if (ring.size() >= kMaxLines)
        ring.pop_front();
      if (stamps)
        ring.push_back(Poco::DateTimeFormatter::format(
                           Poco::LocalDateTime(Poco::DateTime(Poco::Timestamp())),
                           "%H:%M:%S.%i | ") +
                       line);
      else
        ring.push_back(line);
    }
    benchmark::DoNotOptimize(ring.back().data());
  }
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(kBatch), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceRingOfLines)->Arg(0)->Arg(1)->ArgName("stamps")->Unit(benchmark::kMillisecond);

void BM_ReferenceSetTextFrame(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  std::string text;
  const std::string stamp = Poco::DateTimeFormatter::format(
      Poco::LocalDateTime(Poco::DateTime(Poco::Timestamp())), "%H:%M:%S.%i | ");
  for (std::size_t i = kBatch - kMaxLines; i < kBatch; ++i)
    text += stamp + scene.lines[i] + "\n";
  std::unique_ptr<v::GUITextArea, ViewDeleter> area(new v::GUITextArea);
  area->SetFont(scene.font);
  area->SetFrame({0, 0, 800, 600});
  area->OnLayout();
  area->mEditable = false;
  area->Draw(*scene.g);
  scene.g->Reset();
  for (auto _ : state) {
    area->SetText(text);
    area->SetCursorPosition({0, area->mLines.size() - 1}, true);
    area->Draw(*scene.g);
    scene.g->Reset();
  }
  state.counters["rows"] = static_cast<double>(area->mLines.size());
}
BENCHMARK(BM_ReferenceSetTextFrame)->Unit(benchmark::kMicrosecond);

} // namespace

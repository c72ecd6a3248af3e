// The text area's model on a GLSL source of 1k, 10k and 50k lines: SetText
// followed by the first layout pass (font metrics, rows, scroll bars, cursor),
// with word wrap on and off, in an 800 x 600 view measured with DejaVu Sans
// Mono; and GetOffsetFromPos of the last row.
//
// References in the same run:
//   BM_ReferenceSplitAndMeasure   splitting the same text at its line feeds
//                                 and measuring every line once: the least
//                                 any unwrapped layout of it does
//   BM_ReferenceSumLengths        summing a plain array of the same number
//                                 of row lengths
// Ratios: BM_TextAreaSetTextAndFirstPass / BM_ReferenceSplitAndMeasure at the
// same line count, BM_TextAreaOffsetOfLastRow / BM_ReferenceSumLengths.
//
// One long row of 1, 4, 16 and 64 KB, a run without spaces or words with
// spaces between: BM_TextAreaWrapLongRow sets it and lays it out with word
// wrap on; the reference BM_ReferenceMeasureLongRow measures the row once,
// the least any wrap of it does. Ratio: BM_TextAreaWrapLongRow /
// BM_ReferenceMeasureLongRow at each size; it stays flat while wrapping is
// linear in the row's length.

#include "v/v_BuiltInResources.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_RenderContext.h"

#include "qvbench_TextScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {


// A fragment shader's worth of lines, repeated; a few are longer than the
// view so that word wrap has work to do.
const char *const kGlsl[] = {
    "#version 330 core",
    "uniform vec2 iResolution;",
    "uniform float iTime;",
    "out vec4 fragColor;",
    "",
    "float sdSphere(vec3 p, float r) { return length(p) - r; }",
    "void main() {",
    "\tvec2 uv = (gl_FragCoord.xy - 0.5 * iResolution.xy) / iResolution.y;",
    "\tvec3 col = 0.5 + 0.5 * cos(iTime + uv.xyx + vec3(0.0, 2.0, 4.0));",
    "\t// march a ray through the scene and shade the closest hit with a soft light "
    "falling off with the distance to the camera and a little fog",
    "\tfor (int i = 0; i < 64; ++i) { float d = sdSphere(vec3(uv, 1.0) * float(i), 0.5); "
    "if (d < 0.001) break; col *= 0.98; }",
    "\tfragColor = vec4(col, 1.0);",
    "}",
};

std::string MakeSource(std::int64_t lines) { return qvbench::RepeatLines(kGlsl, lines); }

struct Scene : qvbench::TextScene {};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

v::GUITextArea *MakeArea(bool wrap) {
  auto *area = new v::GUITextArea();
  area->SetFrame({0, 0, 800, 600});
  area->OnLayout();
  area->SetFont(GetScene().font);
  area->SetWordWrap(wrap);
  return area;
}

void BM_TextAreaSetTextAndFirstPass(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const std::string text = MakeSource(state.range(0));
  const bool wrap = state.range(1) != 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    v::GUITextArea *area = MakeArea(wrap);
    state.ResumeTiming();
    area->SetText(text);
    area->UpdateLayout(*scene.g);
    state.PauseTiming();
    rows = area->mLines.size();
    area->Release();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextAreaSetTextAndFirstPass)
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
    ->ArgNames({"lines", "wrap"})
    ->Unit(benchmark::kMillisecond);

// `kb` KB in one row: letters only, or words of seven letters and a space.
std::string LongRow(std::int64_t kb, bool spaces) {
  std::string row(static_cast<std::size_t>(kb) * 1024, 'x');
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i] = spaces && i % 8 == 7 ? ' ' : static_cast<char>('a' + i % 26);
  return row;
}

void BM_TextAreaWrapLongRow(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const std::string row = LongRow(state.range(0), state.range(1) != 0);
  v::GUITextArea *area = MakeArea(true);
  std::size_t rows = 0;
  for (auto _ : state) {
    area->SetText(row);
    area->UpdateLayout(*scene.g);
    rows = area->mLines.size();
  }
  area->Release();
  if (rows < 2)
    state.SkipWithError("the row did not wrap");
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}

// The sizes of the long row.
void RowSizes(benchmark::internal::Benchmark *b) {
  b->ArgsProduct({{1, 4, 16, 64}, {0, 1}})->ArgNames({"KB", "spaces"});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_TextAreaWrapLongRow)->Apply(RowSizes);

void BM_ReferenceMeasureLongRow(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const std::string row = LongRow(state.range(0), state.range(1) != 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.g->MeasureText(12, row, scene.font));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}
BENCHMARK(BM_ReferenceMeasureLongRow)->Apply(RowSizes);

void BM_ReferenceSplitAndMeasure(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const std::string text = MakeSource(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> lines;
    float widest = 0.0f;
    std::size_t begin = 0;
    while (begin < text.size()) {
      std::size_t end = text.find('\n', begin);
      if (end == std::string::npos)
        end = text.size();
      lines.emplace_back(text, begin, end - begin);
      widest = std::max(widest, scene.g->MeasureText(12, lines.back(), scene.font));
      begin = end + 1;
    }
    benchmark::DoNotOptimize(widest);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceSplitAndMeasure)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond);

void BM_TextAreaOffsetOfLastRow(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  v::GUITextArea *area = MakeArea(false);
  area->SetText(MakeSource(state.range(0)));
  area->UpdateLayout(*scene.g);
  const v::TextPosition last{0, area->mLines.size() - 1};
  for (auto _ : state)
    benchmark::DoNotOptimize(area->GetOffsetFromPos(last));
  area->Release();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextAreaOffsetOfLastRow)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("lines");

void BM_ReferenceSumLengths(benchmark::State &state) {
  std::vector<std::uint64_t> lengths(static_cast<std::size_t>(state.range(0)), 40);
  for (auto _ : state) {
    benchmark::DoNotOptimize(lengths.data());
    std::uint64_t sum = 0;
    for (std::uint64_t l : lengths)
      sum += l + 1;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceSumLengths)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("lines");

} // namespace

// Editing the text area: a character typed in the middle of a GLSL source
// of 1k, 10k and 50k lines followed by the frame that shows it (the layout
// pass and one draw of an 800 x 600 view), word wrap off and on; and a 1 MB
// paste into a 1k-line source with its layout pass, then its undo with the
// next layout pass.
//
// References in the same run:
//   BM_ReferenceKeystrokeFrame   one character inserted into a string and
//                                the rows of the view drawn with one
//                                DrawTextAt each: the least any keystroke
//                                followed by a frame does
//   BM_ReferenceSplitAndMeasure  the 1 MB text split at its line feeds,
//                                each line's code points counted and its
//                                width measured once: the least any paste
//                                that lays out its lines does
// Ratios: BM_TextAreaKeystrokeFrame / BM_ReferenceKeystrokeFrame, and
// BM_TextAreaPaste1MB, BM_TextAreaUndoPaste1MB / BM_ReferenceSplitAndMeasure.
// Budget: a keystroke's frame within 16 ms at 10k lines.

#include "v/v_BuiltInResources.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_RenderContext.h"
#include "v/v_Text.h"

#include "qvbench_TextScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {


const char *const kGlsl[] = {
    "#version 330 core",
    "uniform vec2 iResolution;",
    "uniform float iTime;",
    "out vec4 fragColor;",
    "",
    "float sdSphere(vec3 p, float r) { return length(p) - r; }",
    "void main() {",
    "    vec2 uv = (gl_FragCoord.xy - 0.5 * iResolution.xy) / iResolution.y;",
    "    vec3 col = 0.5 + 0.5 * cos(iTime + uv.xyx + vec3(0.0, 2.0, 4.0));",
    "    // march a ray through the scene and shade the closest hit with a soft light "
    "falling off with the distance to the camera and a little fog",
    "    for (int i = 0; i < 64; ++i) { float d = sdSphere(vec3(uv, 1.0), 0.5); }",
    "    fragColor = vec4(col, 1.0);",
    "}",
};
constexpr std::size_t kGlslCount = sizeof(kGlsl) / sizeof(kGlsl[0]);

std::string MakeSource(std::size_t lines) {
  return qvbench::RepeatLines(kGlsl, static_cast<std::int64_t>(lines));
}

// About 1 MB of whole lines.
std::string MakeMegabyte() {
  std::string text;
  for (std::size_t i = 0; text.size() < (1u << 20); ++i) {
    text += kGlsl[i % kGlslCount];
    text += '\n';
  }
  return text;
}

struct Scene : qvbench::TextScene {};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

// An 800 x 600 focused area holding the text, laid out and drawn once.
v::GUITextArea *MakeArea(const std::string &text, bool wrap) {
  Scene &scene = GetScene();
  auto *area = new v::GUITextArea();
  area->SetFrame({0, 0, 800, 600});
  area->OnLayout();
  area->SetFont(scene.font);
  area->SetWordWrap(wrap);
  area->mAutoIndent = true;
  area->OnFocusGained();
  area->SetText(text);
  area->Draw(*scene.g);
  scene.g->Reset();
  return area;
}

void BM_TextAreaKeystrokeFrame(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const auto lines = static_cast<std::size_t>(state.range(0));
  v::GUITextArea *area = MakeArea(MakeSource(lines), state.range(1) != 0);
  // The middle line, after its first characters, scrolled into view.
  area->SetCursorOffset(area->GetOffsetFromPos({0, area->mLines.size() / 2}) + 10, true);
  area->Draw(*scene.g);
  scene.g->Reset();
  for (auto _ : state) {
    area->OnTextInput("x");
    area->Draw(*scene.g);
    scene.g->Reset();
  }
  state.counters["rows"] = static_cast<double>(area->mLines.size());
  state.counters["drawn"] = static_cast<double>(area->mVisibleRows);
  area->Release();
}
BENCHMARK(BM_TextAreaKeystrokeFrame)
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
    ->ArgNames({"lines", "wrap"})
    ->Unit(benchmark::kMillisecond);

void BM_ReferenceKeystrokeFrame(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  // As many rows as the area's view shows.
  const float rowHeight = std::ceil(scene.g->GetFontLineGap(12, scene.font) +
                                    scene.g->GetFontLineHeight(12, scene.font));
  const auto rows = static_cast<std::size_t>(592.0f / rowHeight);
  std::string row = kGlsl[8];
  for (auto _ : state) {
    row.insert(10, 1, 'x');
    for (std::size_t r = 0; r < rows; ++r)
      scene.g->DrawTextAt({4.0f, 16.0f + rowHeight * static_cast<float>(r)}, 12, {1, 1, 1, 1},
                          r == rows / 2 ? row : std::string(kGlsl[r % kGlslCount]), scene.font, 0,
                          0.0f);
    scene.g->Reset();
  }
  state.counters["drawn"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReferenceKeystrokeFrame)->Unit(benchmark::kMillisecond);

// Pastes the megabyte into the middle of a 1k-line source; `undo` also times
// undoing it instead of the paste.
void PasteMegabyte(benchmark::State &state, bool undo) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const std::string source = MakeSource(1000);
  const std::string megabyte = MakeMegabyte();
  const bool wrap = state.range(0) != 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    v::GUITextArea *area = MakeArea(source, wrap);
    area->SetCursorPosition({0, area->mLines.size() / 2}, true);
    if (undo) {
      area->InsertText(megabyte);
      area->UpdateLayout(*scene.g);
      state.ResumeTiming();
      area->Undo();
      area->UpdateLayout(*scene.g);
    } else {
      state.ResumeTiming();
      area->InsertText(megabyte);
      area->UpdateLayout(*scene.g);
    }
    state.PauseTiming();
    rows = area->mLines.size();
    area->Release();
    scene.g->Reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(megabyte.size()));
}

void BM_TextAreaPaste1MB(benchmark::State &state) {
  PasteMegabyte(state, false);
}
BENCHMARK(BM_TextAreaPaste1MB)->Arg(0)->Arg(1)->ArgName("wrap")->Unit(benchmark::kMillisecond);

void BM_TextAreaUndoPaste1MB(benchmark::State &state) {
  PasteMegabyte(state, true);
}
BENCHMARK(BM_TextAreaUndoPaste1MB)->Arg(0)->Arg(1)->ArgName("wrap")->Unit(benchmark::kMillisecond);

void BM_ReferenceSplitAndMeasure(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const std::string text = MakeMegabyte();
  for (auto _ : state) {
    std::vector<std::string> lines;
    std::size_t points = 0;
    float widest = 0.0f;
    std::size_t begin = 0;
    while (begin < text.size()) {
      std::size_t end = text.find('\n', begin);
      if (end == std::string::npos)
        end = text.size();
      lines.emplace_back(text, begin, end - begin);
      points += v::Utf8Length(lines.back());
      widest = std::max(widest, scene.g->MeasureText(12, lines.back(), scene.font));
      begin = end + 1;
    }
    benchmark::DoNotOptimize(points);
    benchmark::DoNotOptimize(widest);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReferenceSplitAndMeasure)->Unit(benchmark::kMillisecond);

} // namespace

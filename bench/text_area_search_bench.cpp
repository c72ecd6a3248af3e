// The text area's search and replace on its text model (no drawing):
//   BM_TextAreaNewSearch        a new search for "time" over a GLSL source
//                               of 1k, 10k and 50k lines, every match found
//                               and the current one selected
//   BM_TextAreaReplaceAll       ReplaceAll of every "a" by "bb" over lines
//                               holding ten matches each, 1k to 10k matches
//
// References in the same run:
//   BM_ReferenceFindInText      the same text joined into one string,
//                               lower-cased, and std::string::find of every
//                               (overlapping) "time": the least any search
//                               ignoring letter case does
//   BM_ReferenceReplaceInString one pass building the replaced text as a
//                               new string: the least any replace does
// Ratios: BM_TextAreaNewSearch / BM_ReferenceFindInText at the same line
// count; BM_TextAreaReplaceAll / BM_ReferenceReplaceInString at the same
// number of matches. The growth of BM_TextAreaReplaceAll from 1k to 10k
// matches shows whether replacing stays linear.

#include "v/v_GUITextArea.h"

#include "qvbench_TextScene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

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
    "    float t = mod(iTime, 10.0); // the time of one loop",
    "    fragColor = vec4(col * t, 1.0);",
    "}",
};

std::string MakeSource(std::int64_t lines) { return qvbench::RepeatLines(kGlsl, lines); }

// Lines of ten "a" each; nothing else in them matches.
std::string MakeMatches(std::int64_t matches) {
  std::string text;
  for (std::int64_t i = 0; i < matches / 10; ++i)
    text += "x = a + a + a + a + a + a + a + a + a + a;\n";
  return text;
}

void BM_TextAreaNewSearch(benchmark::State &state) {
  auto *area = new v::GUITextArea;
  area->SetText(MakeSource(state.range(0)));
  for (auto _ : state) {
    area->mSearchText.clear(); // a new search every time
    area->Search("time");
  }
  state.counters["matches"] = static_cast<double>(area->mSearchResults.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  area->Release();
}
BENCHMARK(BM_TextAreaNewSearch)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond);

void BM_ReferenceFindInText(benchmark::State &state) {
  const std::string text = MakeSource(state.range(0));
  std::string lower;
  std::size_t matches = 0;
  for (auto _ : state) {
    // Letter case ignored, as the area's search does by default.
    lower = text;
    for (char &c : lower)
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    matches = 0;
    for (std::size_t at = lower.find("time"); at != std::string::npos;
         at = lower.find("time", at + 1))
      ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceFindInText)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("lines")
    ->Unit(benchmark::kMillisecond);

void BM_TextAreaReplaceAll(benchmark::State &state) {
  const std::string text = MakeMatches(state.range(0));
  std::size_t replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto *area = new v::GUITextArea;
    area->SetText(text);
    area->Search("a");
    replaced = area->mSearchResults.size();
    state.ResumeTiming();
    area->ReplaceAll("a", "bb");
    state.PauseTiming();
    area->Release();
    state.ResumeTiming();
  }
  state.counters["matches"] = static_cast<double>(replaced);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextAreaReplaceAll)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->ArgName("matches")
    ->Unit(benchmark::kMillisecond);

void BM_ReferenceReplaceInString(benchmark::State &state) {
  const std::string text = MakeMatches(state.range(0));
  for (auto _ : state) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
      if (c == 'a')
        out += "bb";
      else
        out += c;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceReplaceInString)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->ArgName("matches")
    ->Unit(benchmark::kMillisecond);

} // namespace

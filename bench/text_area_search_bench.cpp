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
//   BM_TextAreaReplaceAllOverLines  ReplaceAll of 10k "a" by "bb", one
//                               a line over 10k lines, or one every fifth
//                               line over 50k lines
//   BM_ReferenceReplaceOverLines   the plain string replace of the same text
// Ratios: BM_TextAreaNewSearch / BM_ReferenceFindInText at the same line
// count; BM_TextAreaReplaceAll / BM_ReferenceReplaceInString at the same
// number of matches; BM_TextAreaReplaceAllOverLines /
// BM_ReferenceReplaceOverLines at the same matches and lines. The growth of
// BM_TextAreaReplaceAll from 1k to 10k matches, and of the replace over
// lines from 10k to 50k lines, shows whether replacing stays linear.

#include "v/v_GUITextArea.h"

#include "qvbench_TextScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// `lines` lines of which `matches` hold one "a" each, spread evenly.
std::string MakeMatchesOverLines(std::int64_t matches, std::int64_t lines) {
  std::string text;
  const std::int64_t every = std::max<std::int64_t>(lines / std::max<std::int64_t>(matches, 1), 1);
  for (std::int64_t i = 0; i < lines; ++i)
    text += i % every == 0 ? "x = a + 1.0;\n" : "x = y + 1.0;\n";
  return text;
}

// The least any replace does: one pass building the replaced text.
std::string ReplaceInString(const std::string &text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (c == 'a')
      out += "bb";
    else
      out += c;
  }
  return out;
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

// ReplaceAll of every "a" of `text` by "bb" in a fresh area each time; the
// area's set-up and search are not timed. state.range(0) is the number of
// matches the text must hold.
void TimeReplaceAll(benchmark::State &state, const std::string &text) {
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
  if (replaced != static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("the text does not hold the asked number of matches");
  state.counters["matches"] = static_cast<double>(replaced);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TextAreaReplaceAll(benchmark::State &state) {
  TimeReplaceAll(state, MakeMatches(state.range(0)));
}
void MatchCounts(benchmark::internal::Benchmark *b) {
  b->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->ArgName("matches");
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TextAreaReplaceAll)->Apply(MatchCounts);

void TimeReplaceInString(benchmark::State &state, const std::string &text) {
  for (auto _ : state) {
    std::string out = ReplaceInString(text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReferenceReplaceInString(benchmark::State &state) {
  TimeReplaceInString(state, MakeMatches(state.range(0)));
}
BENCHMARK(BM_ReferenceReplaceInString)->Apply(MatchCounts);

void BM_TextAreaReplaceAllOverLines(benchmark::State &state) {
  TimeReplaceAll(state, MakeMatchesOverLines(state.range(0), state.range(1)));
}
void MatchesOverLines(benchmark::internal::Benchmark *b) {
  b->Args({10000, 10000})->Args({10000, 50000})->ArgNames({"matches", "lines"});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TextAreaReplaceAllOverLines)->Apply(MatchesOverLines);

void BM_ReferenceReplaceOverLines(benchmark::State &state) {
  TimeReplaceInString(state, MakeMatchesOverLines(state.range(0), state.range(1)));
}
BENCHMARK(BM_ReferenceReplaceOverLines)->Apply(MatchesOverLines);

} // namespace

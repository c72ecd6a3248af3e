// Cost of highlighting the rows a text area draws each frame. References in
// the same run: copying the row into the scratch string (the text area does
// that for every drawn row anyway) and one global substitution with the
// number rule (the unit every highlighter repeats once per rule).
//
// One long GLSL row of 1, 4, 16 and 64 KB: BM_HighlightLongRow copies and
// highlights it; the reference BM_ReferenceScanLongRow copies it and finds
// every match of the number rule without rewriting anything, the least any
// rule does. Ratio: BM_HighlightLongRow / BM_ReferenceScanLongRow at each
// size; it stays flat while highlighting is linear in the row's length.
#include "v/v_SyntaxHighlightingGLSL.h"
#include "v/v_SyntaxHighlightingHLSL.h"
#include "v/v_SyntaxHighlightingMTLSL.h"

#include <Poco/RegularExpression.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Typical 120-character rows: calls, constructors, numbers, a trailing comment.
const std::string kGLSLRow = "    vec3 col = mix(texture(iChannel0, uv).rgb, vec3(0.25, 0.5, 1.0), "
                             "smoothstep(0.0, 1.0, t)) * 2.0; // blend towards it";
const std::string kHLSLRow = "    float4 c = lerp(tex2D(s0, IN.uv), float4(0.25, 0.5, 1.0, 1.0), "
                             "saturate(t)) * 2.0; // blend the colours in over time";
const std::string kMetalRow =
    "    float4 c = mix(tex.sample(smp, in.uv), float4(0.25, 0.5, 1.0, 1.0), "
    "clamp(t, 0.0, 1.0)) * 2.0; // sampler blend in..";

// A frame's worth of GLSL: 80 rows of about 120 characters, cycling through
// expressions, declarations, preprocessor lines and loops.
std::vector<std::string> FrameRows() {
  const std::string kinds[] = {
      kGLSLRow,
      "    float d = length(max(abs(p) - vec3(0.5, 0.25, 0.75), 0.0)) + min(max(q.x, max(q.y, "
      "q.z)), "
      "0.0) - 0.05 * sin(iTime); ",
      "uniform sampler2D iChannel0; uniform vec3 iResolution; uniform float iTime; uniform int "
      "iFrame; uniform vec4 iMouse; //.",
      "#define ROTATE(p, a) p = cos(a) * p + sin(a) * vec2(p.y, -p.x) // rotate a point around the "
      "origin by the given angle...",
      "    for (int i = 0; i < 64; i++) { vec3 q = p + float(i) * dir * 0.015; total += exp(-2.0 * "
      "length(q)) * 0.125; } // ok.",
  };
  std::vector<std::string> rows;
  for (int i = 0; i < 80; ++i)
    rows.push_back(kinds[i % 5]);
  return rows;
}

std::unique_ptr<v::SyntaxHighlighting> MakeHighlighter(int language) {
  switch (language) {
  case 0:
    return std::make_unique<v::SyntaxHighlightingGLSL>();
  case 1:
    return std::make_unique<v::SyntaxHighlightingHLSL>();
  default:
    return std::make_unique<v::SyntaxHighlightingMTLSL>();
  }
}

const std::string &RowOf(int language) {
  return language == 0 ? kGLSLRow : language == 1 ? kHLSLRow : kMetalRow;
}

// Reference: the copy into the scratch string that precedes every Highlight.
void BM_RowCopy(benchmark::State &state) {
  const std::string &row = kGLSLRow;
  std::string scratch;
  for (auto _ : state) {
    scratch = row;
    benchmark::DoNotOptimize(scratch.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowCopy)->Unit(benchmark::kMicrosecond);

// Reference: copy plus one global substitution with the number rule.
void BM_OneRule(benchmark::State &state) {
  const Poco::RegularExpression numbers(R"re(\b([0-9]*\.[0-9]+|[0-9]+)\b)re", 0, true);
  const std::string numberTemplate = v::SyntaxHighlighting::ColorTemplate("AE81FFFF", "$0");
  std::string scratch;
  for (auto _ : state) {
    scratch = kGLSLRow;
    numbers.subst(scratch, 0, numberTemplate, Poco::RegularExpression::RE_GLOBAL);
    benchmark::DoNotOptimize(scratch.data());
  }
  if (scratch == kGLSLRow)
    state.SkipWithError("the number rule coloured nothing");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneRule)->Unit(benchmark::kMicrosecond);

// Copy plus Highlight of one typical row; arg 0 GLSL, 1 HLSL, 2 Metal.
void BM_HighlightRow(benchmark::State &state) {
  const int language = static_cast<int>(state.range(0));
  const auto highlighter = MakeHighlighter(language);
  const std::string &row = RowOf(language);
  std::string scratch;
  for (auto _ : state) {
    scratch = row;
    highlighter->Highlight(scratch);
    benchmark::DoNotOptimize(scratch.data());
  }
  if (scratch.size() <= row.size())
    state.SkipWithError("the row was not coloured");
  state.SetLabel(highlighter->GetName());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HighlightRow)->DenseRange(0, 2)->ArgName("language")->Unit(benchmark::kMicrosecond);

// A GLSL row of `kb` KB without a comment (a comment would take the rest of
// the row out of every other rule).
std::string LongRow(std::int64_t kb) {
  const std::string unit = "vec3 col = mix(texture(iChannel0, uv).rgb, vec3(0.25, 0.5, 1.0), "
                           "smoothstep(0.0, 1.0, t)) * 2.0; float d = 0.5; ";
  std::string row;
  while (row.size() < static_cast<std::size_t>(kb) * 1024)
    row += unit;
  row.resize(static_cast<std::size_t>(kb) * 1024);
  return row;
}

void BM_HighlightLongRow(benchmark::State &state) {
  v::SyntaxHighlightingGLSL glsl;
  const std::string row = LongRow(state.range(0));
  std::string scratch;
  for (auto _ : state) {
    scratch = row;
    glsl.Highlight(scratch);
    benchmark::DoNotOptimize(scratch.data());
  }
  if (scratch.size() <= row.size())
    state.SkipWithError("the row was not coloured");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}

// The sizes of the long row.
void RowSizes(benchmark::internal::Benchmark *b) {
  b->Arg(1)->Arg(4)->Arg(16)->Arg(64)->ArgName("KB")->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_HighlightLongRow)->Apply(RowSizes);

void BM_ReferenceScanLongRow(benchmark::State &state) {
  const Poco::RegularExpression numbers(R"re(\b([0-9]*\.[0-9]+|[0-9]+)\b)re", 0, true);
  const std::string row = LongRow(state.range(0));
  std::string scratch;
  std::size_t found = 0;
  for (auto _ : state) {
    scratch = row;
    found = 0;
    Poco::RegularExpression::Match match;
    for (std::string::size_type offset = 0;
         numbers.match(scratch, offset, match) > 0 && match.offset != std::string::npos;
         offset = match.offset + match.length)
      ++found;
    benchmark::DoNotOptimize(found);
  }
  if (found == 0)
    state.SkipWithError("no number in the row");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}
BENCHMARK(BM_ReferenceScanLongRow)->Apply(RowSizes);

// A frame of 80 visible GLSL rows, each copied and highlighted as the text
// area draws them.
void BM_HighlightFrame80(benchmark::State &state) {
  v::SyntaxHighlightingGLSL glsl;
  const std::vector<std::string> rows = FrameRows();
  std::string scratch;
  std::size_t marked = 0;
  for (auto _ : state) {
    marked = 0;
    for (const std::string &row : rows) {
      scratch = row;
      glsl.Highlight(scratch);
      marked += scratch.size();
      benchmark::DoNotOptimize(scratch.data());
    }
  }
  std::size_t plain = 0;
  for (const std::string &row : rows)
    plain += row.size();
  if (marked <= plain)
    state.SkipWithError("the rows were not coloured");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_HighlightFrame80)->Unit(benchmark::kMillisecond);

} // namespace

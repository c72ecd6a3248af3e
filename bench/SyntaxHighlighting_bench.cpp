// Cost of highlighting the rows a text area draws each frame. References in
// the same run: copying the row into the scratch string (the text area does
// that for every drawn row anyway) and one global substitution with the
// number rule (the unit every highlighter repeats once per rule).
#include "v/v_SyntaxHighlightingGLSL.h"
#include "v/v_SyntaxHighlightingHLSL.h"
#include "v/v_SyntaxHighlightingMTLSL.h"

#include <Poco/RegularExpression.h>

#include <benchmark/benchmark.h>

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

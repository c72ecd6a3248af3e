// One frame of the text area over a 10,000-line GLSL source with 80 rows in
// view (word wrap off, scrolled to the middle, gutter shown, focused), with
// the GLSL highlighter and without. The text pass walks every row to find the
// visible ones; the gutter pass walks every row to number logical lines.
//
// Reference in the same run:
//   BM_ReferenceDrawVisibleRows   the same 80 rows drawn with one DrawTextAt
//                                 each, plain: the least any drawing of them
//                                 does
// Ratios: BM_TextAreaFrame / BM_ReferenceDrawVisibleRows (highlighter off and
// on). The render context draws nothing, so the figures are the CPU side of
// a frame: layout checks, measuring and glyph quads.

#include "v/v_BuiltInResources.h"
#include "v/v_GUIScrollbar.h"
#include "v/v_GUITextArea.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_RenderContext.h"
#include "v/v_SyntaxHighlightingGLSL.h"

#include "qvbench_TextScene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

const auto &kGlsl = qvbench::kGlslSample;
constexpr std::size_t kGlslCount = sizeof(kGlsl) / sizeof(kGlsl[0]);
constexpr std::int64_t kLines = 10000;
constexpr std::int64_t kVisibleRows = 80;

struct Scene : qvbench::TextScene {
  Scene() : source(qvbench::RepeatLines(kGlsl, kLines)) {}
  std::string source;
};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

void BM_TextAreaFrame(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  v::SyntaxHighlightingGLSL glsl;
  auto *area = new v::GUITextArea();
  area->SetFont(scene.font);
  area->SetWordWrap(false);
  area->SetShowGutter(true);
  area->mLineHighlight = true;
  area->OnFocusGained();
  area->SetText(scene.source);
  area->SetFrame({0, 0, 800, 600});
  area->OnLayout();
  area->UpdateLayout(*scene.g); // metrics, to size the frame for 80 rows
  area->SetFrame({0, 0, 800, kVisibleRows * area->mRowHeight + 8.0f});
  area->OnLayout();
  area->mScrollbarV->SetValue(0.5f);
  area->mScrollbarsDirty = true;
  if (state.range(0) != 0)
    area->mHighlighter = &glsl;
  area->Draw(*scene.g); // settles the layout
  scene.g->Reset();
  for (auto _ : state) {
    area->Draw(*scene.g);
    scene.g->Reset();
  }
  state.counters["rows"] = static_cast<double>(area->mVisibleRows);
  area->Release();
}
BENCHMARK(BM_TextAreaFrame)->Arg(0)->Arg(1)->ArgName("highlighter")->Unit(benchmark::kMicrosecond);

void BM_ReferenceDrawVisibleRows(benchmark::State &state) {
  Scene &scene = GetScene();
  if (scene.font < 0) {
    state.SkipWithError("DejaVu Sans Mono is not installed");
    return;
  }
  const float rowHeight = scene.g->GetFontLineHeight(12, scene.font);
  const std::size_t first = static_cast<std::size_t>(kLines / 2);
  for (auto _ : state) {
    for (std::int64_t r = 0; r < kVisibleRows; ++r)
      scene.g->DrawTextAt({0.0f, 12.0f + rowHeight * static_cast<float>(r)}, 12, {1, 1, 1, 1},
                          kGlsl[(first + static_cast<std::size_t>(r)) % kGlslCount], scene.font, 0,
                          0.0f);
    scene.g->Reset();
  }
  state.counters["rows"] = static_cast<double>(kVisibleRows);
}
BENCHMARK(BM_ReferenceDrawVisibleRows)->Unit(benchmark::kMicrosecond);

} // namespace

// A GUI-like frame through the 2D renderer: 100 views, each clipped to its
// frame, drawing a rounded background, an outline, 18 filled rectangles and
// two lines of 50 glyphs: 10,000 glyph quads and 2,000 shapes, drawn into a
// context that only counts the draws. The reference is
// writing the same vertices and indices straight into plain arrays; the
// ratio frame / reference is the renderer's CPU overhead per vertex written,
// and the "draws" counter is the draw calls per frame.

#include "v/v_BuiltInResources.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_RenderContext.h"

#include "qvbench_CountingContext.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphs = 10000;
constexpr int kShapes = 2000;
constexpr int kViews = 100;

using qvbench::CountingContext;

struct Scene {
  Scene() {
    v::LoadBuiltInResources();
    v::RenderContext::SetCurrent(&context);
    g = std::make_unique<v::Graphics2D>(1920, 1080, v::Graphics2D::kVertexCapacity,
                                        v::Graphics2D::kIndexCapacity);
    // 50 glyphs a line.
    line = "The quick brown fox jumps over the lazy dog 012345";
  }

  void Frame() {
    g->Reset();
    const glm::vec4 panel{0.2f, 0.2f, 0.22f, 1.0f};
    const glm::vec4 edge{0.5f, 0.5f, 0.5f, 1.0f};
    const glm::vec4 text{0.9f, 0.9f, 0.9f, 1.0f};
    for (int view = 0; view < kViews; ++view) {
      const float x = static_cast<float>(view % 5) * 380.0f;
      const float y = static_cast<float>(view / 5) * 52.0f;
      g->PushClip({static_cast<int>(x), static_cast<int>(y), 380, 52});
      g->FillRoundedRect({x, y, 376, 50}, 4, panel);
      g->DrawRect({x, y, 376, 50}, 1, edge);
      for (int k = 0; k < kShapes / kViews - 2; ++k)
        g->FillRect({x + 4 + static_cast<float>(k) * 20, y + 40, 16, 6}, edge);
      g->DrawTextAt({x + 4, y + 16}, 12, text, line, 1, 0, 0);
      g->DrawTextAt({x + 4, y + 32}, 12, text, line, 1, 0, 0);
      g->PopClip();
    }
    g->Flush();
  }

  CountingContext context;
  std::string line;
  std::unique_ptr<v::Graphics2D> g;
};

Scene &GetScene() {
  static Scene scene;
  return scene;
}

void BM_G2DFrame10kGlyphs2kShapes(benchmark::State &state) {
  Scene &scene = GetScene();
  std::int64_t draws = 0;
  for (auto _ : state) {
    const std::int64_t before = scene.context.draws;
    scene.Frame();
    draws = scene.context.draws - before;
  }
  state.counters["draws"] = static_cast<double>(draws);
  state.SetItemsProcessed(state.iterations() * (kGlyphs + kShapes));
}
BENCHMARK(BM_G2DFrame10kGlyphs2kShapes)->Unit(benchmark::kMicrosecond);

// The same 12,000 quads written as plain vertices and indices.
void BM_G2DReferenceRawQuads(benchmark::State &state) {
  std::vector<v::Graphics2D::Vertex> vertices(v::Graphics2D::kVertexCapacity);
  std::vector<std::uint16_t> indices(v::Graphics2D::kIndexCapacity);
  for (auto _ : state) {
    int vc = 0, ic = 0;
    for (int q = 0; q < kGlyphs + kShapes; ++q) {
      if (vc + 4 >= v::Graphics2D::kVertexCapacity) {
        benchmark::DoNotOptimize(vertices.data());
        vc = ic = 0;
      }
      const auto x = static_cast<float>(q % 1900);
      for (int k = 0; k < 4; ++k)
        vertices[static_cast<std::size_t>(vc + k)] = {x + k, x, {255, 255, 255, 255}, 0.5f, 0.5f};
      static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
      for (int k = 0; k < 6; ++k)
        indices[static_cast<std::size_t>(ic + k)] = static_cast<std::uint16_t>(vc + kQuad[k]);
      vc += 4;
      ic += 6;
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetItemsProcessed(state.iterations() * (kGlyphs + kShapes));
}
BENCHMARK(BM_G2DReferenceRawQuads)->Unit(benchmark::kMicrosecond);

} // namespace

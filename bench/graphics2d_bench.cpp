// A GUI-like frame through the 2D renderer: 10,000 glyph-sized quads from
// the atlas and 2,000 shapes, the clip changing every 50 primitives as views
// nest, drawn into a context that only counts the draws. The reference is
// writing the same vertices and indices straight into plain arrays; the
// ratio frame / reference is the renderer's CPU overhead per vertex written,
// and the "draws" counter is the draw calls per frame.

#include "v/v_BuiltInResources.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_RenderContext.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kGlyphs = 10000;
constexpr int kShapes = 2000;
constexpr int kPrimitivesPerClip = 50;

class CountingContext : public v::RenderContext {
public:
  void BindVertexBuffer(v::VertexBuffer *) override {}
  void BindIndexBuffer(v::IndexBuffer *) override {}
  void UpdateTexture(v::TextureResource *, int, int, int, int, int, v::TextureFormat,
                     const void *) override {}
  void UpdateTextureRegion(v::TextureResource *, int, int, int, int, int, v::TextureFormat,
                           const void *) override {}
  void SwapBuffers() override {}
  void Draw(v::PrimitiveType, std::uint32_t, std::uint32_t count, const v::RenderState &,
            std::uint32_t) override {
    ++draws;
    elements += count;
  }
  void Clear(const v::ClearState &) override {}
  std::int64_t draws = 0;
  std::int64_t elements = 0;
};

struct Scene {
  Scene() {
    v::LoadBuiltInResources();
    v::RenderContext::SetCurrent(&context);
    v::Graphics2DResources &r = v::Graphics2DResources::GetInstance();
    const std::vector<std::uint8_t> mask(8 * 12, 255);
    glyph = r.AddImage(mask.data(), 8, 12);
    v::Resources::GetInstance().CreateTextureResource("bench.swatch", 0, v::TextureFormat::RGBA8, 4,
                                                      4, 4, 0, false, 0);
    swatch.reset(v::Resources::GetInstance().GetTexture2D("bench.swatch"));
    g = std::make_unique<v::Graphics2D>(1920, 1080, v::Graphics2D::kVertexCapacity,
                                        v::Graphics2D::kIndexCapacity);
  }

  void Frame() {
    g->Reset();
    int primitive = 0;
    int shapes = 0;
    for (int i = 0; i < kGlyphs; ++i, ++primitive) {
      if (primitive % kPrimitivesPerClip == 0) {
        g->PopClip();
        g->PushClip({(primitive / kPrimitivesPerClip) % 7 * 10, 0, 1800, 1000});
      }
      const auto x = static_cast<float>((i * 9) % 1900);
      const auto y = static_cast<float>((i / 200) * 14 % 1060);
      g->DrawAtlasImage({x, y, 8, 12}, {1, 1, 1, 1}, glyph);
      // One shape every five glyphs, as a panel's backgrounds and frames.
      if (i % 5 == 0 && shapes < kShapes) {
        g->DrawImage({x, y, 40, 16}, {0.2f, 0.2f, 0.2f, 1}, swatch.get(), false, false, 1, {0, 0},
                     {1, 1}, {0, 0});
        ++shapes;
      }
    }
    g->Flush();
  }

  CountingContext context;
  std::int32_t glyph = -1;
  std::unique_ptr<v::Texture2D> swatch;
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

// The glyph cache: 100 code points served warm from the cache against the
// same 100 rasterised cold into an emptied atlas. The warm case is the
// reference; the ratio cold / warm says what the cache saves per frame of
// text.

#include "v/v_Graphics2DResources.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kPixelSize = 16;

const std::vector<std::uint32_t> &Codes() {
  static const std::vector<std::uint32_t> codes = [] {
    std::vector<std::uint32_t> c;
    for (std::uint32_t code = 0x21; code <= 0x7E; ++code) // 94 printable ASCII
      c.push_back(code);
    for (std::uint32_t code = 0xC0; code < 0xC6; ++code) // and 6 accented capitals
      c.push_back(code);
    return c;
  }();
  return codes;
}

void BM_Glyphs100Warm(benchmark::State &state) {
  v::Graphics2DResources &r = v::Graphics2DResources::GetInstance();
  v::Graphics2DFont *font = r.GetFont(1);
  for (std::uint32_t code : Codes())
    r.GetGlyph(font, kPixelSize, code);
  for (auto _ : state) {
    for (std::uint32_t code : Codes())
      benchmark::DoNotOptimize(r.GetGlyph(font, kPixelSize, code));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Codes().size()));
}
BENCHMARK(BM_Glyphs100Warm);

void BM_Glyphs100Cold(benchmark::State &state) {
  v::Graphics2DResources &r = v::Graphics2DResources::GetInstance();
  v::Graphics2DFont *font = r.GetFont(1);
  for (auto _ : state) {
    state.PauseTiming();
    r.ResetGlyphCache();
    state.ResumeTiming();
    for (std::uint32_t code : Codes())
      benchmark::DoNotOptimize(r.GetGlyph(font, kPixelSize, code));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Codes().size()));
}
BENCHMARK(BM_Glyphs100Cold);

} // namespace

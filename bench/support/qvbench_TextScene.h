#pragma once

#include "qvbench_CountingContext.h"

#include "v/v_BuiltInResources.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_RenderContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qvbench {

// What the text benchmarks draw with: a 2D renderer on the counting context
// and the monospaced code font. A benchmark derives its own scene from it to
// add the text it measures.
struct TextScene {
  TextScene() {
    v::LoadBuiltInResources();
    v::RenderContext::SetCurrent(&context);
    g = std::make_unique<v::Graphics2D>(1920, 1080, v::Graphics2D::kVertexCapacity,
                                        v::Graphics2D::kIndexCapacity);
    font = v::Graphics2DResources::GetInstance().LoadFontFromFile(
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  }
  CountingContext context;
  std::unique_ptr<v::Graphics2D> g;
  std::int32_t font = -1;
};

// `count` lines taken in turn from `lines`, each ended by a line feed.
template <std::size_t N>
std::string RepeatLines(const char *const (&lines)[N], std::int64_t count) {
  std::string text;
  for (std::int64_t i = 0; i < count; ++i) {
    text += lines[static_cast<std::size_t>(i) % N];
    text += '\n';
  }
  return text;
}

} // namespace qvbench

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

// A small GLSL fragment shader, a line an entry, that the text benchmarks
// repeat into sources of any length.
inline constexpr const char *kGlslSample[] = {
    "#version 330 core",
    "uniform vec2 iResolution;",
    "uniform float iTime;",
    "out vec4 fragColor;",
    "",
    "float sdSphere(vec3 p, float r) { return length(p) - r; }",
    "void main() {",
    "    vec2 uv = (gl_FragCoord.xy - 0.5 * iResolution.xy) / iResolution.y;",
    "    vec3 col = 0.5 + 0.5 * cos(iTime + uv.xyx + vec3(0.0, 2.0, 4.0));",
    "    // march a ray through the scene",
    "    for (int i = 0; i < 64; ++i) { float d = sdSphere(vec3(uv, 1.0), 0.5); }",
    "    fragColor = vec4(col, 1.0);",
    "}",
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

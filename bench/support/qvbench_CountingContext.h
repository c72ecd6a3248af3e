#pragma once

#include "v/v_RenderContext.h"

#include <cstdint>

namespace qvbench {

// A render context that sends nothing to a device and only counts the draw
// calls and the elements they name: what the 2D and GUI benchmarks measure
// is the work before the device.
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

} // namespace qvbench

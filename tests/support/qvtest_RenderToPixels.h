#pragma once

// Drawing through a framework render context into a small target and
// reading it back, for tests that compare pixels.

#include "v/v_Buffer.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderTarget.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"

#include <Poco/Buffer.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace qvtest {

// Runs `draw` with a new RGBA8 target of width × height as the context's
// target and viewport, inside the context's frame; the read-back, R, G, B,
// A, top row first (empty when nothing could be read). The target's device
// object is released again.
inline std::vector<std::uint8_t> RenderToPixels(v::RenderContext &context, int width, int height,
                                                const std::function<void()> &draw) {
  v::TextureResource resource("qvtest.render.target", v::TextureFormat::RGBA8, width, height, 4,
                              false, 1, false, 0, false);
  v::Texture2D texture(&resource);
  v::RenderTarget target;
  target.SetColorAttachment(0, &texture, true);
  context.renderTarget = &target;
  context.viewport = {0, 0, width, height};
  draw();
  context.renderTarget = nullptr;
  std::unique_ptr<Poco::Buffer<std::uint8_t>> read(context.ReadPixels(&resource));
  context.GetDevice()->ReleaseTexture(&resource);
  return read ? std::vector<std::uint8_t>(read->begin(), read->end()) : std::vector<std::uint8_t>{};
}

// A quad over the whole target, drawn as a triangle strip with the two
// stages' parameters: "a_position" (FLOAT2) and, when asked for,
// "a_texcoord" (FLOAT2, (0, 0) at the top left). The device objects made
// for it are released when it goes, so it must go before the device.
class FullTargetQuad {
public:
  FullTargetQuad(v::ShaderParameters *vertex, v::ShaderParameters *fragment, bool texcoords)
      : vertices_(4, texcoords ? 16 : 8, v::Buffer::STATIC, 1) {
    format_.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    if (texcoords)
      format_.AddAttribute("a_texcoord", v::VertexElementType::FLOAT2, v::VertexSemantic::TEXCOORD);
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    auto *bytes = static_cast<std::uint8_t *>(vertices_.Lock(v::Buffer::WRITE));
    const std::size_t stride = texcoords ? 16 : 8;
    for (int i = 0; i < 4; ++i)
      std::memcpy(bytes + i * stride, corners[i], stride);
    vertices_.Unlock();
    state_.vertexFormat = &format_;
    state_.vertexBuffers[0] = &vertices_;
    state_.parameters[v::ShaderStage::Vertex] = vertex;
    state_.parameters[v::ShaderStage::Fragment] = fragment;
  }
  ~FullTargetQuad() {
    if (device_ != nullptr) {
      device_->ReleaseVertexBuffer(&vertices_);
      device_->ReleaseVertexFormat(&format_);
    }
  }
  FullTargetQuad(const FullTargetQuad &) = delete;
  FullTargetQuad &operator=(const FullTargetQuad &) = delete;

  void Draw(v::RenderContext &context) {
    device_ = context.GetDevice();
    context.Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state_, 1);
  }

private:
  v::VertexFormat format_;
  v::VertexBuffer vertices_;
  v::RenderState state_;
  v::RenderDevice *device_ = nullptr;
};

} // namespace qvtest

#pragma once

// A GL renderbuffer of the GL back-end this library is built for. Render
// targets are made of textures; renderbuffers are kept for framebuffers that
// need storage nobody samples. Internal to the back-end libraries and their
// tests.

#include "v/v_ShaderTypes.h"
#include "v_renderer_gl/v_GLFunctions.h"

#include <cstdint>

namespace v::VGL_NAMESPACE {

class PdrRenderDevice;

class PdrRenderbuffer {
public:
  struct Description {
    std::int32_t width = 0;
    std::int32_t height = 0;
    TextureFormat format = TextureFormat::None;
    std::int32_t samples = 0;
  };

  // Generates and binds a renderbuffer with storage of the format's internal
  // format, multisampled when more than one sample is asked for and the
  // context can.
  PdrRenderbuffer(PdrRenderDevice &device, const Description &description);
  ~PdrRenderbuffer();

  PdrRenderbuffer(const PdrRenderbuffer &) = delete;
  PdrRenderbuffer &operator=(const PdrRenderbuffer &) = delete;

  GLuint GetName() const { return name_; }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }

private:
  GLuint name_ = 0;
  std::int32_t width_;
  std::int32_t height_;
};

} // namespace v::VGL_NAMESPACE

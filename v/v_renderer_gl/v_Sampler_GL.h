#pragma once

// One combination of sampling codes shared by every texture that uses it:
// a GL sampler object on the desktop back-ends, the codes alone on OpenGL
// ES 2, which has no sampler objects. Internal to the back-end libraries and
// their tests.

#include "v/v_Texture.h"
#include "v_renderer_gl/v_GLFunctions.h"

namespace v::VGL_NAMESPACE {

class PdrRenderDevice;

class PdrSampler {
public:
  // Creates the GL sampler (when the context has sampler objects) and sets
  // its filters, wraps and depth comparison from the codes.
  PdrSampler(PdrRenderDevice &device, const SamplerState &state);
  ~PdrSampler();

  PdrSampler(const PdrSampler &) = delete;
  PdrSampler &operator=(const PdrSampler &) = delete;

  // Makes the sampler the one of texture unit `unit`; nothing on OpenGL ES 2.
  void Bind(GLuint unit) const;

  const SamplerState &GetState() const { return state_; }
  // 0 where there is no GL sampler.
  GLuint GetName() const { return name_; }

private:
  SamplerState state_;
  GLuint name_ = 0;
};

} // namespace v::VGL_NAMESPACE

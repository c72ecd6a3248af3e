/*
 * Turns sampling codes into a GL sampler object, whose parameters replace the texture's own on
 * each unit it is bound to.
 */
#include "v_renderer_gl/v_Sampler_GL.h"

#include "v_renderer_gl/v_GLTextureValues.h"

namespace v::VGL_NAMESPACE {

PdrSampler::PdrSampler(PdrRenderDevice &, const SamplerState &state) : state_(state) {
#if !VGL_ES2
  // Without sampler objects name_ stays 0, which makes the destructor skip the delete call.
  if (!gl::GenSamplers)
    return;
  gl::GenSamplers(1, &name_);
  gl::SamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, ToGLMinFilter(state_.minFilter));
  gl::SamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, ToGLMagFilter(state_.magFilter));
  gl::SamplerParameteri(name_, GL_TEXTURE_WRAP_S, ToGLWrap(state_.wrapS));
  gl::SamplerParameteri(name_, GL_TEXTURE_WRAP_T, ToGLWrap(state_.wrapT));
  gl::SamplerParameteri(name_, GL_TEXTURE_COMPARE_FUNC, ToGLCompareFunc(state_.compare));
  gl::SamplerParameteri(name_, GL_TEXTURE_COMPARE_MODE, ToGLCompareMode(state_.compare));
#endif
}

PdrSampler::~PdrSampler() {
#if !VGL_ES2
  if (name_ != 0)
    gl::DeleteSamplers(1, &name_);
#endif
}

// The unit is a zero-based index: 2 for the third unit, not GL_TEXTURE2.
void PdrSampler::Bind(GLuint unit) const {
#if !VGL_ES2
  if (gl::BindSampler)
    gl::BindSampler(unit, name_);
#else
  (void)unit;
#endif
}

} // namespace v::VGL_NAMESPACE

#pragma once

// One compiled GL shader of the GL back-end this library is built for.
// Internal to the back-end libraries and their tests.

#include "v_renderer_gl/v_GLFunctions.h"

#include <string>

namespace v {
class ShaderResource;
}

namespace v::VGL_NAMESPACE {

class PdrRenderDevice;

class PdrShader {
public:
  // Reads the resource's source for the default device, puts the back-end's
  // version prefix in front of a text that does not start with "#version",
  // and compiles it. A stage kind the back-end has no GL shader for keeps
  // name 0 and takes no part in linking. Compile errors are not acted on
  // here: the device's stage checks report them, and the failed shader
  // leaves its program unlinked.
  PdrShader(PdrRenderDevice &device, ShaderResource *resource);
  ~PdrShader();

  PdrShader(const PdrShader &) = delete;
  PdrShader &operator=(const PdrShader &) = delete;

  GLuint GetName() const { return name_; }
  ShaderResource *GetResource() const { return resource_; }

  // The text handed to GL for `source`: the source with the back-end's
  // prefix when its first eight bytes are not exactly "#version".
  static std::string PrefixSource(const std::string &source);
  // Whether PrefixSource puts anything in front of `source`.
  static bool NeedsPrefix(const std::string &source);
  // The GL shader kind of a stage, 0 when the back-end has none.
  static GLenum ToGLShaderType(int resourceType);

private:
  GLuint name_ = 0;
  ShaderResource *resource_;
};

} // namespace v::VGL_NAMESPACE

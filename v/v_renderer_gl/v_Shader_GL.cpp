#include "v_renderer_gl/v_Shader_GL.h"

#include "v_renderer_gl/v_RenderDevice_GL.h"

#include "v/v_Log.h"
#include "v/v_Resource.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <vector>

namespace v::VGL_NAMESPACE {

namespace {

#if VGL_GL2
constexpr const char *kPrefix = "#version 120\n";
#elif VGL_ES2
// Fragment shaders use derivatives freely; ES 2 has them only through the
// extension.
constexpr const char *kPrefix = "#version 100\n#extension GL_OES_standard_derivatives : enable\n";
#else
// Core-profile and OpenGL ES 3 sources carry their own version line.
constexpr const char *kPrefix = "";
#endif

} // namespace

bool PdrShader::NeedsPrefix(const std::string &source) {
  return source.compare(0, 8, "#version") != 0 && kPrefix[0] != '\0';
}

std::string PdrShader::PrefixSource(const std::string &source) {
  if (!NeedsPrefix(source))
    return source;
  return kPrefix + source;
}

GLenum PdrShader::ToGLShaderType(int resourceType) {
  switch (static_cast<ShaderResourceType>(resourceType)) {
  case ShaderResourceType::Vertex:
    return GL_VERTEX_SHADER;
  case ShaderResourceType::Fragment:
    return GL_FRAGMENT_SHADER;
#if VGL_API3
  case ShaderResourceType::TessControl:
    return GL_TESS_CONTROL_SHADER;
  case ShaderResourceType::TessEval:
    return GL_TESS_EVALUATION_SHADER;
  case ShaderResourceType::Geometry:
    return GL_GEOMETRY_SHADER;
  case ShaderResourceType::Compute:
    return GL_COMPUTE_SHADER;
#endif
  default:
    return 0;
  }
}

PdrShader::PdrShader(PdrRenderDevice &device, ShaderResource *resource) : resource_(resource) {
  if (resource_ == nullptr)
    return;
  // The default device's source: the drawing device is the default one.
  // A stored text that no evaluation has taken yet is not drawn.
  const std::string text = PrefixSource(resource_->GetDrawnSource(""));
  const GLenum type = ToGLShaderType(static_cast<int>(resource_->GetType()));
  // The evaluation's check has just compiled this very text, as a rule.
  bool adopted = false;
  if (type != 0) {
    name_ = device.TakeCheckedShader(type, text);
    adopted = name_ != 0;
    if (!adopted)
      name_ = gl::CreateShader(type);
  }

  Poco::Logger &logger = Log::GetLogger("v");
  if (logger.debug()) {
    logger.debug(Poco::format("v.gl.PdrShader: CONSTRUCT: ID[%?d] RES['%s']%s", name_,
                              resource_->GetId(), std::string(adopted ? " (checked)" : "")));
  }
  if (name_ == 0 || adopted)
    return;

  const GLchar *strings[] = {text.c_str()};
  gl::ShaderSource(name_, 1, strings, nullptr);
  gl::CompileShader(name_);
  GLint status = GL_FALSE;
  gl::GetShaderiv(name_, GL_COMPILE_STATUS, &status);
  // Users see the errors through the device's checks; the debug log keeps
  // them for whoever runs with debug output.
  if (status != GL_TRUE && logger.debug()) {
    GLint length = 0;
    gl::GetShaderiv(name_, GL_INFO_LOG_LENGTH, &length);
    std::vector<GLchar> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    gl::GetShaderInfoLog(name_, static_cast<GLsizei>(log.size()), nullptr, log.data());
    logger.debug(Poco::format("v.gl.PdrShader: compile failed: RES['%s']: %s", resource_->GetId(),
                              std::string(log.data())));
  }
}

PdrShader::~PdrShader() {
  if (name_ != 0)
    gl::DeleteShader(name_);
}

} // namespace v::VGL_NAMESPACE

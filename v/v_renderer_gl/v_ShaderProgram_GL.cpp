#include "v_renderer_gl/v_ShaderProgram_GL.h"

#include "v/v_Resource.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Uniform_GL.h"

namespace v::VGL_NAMESPACE {

namespace {

// Names longer than this are cut by GL; nothing the editor declares comes
// near it.
constexpr GLsizei kNameBufferSize = 256;

} // namespace

PdrShaderProgram::PdrShaderProgram(const Slots &slots) : slots_(slots) {
  name_ = gl::CreateProgram();
  Link();
}

PdrShaderProgram::~PdrShaderProgram() {
  if (name_ != 0)
    gl::DeleteProgram(name_);
}

void PdrShaderProgram::Link() {
  for (PdrShader *shader : slots_) {
    if (shader == nullptr || shader->GetResource() == nullptr)
      continue;
    // A parameter used by two stages is one uniform; the later stage's
    // declaration wins.
    for (const ShaderParameterInfo &info : shader->GetResource()->GetParameters())
      uniforms_[info.id] = std::make_unique<PdrUniform>(info.type, info.id, info.count);
    if (shader->GetName() != 0)
      gl::AttachShader(name_, shader->GetName());
  }
  gl::LinkProgram(name_);

  GLchar buffer[kNameBufferSize];
  GLint count = 0;
  gl::GetProgramiv(name_, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    buffer[0] = '\0';
    gl::GetActiveUniform(name_, static_cast<GLuint>(i), kNameBufferSize, &length, &size, &type,
                         buffer);
    std::string name(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
    // Arrays are reported as their first element.
    const std::size_t bracket = name.find('[');
    if (bracket != std::string::npos)
      name.resize(bracket);
    uniformLocations_[name] = gl::GetUniformLocation(name_, name.c_str());
  }

  count = 0;
  gl::GetProgramiv(name_, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    buffer[0] = '\0';
    gl::GetActiveAttrib(name_, static_cast<GLuint>(i), kNameBufferSize, &length, &size, &type,
                        buffer);
    const std::string name(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
    attributeLocations_[name] = gl::GetAttribLocation(name_, name.c_str());
  }
}

GLint PdrShaderProgram::GetAttributeLocation(const std::string &name) const {
  const auto it = attributeLocations_.find(name);
  return it != attributeLocations_.end() ? it->second : -1;
}

GLint PdrShaderProgram::GetUniformLocation(const std::string &name) const {
  const auto it = uniformLocations_.find(name);
  return it != uniformLocations_.end() ? it->second : -1;
}

PdrUniform *PdrShaderProgram::GetUniform(const std::string &id) const {
  const auto it = uniforms_.find(id);
  return it != uniforms_.end() ? it->second.get() : nullptr;
}

void PdrShaderProgram::UploadUniform(PdrUniform &uniform) {
  if (!uniform.IsModified())
    return;
  // A declared parameter that the compiler removed goes to -1, which GL
  // ignores.
  const GLint location = GetUniformLocation(uniform.GetId());
  const GLsizei count = uniform.GetCount();
  const auto *ints = static_cast<const GLint *>(uniform.GetData());
  const auto *floats = static_cast<const GLfloat *>(uniform.GetData());
  if (uniform.GetDataSize() > 0) {
    switch (uniform.GetType()) {
    case ShaderParameterType::Int1:
      gl::Uniform1iv(location, count, ints);
      break;
    case ShaderParameterType::Int2:
      gl::Uniform2iv(location, count, ints);
      break;
    case ShaderParameterType::Int3:
      gl::Uniform3iv(location, count, ints);
      break;
    case ShaderParameterType::Int4:
      gl::Uniform4iv(location, count, ints);
      break;
    case ShaderParameterType::Float1:
      gl::Uniform1fv(location, count, floats);
      break;
    case ShaderParameterType::Float2:
      gl::Uniform2fv(location, count, floats);
      break;
    case ShaderParameterType::Float3:
      gl::Uniform3fv(location, count, floats);
      break;
    case ShaderParameterType::Float4:
      gl::Uniform4fv(location, count, floats);
      break;
    // Stored column after column, as GL reads them untransposed.
    case ShaderParameterType::FloatMat22:
      gl::UniformMatrix2fv(location, count, GL_FALSE, floats);
      break;
    case ShaderParameterType::FloatMat33:
      gl::UniformMatrix3fv(location, count, GL_FALSE, floats);
      break;
    case ShaderParameterType::FloatMat44:
      gl::UniformMatrix4fv(location, count, GL_FALSE, floats);
      break;
    // A sampler or image uniform holds one unit number, whatever its count.
    case ShaderParameterType::Sampler:
    case ShaderParameterType::Image:
      gl::Uniform1iv(location, 1, ints);
      break;
    default:
      break;
    }
  }
  uniform.SetModified(false);
}

} // namespace v::VGL_NAMESPACE

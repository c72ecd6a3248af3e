#include "v_renderer_gl/v_ShaderProgram_GL.h"

#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Uniform_GL.h"

#include <algorithm>

namespace v::VGL_NAMESPACE {

namespace {

// Names longer than this are cut by GL; nothing the editor declares comes
// near it.
constexpr GLsizei kNameBufferSize = 256;

// Whether GL takes the parameter's value for a uniform of the type.
bool Sets(ShaderParameterType parameter, GLenum uniform) {
  return ShaderParameterSetsUniform(parameter, GLSLValueTypeName(uniform));
}

// What the log says of a parameter whose value the uniform of its name
// cannot take.
std::string MismatchText(const std::string &name, ShaderParameterType parameter, GLenum uniform) {
  return ShaderParameterMismatchText(name, parameter, GLSLValueTypeName(uniform));
}

} // namespace

const char *GLSLValueTypeName(GLenum type) {
  switch (type) {
  case GL_FLOAT:
    return "float";
  case GL_FLOAT_VEC2:
    return "vec2";
  case GL_FLOAT_VEC3:
    return "vec3";
  case GL_FLOAT_VEC4:
    return "vec4";
  case GL_INT:
    return "int";
  case GL_INT_VEC2:
    return "ivec2";
  case GL_INT_VEC3:
    return "ivec3";
  case GL_INT_VEC4:
    return "ivec4";
  case GL_BOOL:
    return "bool";
  case GL_BOOL_VEC2:
    return "bvec2";
  case GL_BOOL_VEC3:
    return "bvec3";
  case GL_BOOL_VEC4:
    return "bvec4";
  case GL_FLOAT_MAT2:
    return "mat2";
  case GL_FLOAT_MAT3:
    return "mat3";
  case GL_FLOAT_MAT4:
    return "mat4";
#if VGL_API3
  case GL_UNSIGNED_INT:
    return "uint";
  case GL_UNSIGNED_INT_VEC2:
    return "uvec2";
  case GL_UNSIGNED_INT_VEC3:
    return "uvec3";
  case GL_UNSIGNED_INT_VEC4:
    return "uvec4";
  case GL_FLOAT_MAT2x3:
    return "mat2x3";
  case GL_FLOAT_MAT2x4:
    return "mat2x4";
  case GL_FLOAT_MAT3x2:
    return "mat3x2";
  case GL_FLOAT_MAT3x4:
    return "mat3x4";
  case GL_FLOAT_MAT4x2:
    return "mat4x2";
  case GL_FLOAT_MAT4x3:
    return "mat4x3";
#endif
  default:
    return "";
  }
}

PdrShaderProgram::PdrShaderProgram(const Slots &slots) : slots_(slots) {
  name_ = gl::CreateProgram();
  Link();
  GLint status = GL_FALSE;
  gl::GetProgramiv(name_, GL_LINK_STATUS, &status);
  linked_ = status == GL_TRUE;
}

#if VGL_API3
PdrShaderProgram::PdrShaderProgram(const Slots &slots, SeparableTag)
    : slots_(slots), separable_(true) {
  name_ = gl::CreateProgram();
  // Set before the link: the program then keeps every output and input of
  // its stage, to be matched with the neighbouring stages' programs.
  gl::ProgramParameteri(name_, GL_PROGRAM_SEPARABLE, GL_TRUE);
  Link();
  GLint status = GL_FALSE;
  gl::GetProgramiv(name_, GL_LINK_STATUS, &status);
  linked_ = status == GL_TRUE;
  if (linked_) {
    inputs_ = ReadInterface(GL_PROGRAM_INPUT);
    outputs_ = ReadInterface(GL_PROGRAM_OUTPUT);
  }
}

PdrShaderProgram::Interface PdrShaderProgram::ReadInterface(GLenum which) const {
  Interface variables;
  GLint count = 0;
  gl::GetProgramInterfaceiv(name_, which, GL_ACTIVE_RESOURCES, &count);
  const GLenum properties[] = {GL_TYPE, GL_ARRAY_SIZE, GL_LOCATION};
  for (GLint i = 0; i < count; ++i) {
    GLchar buffer[kNameBufferSize];
    GLsizei length = 0;
    buffer[0] = '\0';
    gl::GetProgramResourceName(name_, which, static_cast<GLuint>(i), kNameBufferSize, &length,
                               buffer);
    InterfaceVariable variable;
    variable.name.assign(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
    if (variable.name.compare(0, 3, "gl_") == 0)
      continue;
    GLint values[3] = {0, 0, -1};
    gl::GetProgramResourceiv(name_, which, static_cast<GLuint>(i), 3, properties, 3, nullptr,
                             values);
    variable.type = values[0];
    variable.arraySize = values[1];
    variable.location = values[2];
    variables.push_back(std::move(variable));
  }
  std::sort(variables.begin(), variables.end());
  return variables;
}

PdrShaderProgram::PdrShaderProgram(const Slots &slots, const Stages &stages)
    : slots_(slots), stages_(stages), pipeline_(true), linked_(true) {
  // The pass's declarations as one linked program of its stages takes them:
  // in stage order, a later declaration of an id replaces the earlier one.
  std::map<std::string, const ShaderParameterInfo *> declarations;
  for (PdrShader *shader : slots_) {
    if (shader == nullptr || shader->GetResource() == nullptr)
      continue;
    for (const ShaderParameterInfo &info : shader->GetResource()->GetParameters())
      declarations[info.id] = &info;
  }
  // In one linked program a name is one uniform, whichever stages read it:
  // a value attached to one stage reaches every stage that has a uniform of
  // that name, whether or not that stage declares the parameter itself.
  for (const auto &[id, info] : declarations) {
    Parameter &parameter = parameters_[id];
    for (PdrShaderProgram *stage : stages_) {
      if (stage == nullptr)
        continue;
      PdrUniform *uniform = stage->GetUniform(id);
      const auto active = stage->uniformTypes_.find(id);
      if (uniform == nullptr && active != stage->uniformTypes_.end()) {
        uniform = stage->UndeclaredUniform(*info);
        // The stage's own declarations were checked when it linked.
        if (!Sets(info->type, active->second))
          typeMismatches_.push_back(MismatchText(id, info->type, active->second));
      }
      if (uniform == nullptr)
        continue;
      parameter.targets[parameter.count++] = {stage, uniform};
      if (parameter.glType == 0 && active != stage->uniformTypes_.end())
        parameter.glType = active->second;
    }
  }
  // Vertex attributes are read by the vertex stage alone.
  if (const PdrShaderProgram *vertex = stages_[ShaderStage::Vertex])
    attributeLocations_ = vertex->attributeLocations_;
}
#endif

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
  for (const auto &[id, uniform] : uniforms_)
    parameters_[id] = Parameter{{Parameter::Target{this, uniform.get()}}, 1};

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
    uniformTypes_[name] = type;
    if (const auto parameter = parameters_.find(name); parameter != parameters_.end())
      parameter->second.glType = type;
    const auto declared = uniforms_.find(name);
    if (declared != uniforms_.end() && !Sets(declared->second->GetType(), type))
      typeMismatches_.push_back(MismatchText(name, declared->second->GetType(), type));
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

#if VGL_API3
PdrUniform *PdrShaderProgram::UndeclaredUniform(const ShaderParameterInfo &declaration) {
  // Several pipelines may share a stage program (a pass whose other stages
  // changed): those whose declarations of the name agree share one value,
  // so that what one of them sent is known to the others.
  for (const std::unique_ptr<PdrUniform> &uniform : undeclared_) {
    if (uniform->GetId() == declaration.id && uniform->GetType() == declaration.type &&
        uniform->GetCount() == declaration.count)
      return uniform.get();
  }
  undeclared_.push_back(
      std::make_unique<PdrUniform>(declaration.type, declaration.id, declaration.count));
  return undeclared_.back().get();
}
#endif

const PdrShaderProgram::Parameter *PdrShaderProgram::FindParameter(const std::string &id) const {
  const auto it = parameters_.find(id);
  return it != parameters_.end() ? &it->second : nullptr;
}

void PdrShaderProgram::Parameter::CopyFrom(const ShaderParameter &value) const {
  for (std::size_t i = 0; i < count; ++i) {
    targets[i].uniform->CopyFrom(value);
    targets[i].program->UploadUniform(*targets[i].uniform);
  }
}

void PdrShaderProgram::Parameter::SetInt(std::int32_t value) const {
  for (std::size_t i = 0; i < count; ++i) {
    targets[i].uniform->SetInt(value);
    targets[i].program->UploadUniform(*targets[i].uniform);
  }
}

// A linked program takes its values through the current program; a
// separable one is addressed by name, whatever is current.
#if VGL_API3
#define VGL_SEND(call, ...)                                                                        \
  (separable_ ? gl::Program##call(name_, __VA_ARGS__) : gl::call(__VA_ARGS__))
#else
#define VGL_SEND(call, ...) gl::call(__VA_ARGS__)
#endif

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
      VGL_SEND(Uniform1iv, location, count, ints);
      break;
    case ShaderParameterType::Int2:
      VGL_SEND(Uniform2iv, location, count, ints);
      break;
    case ShaderParameterType::Int3:
      VGL_SEND(Uniform3iv, location, count, ints);
      break;
    case ShaderParameterType::Int4:
      VGL_SEND(Uniform4iv, location, count, ints);
      break;
    case ShaderParameterType::Float1:
      VGL_SEND(Uniform1fv, location, count, floats);
      break;
    case ShaderParameterType::Float2:
      VGL_SEND(Uniform2fv, location, count, floats);
      break;
    case ShaderParameterType::Float3:
      VGL_SEND(Uniform3fv, location, count, floats);
      break;
    case ShaderParameterType::Float4:
      VGL_SEND(Uniform4fv, location, count, floats);
      break;
    // Stored column after column, as GL reads them untransposed.
    case ShaderParameterType::FloatMat22:
      VGL_SEND(UniformMatrix2fv, location, count, GL_FALSE, floats);
      break;
    case ShaderParameterType::FloatMat33:
      VGL_SEND(UniformMatrix3fv, location, count, GL_FALSE, floats);
      break;
    case ShaderParameterType::FloatMat44:
      VGL_SEND(UniformMatrix4fv, location, count, GL_FALSE, floats);
      break;
    // A sampler or image uniform holds one unit number, whatever its count.
    case ShaderParameterType::Sampler:
    case ShaderParameterType::Image:
      VGL_SEND(Uniform1iv, location, 1, ints);
      break;
    default:
      break;
    }
  }
  uniform.SetModified(false);
}

#undef VGL_SEND

} // namespace v::VGL_NAMESPACE

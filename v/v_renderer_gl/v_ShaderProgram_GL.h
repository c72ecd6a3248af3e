#pragma once

// One linked GL program of the GL back-end this library is built for, with
// its uniform and attribute locations and its own copy of every declared
// parameter's value. Internal to the back-end libraries and their tests.

#include "v/v_ShaderTypes.h"
#include "v_renderer_gl/v_GLFunctions.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace v::VGL_NAMESPACE {

class PdrShader;
class PdrUniform;

class PdrShaderProgram {
public:
  // The stage slots in ShaderStage::Type order; a slot without a stage is
  // null.
  using Slots = std::array<PdrShader *, ShaderStage::kCount>;

  // Creates the GL program from the stages (not owned) and links it once.
  // Link errors are not acted on here: the device's program checks report
  // them, and a failed program has empty location tables.
  explicit PdrShaderProgram(const Slots &slots);
  ~PdrShaderProgram();

  PdrShaderProgram(const PdrShaderProgram &) = delete;
  PdrShaderProgram &operator=(const PdrShaderProgram &) = delete;

  GLuint GetName() const { return name_; }
  const Slots &GetSlots() const { return slots_; }

  // -1 when the name is not an active attribute or uniform. An array
  // uniform is found under its name without "[0]".
  GLint GetAttributeLocation(const std::string &name) const;
  GLint GetUniformLocation(const std::string &name) const;
  // The program's value of a declared parameter id, or null.
  PdrUniform *GetUniform(const std::string &id) const;
  // Sends a modified uniform to GL and clears its modified flag; an
  // unmodified one costs nothing. The program must be current (glUseProgram)
  // on the calling thread's context.
  void UploadUniform(PdrUniform &uniform);

  const std::map<std::string, GLint> &GetUniformLocations() const { return uniformLocations_; }
  const std::map<std::string, GLint> &GetAttributeLocations() const { return attributeLocations_; }
  const std::map<std::string, std::unique_ptr<PdrUniform>> &GetUniforms() const {
    return uniforms_;
  }

private:
  void Link();

  GLuint name_ = 0;
  Slots slots_;
  std::map<std::string, GLint> uniformLocations_;
  std::map<std::string, GLint> attributeLocations_;
  std::map<std::string, std::unique_ptr<PdrUniform>> uniforms_;
};

} // namespace v::VGL_NAMESPACE

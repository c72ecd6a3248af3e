#pragma once

// One program of the GL back-end this library is built for, with its uniform
// and attribute locations and its own copy of every declared parameter's
// value. Internal to the back-end libraries and their tests.
//
// A program is one of three kinds:
//   linked     every stage of a pass linked into one GL program;
//   stage      one stage alone in a separable GL program;
//   pipeline   the stage programs of a pass, drawn through a program
//              pipeline. It has no GL program of its own, and the pipeline
//              object is each render context's own (pipelines are not shared
//              between contexts). Editing one stage of a pass then builds a
//              new program for that stage only: the driver keeps the others'
//              machine code.

#include "v/v_ShaderTypes.h"
#include "v_renderer_gl/v_GLFunctions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace v {
class ShaderParameter;
struct ShaderParameterInfo;
} // namespace v

namespace v::VGL_NAMESPACE {

class PdrShader;
class PdrUniform;

// The GLSL name of a uniform or output type that holds values ("mat4",
// "uvec3"); empty for samplers, images and the rest.
const char *GLSLValueTypeName(GLenum type);

class PdrShaderProgram {
public:
  // The stage slots in ShaderStage::Type order; a slot without a stage is
  // null.
  using Slots = std::array<PdrShader *, ShaderStage::kCount>;
  // The stage programs of a pipeline, in the same order.
  using Stages = std::array<PdrShaderProgram *, ShaderStage::kCount>;

  // Where one declared parameter's value goes: the program's own uniform,
  // or in a pipeline the uniform of every stage program that declares it or
  // has an active uniform of its name, so that a value attached to one stage
  // reaches each stage as it does in one linked program.
  struct Parameter {
    struct Target {
      PdrShaderProgram *program = nullptr;
      PdrUniform *uniform = nullptr;
    };
    std::array<Target, ShaderStage::kCount> targets{};
    std::size_t count = 0;
    // The type the driver reports for the uniform (GL_SAMPLER_2D, ...), 0
    // when no stage has it active.
    GLenum glType = 0;

    // Copies the value into every target and sends those it changed.
    void CopyFrom(const ShaderParameter &value) const;
    // A sampler's or image's unit number, sent where it changed.
    void SetInt(std::int32_t value) const;
  };

  // One variable of a separable program's interface with its neighbour
  // stages, as the driver reports it.
  struct InterfaceVariable {
    std::string name;
    GLint type = 0;
    GLint arraySize = 0;
    GLint location = -1;
    auto operator<=>(const InterfaceVariable &) const = default;
  };
  // Sorted by name; built-in variables ("gl_...") are left out.
  using Interface = std::vector<InterfaceVariable>;

  // Creates the GL program from the stages (not owned) and links it once.
  // Link errors are not acted on here: the device's program checks report
  // them, and a failed program has empty location tables (IsLinked false).
  explicit PdrShaderProgram(const Slots &slots);
#if VGL_API3
  // A separable program of the one stage in `slots`; IsLinked tells whether
  // the driver could link that stage on its own.
  struct SeparableTag {};
  PdrShaderProgram(const Slots &slots, SeparableTag);
  // A pipeline of linked stage programs (not owned, one per non-null slot).
  // Its type mismatches are those of the names a stage reads but another
  // stage declares; each stage program has its own.
  PdrShaderProgram(const Slots &slots, const Stages &stages);
#endif
  ~PdrShaderProgram();

  PdrShaderProgram(const PdrShaderProgram &) = delete;
  PdrShaderProgram &operator=(const PdrShaderProgram &) = delete;

  // The GL program; 0 for a pipeline.
  GLuint GetName() const { return name_; }
  const Slots &GetSlots() const { return slots_; }
  bool IsSeparable() const { return separable_; }
  bool IsPipeline() const { return pipeline_; }
  // A pipeline's stage programs; all null for the other kinds.
  const Stages &GetStages() const { return stages_; }
  // The link status of a linked or separable program (read once, after its
  // link); a pipeline is made of linked stage programs only.
  bool IsLinked() const { return linked_; }
  // A linked separable program's inputs from the stage before it and
  // outputs to the stage after it. Separable programs connect by name only
  // where one's outputs are exactly the next one's inputs, and otherwise by
  // location only: an input may be fed from another output.
  const Interface &GetInputs() const { return inputs_; }
  const Interface &GetOutputs() const { return outputs_; }

  // -1 when the name is not an active attribute or uniform. An array
  // uniform is found under its name without "[0]". A pipeline answers with
  // its vertex stage's attributes and has no uniform locations of its own.
  GLint GetAttributeLocation(const std::string &name) const;
  GLint GetUniformLocation(const std::string &name) const;
  // The program's value of a declared parameter id, or null; a pipeline
  // holds none (its stage programs do).
  PdrUniform *GetUniform(const std::string &id) const;
  // Where a declared parameter id goes, or null when no stage declares it.
  const Parameter *FindParameter(const std::string &id) const;
  // Sends a modified uniform of this program to GL and clears its modified
  // flag; an unmodified one costs nothing. A linked program must be current
  // (glUseProgram) on the calling thread's context; a separable one is
  // addressed by name.
  void UploadUniform(PdrUniform &uniform);

  // One text for each active uniform whose type the parameter of its name
  // cannot set (a vec4 parameter for a vec2 uniform, say): GL refuses such a
  // value, and the uniform keeps its default. Read once, after the link.
  const std::vector<std::string> &GetTypeMismatches() const {
    return typeMismatches_;
  }

  const std::map<std::string, GLint> &GetUniformLocations() const { return uniformLocations_; }
  // The type the driver reports for each active uniform, read once after
  // the link; empty for a pipeline.
  const std::map<std::string, GLenum> &GetUniformTypes() const { return uniformTypes_; }
  const std::map<std::string, GLint> &GetAttributeLocations() const { return attributeLocations_; }
  const std::map<std::string, std::unique_ptr<PdrUniform>> &GetUniforms() const {
    return uniforms_;
  }

private:
  void Link();
#if VGL_API3
  Interface ReadInterface(GLenum which) const;
  // This stage program's value of an active uniform that its own stage
  // does not declare, for a pipeline in which another stage declares it;
  // made on first use.
  PdrUniform *UndeclaredUniform(const ShaderParameterInfo &declaration);
#endif

  GLuint name_ = 0;
  std::vector<std::string> typeMismatches_;
  Slots slots_;
  Stages stages_{};
  bool separable_ = false;
  bool pipeline_ = false;
  bool linked_ = false;
  std::map<std::string, GLint> uniformLocations_;
  // The type the driver reports for each active uniform.
  std::map<std::string, GLenum> uniformTypes_;
  std::map<std::string, GLint> attributeLocations_;
  std::map<std::string, std::unique_ptr<PdrUniform>> uniforms_;
  std::map<std::string, Parameter> parameters_;
  // See UndeclaredUniform.
  std::vector<std::unique_ptr<PdrUniform>> undeclared_;
  Interface inputs_;
  Interface outputs_;
};

} // namespace v::VGL_NAMESPACE

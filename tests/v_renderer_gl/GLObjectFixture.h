#pragma once

// The device, context and resource helpers that the GL back-end checks on a
// real driver share. Each test file includes its back-end's header first,
// which fixes VGL_NAMESPACE.

#include "v/v_Buffer.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_TextureResource.h"
#include "v_renderer_gl/v_Buffer_GL.h"
#include "v_renderer_gl/v_Framebuffer_GL.h"
#include "v_renderer_gl/v_GLTextureValues.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"
#include "v_renderer_gl/v_Renderbuffer_GL.h"
#include "v_renderer_gl/v_Sampler_GL.h"
#include "v_renderer_gl/v_ShaderProgram_GL.h"
#include "v_renderer_gl/v_Shader_GL.h"
#include "v_renderer_gl/v_Texture_GL.h"
#include "v_renderer_gl/v_Uniform_GL.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include <Poco/Format.h>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace vgl = v::VGL_NAMESPACE;
namespace gl = v::VGL_NAMESPACE::gl;

inline v::Resources &R() {
  return v::Resources::GetInstance();
}

// GL errors since the last call, so that a check can tell its own.
inline std::vector<GLenum> TakeErrors() {
  std::vector<GLenum> errors;
  for (GLenum e = gl::GetError(); e != GL_NO_ERROR && errors.size() < 16; e = gl::GetError())
    errors.push_back(e);
  return errors;
}

// The back-end's device as the default device (shader sources are read for
// it) with one window's context current.
class GLObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    ASSERT_TRUE(vgl::CheckAndRegisterRenderDevice(true));
    device_ = static_cast<vgl::PdrRenderDevice *>(
        v::RenderDevice::CreateDefaultRenderDevice(vgl::kBackend.deviceName));
    ASSERT_NE(device_, nullptr);
    context_.reset(static_cast<vgl::PdrRenderContext *>(device_->CreateRenderContext({})));
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(context_->BeginGPUFrame());
    // Rows of one-byte pixels are packed, as the context's set-up leaves them.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    TakeErrors();
  }
  void TearDown() override {
    R().ReleaseAll();
    context_.reset();
    v::RenderDevice::DestroyDefaultRenderDevice();
    glfwTerminate();
  }

  bool IsLlvmpipe() const {
    return device_->GetInfo().at("RENDERER").find("llvmpipe") != std::string::npos;
  }

  vgl::PdrRenderDevice *device_ = nullptr;
  std::unique_ptr<vgl::PdrRenderContext> context_;
};

// --- shaders and programs ---------------------------------------------------

#if VGL_GL3
const char *const kVertexSource = "#version 150\n"
                                  "in vec4 position;\n"
                                  "uniform float shared[4];\n"
                                  "void main() { gl_Position = position * shared[0]; }\n";
const char *const kFragmentSource = "#version 150\n"
                                    "uniform float weights[4];\n"
                                    "uniform float shared[4];\n"
                                    "out vec4 color;\n"
                                    "void main() {\n"
                                    "  color = vec4(weights[0] + weights[1] + weights[2] +\n"
                                    "               weights[3] + shared[3]);\n"
                                    "}\n";
#elif VGL_ES3
// Sources carry their own version line here too.
const char *const kVertexSource = "#version 300 es\n"
                                  "in vec4 position;\n"
                                  "uniform float shared[4];\n"
                                  "void main() { gl_Position = position * shared[0]; }\n";
// A uniform that both stages declare must have one precision in both.
const char *const kFragmentSource = "#version 300 es\n"
                                    "precision highp float;\n"
                                    "uniform float weights[4];\n"
                                    "uniform float shared[4];\n"
                                    "out vec4 color;\n"
                                    "void main() {\n"
                                    "  color = vec4(weights[0] + weights[1] + weights[2] +\n"
                                    "               weights[3] + shared[3]);\n"
                                    "}\n";
#else
// No version line: the back-end puts its own in front.
const char *const kVertexSource = "attribute vec4 position;\n"
                                  "uniform float shared[4];\n"
                                  "void main() { gl_Position = position * shared[0]; }\n";
// A uniform that both stages declare must have one precision in both.
const char *const kFragmentSource = "#ifdef GL_ES\n"
                                    "precision highp float;\n"
                                    "#endif\n"
                                    "uniform float weights[4];\n"
                                    "uniform float shared[4];\n"
                                    "void main() {\n"
                                    "  gl_FragColor = vec4(weights[0] + weights[1] + weights[2] +\n"
                                    "                      weights[3] + shared[3]);\n"
                                    "}\n";
#endif

// A shader resource with its source for this back-end and its declarations.
inline v::ShaderResource *MakeShader(const std::string &id, v::ShaderResourceType type,
                                     const std::string &source,
                                     const std::vector<v::ShaderParameterInfo> &parameters) {
  v::ShaderResource *shader = R().CreateShaderResource(id, type);
  R().SetShaderSource(id, source, vgl::kBackend.deviceName);
  for (const v::ShaderParameterInfo &p : parameters)
    shader->AddParameter(p.id, p.name, p.type, p.count);
  return shader;
}

// GL_TRUE, or the program's log.
inline std::string LinkStatus(const vgl::PdrShaderProgram &program) {
  // A pipeline is as linked as its least linked stage program.
  if (program.IsPipeline()) {
    for (const vgl::PdrShaderProgram *stage : program.GetStages()) {
      if (stage == nullptr)
        continue;
      if (std::string status = LinkStatus(*stage); status != "GL_TRUE")
        return status;
    }
    return "GL_TRUE";
  }
  GLint status = GL_FALSE;
  gl::GetProgramiv(program.GetName(), GL_LINK_STATUS, &status);
  if (status == GL_TRUE)
    return "GL_TRUE";
  GLchar log[2048] = {};
  gl::GetProgramInfoLog(program.GetName(), sizeof log, nullptr, log);
  return log;
}

// Turns the device's separable stage programs off while it lives, for
// checks of what a pass with one linked program does (the only kind on
// OpenGL 2 and OpenGL ES 2, and the fall-back of the others).
class LinkedProgramsOnly {
public:
  explicit LinkedProgramsOnly(vgl::PdrRenderDevice &device)
      : device_(device), was_(device.UsesSeparablePrograms()) {
    device_.SetSeparablePrograms(false);
  }
  ~LinkedProgramsOnly() { device_.SetSeparablePrograms(was_); }
  LinkedProgramsOnly(const LinkedProgramsOnly &) = delete;
  LinkedProgramsOnly &operator=(const LinkedProgramsOnly &) = delete;

private:
  vgl::PdrRenderDevice &device_;
  bool was_;
};

// The calls that sent a uniform of one kind: glUniform* to the current
// program, or glProgramUniform* to a separable one by name.
#if VGL_API3
#define VGL_UNIFORM_CALLS(calls, kind)                                                             \
  ((calls).Count(gl::Id::kind) + (calls).Count(gl::Id::Program##kind))
#else
#define VGL_UNIFORM_CALLS(calls, kind) ((calls).Count(gl::Id::kind))
#endif

// The value of an int uniform (a sampler's unit) in the program that holds
// the id's value: the program itself, or a pipeline's stage program.
inline GLint UniformInt(const vgl::PdrShaderProgram &program, const std::string &id) {
  const vgl::PdrShaderProgram::Parameter *parameter = program.FindParameter(id);
  if (parameter == nullptr || parameter->count == 0)
    return -1;
  const vgl::PdrShaderProgram &owner = *parameter->targets[0].program;
  GLint value = -1;
  gl::GetUniformiv(owner.GetName(), owner.GetUniformLocation(id), &value);
  return value;
}

// A texture resource with pixels of its own.
inline v::TextureResource *MakeTexture(const std::string &id, v::TextureFormat format, int width,
                                       int height, const std::vector<std::uint8_t> &pixels = {},
                                       std::uint32_t flags = 0) {
  const int depth = std::max(v::TextureFormatBytesPerPixel(format), 1);
  v::TextureResource *resource =
      R().CreateTextureResource(id, 0, format, width, height, depth, 0, !pixels.empty(), flags);
  if (resource != nullptr && !pixels.empty())
    resource->SetData(pixels.data(), pixels.size(), true);
  return resource;
}

} // namespace

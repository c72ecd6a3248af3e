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
  GLint status = GL_FALSE;
  gl::GetProgramiv(program.GetName(), GL_LINK_STATUS, &status);
  if (status == GL_TRUE)
    return "GL_TRUE";
  GLchar log[2048] = {};
  gl::GetProgramInfoLog(program.GetName(), sizeof log, nullptr, log);
  return log;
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

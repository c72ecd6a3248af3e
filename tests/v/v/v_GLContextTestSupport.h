#pragma once

// A real OpenGL device and context (llvmpipe under the virtual X server) for
// framework code that draws through whatever context is current: the 2D
// renderer and the texture copies, on OpenGL 3, OpenGL 2 and OpenGL ES 3
// (whose shaders and single-channel textures differ). Draws go into small
// RGBA targets that are read back top row first.

#include "v/v_BuiltInResources.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"

#include "qvtest_Env.h"
#include "qvtest_ReadBack.h"

#include <GLFW/glfw3.h>
#include <Poco/Buffer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace gltest {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream &operator<<(std::ostream &out, const Rgba &p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Within `step` in every channel: drivers round float colours either way.
inline bool Near(const Rgba &a, const Rgba &b, int step = 2) {
  return std::abs(a.r - b.r) <= step && std::abs(a.g - b.g) <= step &&
         std::abs(a.b - b.b) <= step && std::abs(a.a - b.a) <= step;
}

// An RGBA8 texture of its own resource; rows in `pixels` are stored first
// row first (texture coordinate t = 0).
class TestTexture {
public:
  TestTexture(const std::string &id, int width, int height,
              const std::vector<std::uint8_t> &pixels = {}) {
    v::Resources &r = v::Resources::GetInstance();
    resource_ = r.CreateTextureResource(id, 0, v::TextureFormat::RGBA8, width, height, 4, 0, true,
                                        0);
    if (!pixels.empty())
      resource_->SetData(pixels.data(), pixels.size(), true);
    texture_.reset(r.GetTexture2D(id));
  }
  v::Texture2D *Get() const { return texture_.get(); }
  v::TextureResource *Resource() const { return resource_; }

private:
  v::TextureResource *resource_;
  std::unique_ptr<v::Texture2D> texture_;
};

struct Backend {
  const char *name;
  bool (*registerFactory)(bool noProbe);
};

inline const Backend kGL3{"GL3", &v::gl3::CheckAndRegisterRenderDevice};
inline const Backend kGL2{"GL2", &v::gl2::CheckAndRegisterRenderDevice};
inline const Backend kES3{"ES3", &v::es3::CheckAndRegisterRenderDevice};

inline void PrintTo(const Backend &b, std::ostream *os) {
  *os << b.name;
}

class GLContextTest : public ::testing::Test {
protected:
  explicit GLContextTest(const Backend &backend) : backend_(backend) {}

  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    ASSERT_TRUE(backend_.registerFactory(true));
    device_ = v::RenderDevice::CreateDefaultRenderDevice(backend_.name);
    ASSERT_NE(device_, nullptr);
    context_.reset(device_->CreateRenderContext({}));
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(context_->BeginGPUFrame());
    v::LoadBuiltInResources();
  }
  void TearDown() override {
    v::Resources::GetInstance().ReleaseAll();
    context_.reset();
    v::RenderDevice::DestroyDefaultRenderDevice();
    glfwTerminate();
  }

  // Draws go into the texture's first colour slot from now on.
  void Target(TestTexture &texture) {
    target_.SetColorAttachment(0, texture.Get(), true);
    context_->renderTarget = &target_;
    context_->viewport = {0, 0, texture.Get()->GetWidth(), texture.Get()->GetHeight()};
  }

  void Clear(float r, float g, float b, float a) {
    v::ClearState clear;
    clear.flags = v::ClearState::COLOR;
    clear.color = {r, g, b, a};
    context_->Clear(clear);
  }

  // The texture's pixels, top row first; empty (with a failure) when none
  // came back.
  std::vector<Rgba> Read(TestTexture &texture) {
    const std::vector<std::uint8_t> read = qvtest::ReadTextureRGBA(*context_, texture.Resource());
    const auto n = static_cast<std::size_t>(texture.Get()->GetWidth() * texture.Get()->GetHeight());
    if (read.size() != n * 4) {
      ADD_FAILURE() << "no read-back";
      return {};
    }
    std::vector<Rgba> pixels;
    for (std::size_t i = 0; i < n * 4; i += 4)
      pixels.push_back({read[i], read[i + 1], read[i + 2], read[i + 3]});
    return pixels;
  }

  Backend backend_;
  v::RenderDevice *device_ = nullptr;
  std::unique_ptr<v::RenderContext> context_;
  v::RenderTarget target_;
};

// The same checks on each back-end the tests instantiate.
class GLBackendTest : public GLContextTest, public ::testing::WithParamInterface<Backend> {
protected:
  GLBackendTest() : GLContextTest(GetParam()) {}
};

} // namespace gltest

// Render passes, compute passes and the texture copier on the real driver
// through the OpenGL 3 back-end (and OpenGL ES 3 where the two differ): what
// the default pass shows, that the tessellation and geometry templates leave
// the picture unchanged, that an image a compute pass writes is what a
// following render pass samples, and that a flipped copy turns the image
// upside down.

#include "QVComputePass.h"
#include "QVRenderPass.h"
#include "QVTextureCopy.h"

#include "QVParameter.h"
#include "QVParameterTransformMVP.h"
#include "QVAppGLTestSupport.h"
#include "QVRenderTestSupport.h"
#include "qvtest_LogCapture.h"
#include "qvtest_ReadBack.h"
#include "QVShaderStage.h"

#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_TextureResource.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Rgba {
  int r, g, b, a;
};

std::ostream &operator<<(std::ostream &out, const Rgba &p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

bool Near(const Rgba &a, const Rgba &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

int Byte(float value) {
  return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// A real OpenGL 3 device and window context, current on this thread, with
// the application object and its built-in shaders.
class RenderPassGL : public rendertest::AppGLTest {
protected:
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    quad = std::make_unique<rendertest::FullScreenQuad>();
  }
  void BeforeTearDown() override {
    document.reset();
    quad.reset();
  }

  // The texture's pixels, top row first.
  std::vector<Rgba> Read(v::Texture2D *texture) {
    std::vector<Rgba> pixels;
    const std::vector<std::uint8_t> bytes =
        qvtest::ReadTextureRGBA(*context, texture->GetResource());
    if (bytes.empty()) {
      ADD_FAILURE() << "no read-back";
      return pixels;
    }
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
      pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    }
    return pixels;
  }

  std::unique_ptr<rendertest::FullScreenQuad> quad;
  std::unique_ptr<QVDocument> document;
};

// The default fragment shader at time 0 without audio, at the texture
// coordinate of a pixel's centre (rows counted from the top).
Rgba DefaultPattern(int x, int yTop, int width, int height) {
  const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
  const float v = (static_cast<float>(height - yTop) - 0.5f) / static_cast<float>(height);
  const float ux = 2.0f * u - 1.0f, uy = 2.0f * v - 1.0f;
  return {Byte(std::abs(std::sin(std::cos(3.0f * uy) * 2.0f * ux))),
          Byte(std::abs(std::cos(std::sin(2.0f * ux) * 3.0f * uy))), 0, 255};
}

TEST_F(RenderPassGL, TheDefaultPassShowsTheDefaultPatternAtTimeZeroWithEveryStageSet) {
  document.reset(QVDocument::CreateDefault());
  document->SetSize(48, 24);
  auto *pass = static_cast<QVRenderPass *>(document->GetPass(0));
  ASSERT_NE(pass, nullptr);
  ASSERT_TRUE(context->GetCaps().SHADER_TESSELLATION);
  ASSERT_TRUE(context->GetCaps().SHADER_GEOMETRY);

  // Evaluation without control is valid GL: patches of three vertices at
  // the default levels of 1 give the same triangles.
  struct Case {
    const char *name;
    bool control, evaluation, geometry;
  } cases[] = {{"vertex and fragment", false, false, false},
               {"tessellation", true, true, false},
               {"geometry", false, false, true},
               {"all five", true, true, true},
               {"evaluation without control", false, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Evaluation first: switching it off takes control with it, switching
    // control on brings evaluation.
    pass->SetShaderStageEnabled(v::ShaderStage::TessEval, c.evaluation);
    pass->SetShaderStageEnabled(v::ShaderStage::TessControl, c.control);
    ASSERT_EQ(pass->IsShaderStageEnabled(v::ShaderStage::TessControl), c.control);
    ASSERT_EQ(pass->IsShaderStageEnabled(v::ShaderStage::TessEval), c.evaluation);
    pass->SetShaderStageEnabled(v::ShaderStage::Geometry, c.geometry);
    pass->Render(*context);
    const std::vector<Rgba> pixels = Read(pass->GetColorTexture());
    ASSERT_EQ(pixels.size(), 48u * 24u);
    int wrong = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 48; ++x) {
        const Rgba expected = DefaultPattern(x, y, 48, 24);
        const Rgba &got = pixels[static_cast<std::size_t>(y * 48 + x)];
        if (!Near(got, expected, 2) && ++wrong <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << got << ", expected " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The same pass through both back-ends that have tessellation.
class RenderPassBackEndGL : public RenderPassGL,
                            public ::testing::WithParamInterface<const char *> {
protected:
  std::string BackEnd() const override { return GetParam(); }
};

// Evaluation without control: OpenGL draws it at the default levels, while
// OpenGL ES refuses to link it. Then the pass draws nothing, and the device
// says why at warning level instead of leaving a silent black picture.
TEST_P(RenderPassBackEndGL, EvaluationWithoutControlDrawsOrSaysWhyItDoesNot) {
  const bool es = BackEnd() == "ES3";
  document.reset(QVDocument::CreateDefault());
  document->SetSize(8, 4);
  auto *pass = static_cast<QVRenderPass *>(document->GetPass(0));
  ASSERT_NE(pass, nullptr);
  ASSERT_TRUE(context->GetCaps().SHADER_TESSELLATION);
  pass->SetShaderStageEnabled(v::ShaderStage::TessEval, true);
  pass->SetShaderStageEnabled(v::ShaderStage::TessControl, false);
  ASSERT_TRUE(pass->IsShaderStageEnabled(v::ShaderStage::TessEval));

  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  pass->Render(*context);
  pass->Render(*context);
  const std::vector<Rgba> pixels = Read(pass->GetColorTexture());
  ASSERT_EQ(pixels.size(), 8u * 4u);
  int right = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      right += Near(pixels[static_cast<std::size_t>(y * 8 + x)], DefaultPattern(x, y, 8, 4), 2);
    }
  }
  EXPECT_EQ(right, es ? 0 : 32) << "pixels of the default pattern";

  std::vector<std::string> warnings;
  for (const std::string &line : log.Lines()) {
    if (line.find("[W]") != std::string::npos && line.find("do not link") != std::string::npos)
      warnings.push_back(line);
  }
  if (es) {
    // Once for the program, not once a frame, in the driver's own words.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("tessellation"), std::string::npos) << warnings[0];
  } else {
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  }

  // Control back on: both back-ends draw the pattern again.
  pass->SetShaderStageEnabled(v::ShaderStage::TessControl, true);
  pass->Render(*context);
  right = 0;
  const std::vector<Rgba> again = Read(pass->GetColorTexture());
  ASSERT_EQ(again.size(), 8u * 4u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      right += Near(again[static_cast<std::size_t>(y * 8 + x)], DefaultPattern(x, y, 8, 4), 2);
    }
  }
  EXPECT_EQ(right, 32) << "pixels of the default pattern with both stages";
}

INSTANTIATE_TEST_SUITE_P(BackEnds, RenderPassBackEndGL, ::testing::Values("GL3", "ES3"));

TEST_F(RenderPassGL, ARenderPassSamplesTheImageAComputePassWrote) {
  ASSERT_TRUE(context->GetCaps().SHADER_COMPUTE);
  v::Resources &resources = v::Resources::GetInstance();
  document = std::make_unique<QVDocument>();

  auto *compute = new QVComputePass(document.get());
  document->AddPass(compute);
  QVShaderStage *stage = compute->GetShaderStage(v::ShaderStage::Compute);
  const std::string stageId = stage->GetShaderId();
  resources.SetShaderSource(stageId,
                            "#version 430\n"
                            "layout(local_size_x = 1, local_size_y = 1) in;\n"
                            "layout(rgba8) writeonly uniform image2D dst;\n"
                            "void main() {\n"
                            "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
                            "  imageStore(dst, p, vec4(float(p.x) / 7.0, float(p.y) / 3.0,\n"
                            "                          0.25, 1.0));\n"
                            "}\n",
                            "GL3");
  resources.GetShaderResource(stageId)->AddParameter("dst", "Destination",
                                                     v::ShaderParameterType::Image, 1);
  stage->RecreateShaderParameters();
  resources.CreateTextureResource("written", 0, v::TextureFormat::RGBA8, 8, 4, 4, 1, false, 52);
  std::unique_ptr<v::Texture2D> image(resources.GetTexture2D("written"));
  image->SetImageBinding(0, 1); // its own format, write only
  ASSERT_TRUE(stage->GetShaderParameters()->SetTexture("dst", image.get()));
  compute->SetGroups(8, 4, 1);

  auto *pass = new QVRenderPass(document.get(), false);
  document->AddPass(pass);
  pass->SetResolutionMode(QVRenderPass::CUSTOM);
  pass->SetResolution(8, 4);
  pass->format = v::TextureFormat::RGBA8;
  pass->UpdateTextures();
  auto *prevPass =
      new QVParameter("Previous Pass", "prevPass", 19, v::ShaderParameterType::Sampler);
  pass->GetShaderStage(v::ShaderStage::Fragment)->AddParameter(prevPass);
  prevPass->SetTexture(image.get());
  pass->GetShaderStage(v::ShaderStage::Vertex)
      ->AddParameter(new QVParameterTransformMVP("MVP", "mvp", pass));

  compute->Render(*context);
  pass->Render(*context);

  const std::vector<Rgba> pixels = Read(pass->GetColorTexture());
  ASSERT_EQ(pixels.size(), 32u);
  for (int yTop = 0; yTop < 4; ++yTop) {
    for (int x = 0; x < 8; ++x) {
      const int row = 3 - yTop; // the compute shader counts rows from the bottom
      const Rgba expected{Byte(static_cast<float>(x) / 7.0f), Byte(static_cast<float>(row) / 3.0f),
                          Byte(0.25f), 255};
      const Rgba &got = pixels[static_cast<std::size_t>(yTop * 8 + x)];
      EXPECT_TRUE(Near(got, expected, 1))
          << "pixel " << x << "," << yTop << " is " << got << ", expected " << expected;
    }
  }
}

TEST_F(RenderPassGL, AFlippedCopyTurnsTheImageUpsideDownAndAPlainOneKeepsIt) {
  v::Resources &resources = v::Resources::GetInstance();
  const int w = 4, h = 3;
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rows.insert(rows.end(),
                  {static_cast<std::uint8_t>(60 * x), static_cast<std::uint8_t>(100 * y), 7, 255});
    }
  }
  v::TextureResource *sourceResource = resources.CreateTextureResource(
      "copy.source", 0, v::TextureFormat::RGBA8, w, h, 4, 1, false, 52);
  context->UpdateTexture(sourceResource, 0, 0, 0, w, h, v::TextureFormat::RGBA8, rows.data());
  std::unique_ptr<v::Texture2D> source(resources.GetTexture2D("copy.source"));
  resources.CreateTextureResource("copy.target", 0, v::TextureFormat::RGBA8, w, h, 4, 1, false, 52);
  std::unique_ptr<v::Texture2D> target(resources.GetTexture2D("copy.target"));
  v::SamplerState nearest;
  nearest.minFilter = nearest.magFilter = 0;
  source->SetSamplerState(nearest);

  const std::vector<Rgba> original = Read(source.get());
  ASSERT_EQ(original.size(), static_cast<std::size_t>(w * h));
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    QVTextureCopy::GetInstance().Clear(target.get(), {0, 0, 0, 0});
    QVTextureCopy::GetInstance().Copy(source.get(), target.get(), flip, nullptr, v::BlendState{});
    const std::vector<Rgba> copied = Read(target.get());
    ASSERT_EQ(copied.size(), original.size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgba &expected = original[static_cast<std::size_t>((flip ? h - 1 - y : y) * w + x)];
        const Rgba &got = copied[static_cast<std::size_t>(y * w + x)];
        EXPECT_TRUE(Near(got, expected, 0))
            << "pixel " << x << "," << y << " is " << got << ", expected " << expected;
      }
    }
  }
}

} // namespace

// Every sample's programs on the real driver: each pass's enabled stages,
// as the OpenGL 3 and OpenGL ES 3 back-ends get them, compile and link; and
// every sample with a compute pass, opened as the menu opens it, renders
// its picture.
#include "QVStockProjects.h"

#include "QVAppGLTestSupport.h"
#include "QVBuiltInResources.h"
#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVLoader.h"
#include "QVParameterClock.h"
#include "QVPass.h"
#include "QVRenderer.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "../v/v/v_BuiltInShadersOnDriverSupport.h"
#include "qvtest_Env.h"
#include "qvtest_GLShaderApi.h"
#include "qvtest_ReadBack.h"

#include "v/v_Resource.h"
#include "v/v_ShaderTypes.h"
#include "v/v_Texture.h"

#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/StreamCopier.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using builtintest::Backend;

std::string Inflate(const StockProjectBlock &block) {
  Poco::MemoryInputStream compressed(reinterpret_cast<const char *>(block.data), block.size);
  Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_ZLIB);
  std::string text;
  Poco::StreamCopier::copyToString(inflater, text);
  return text;
}

// The program library's slot of each stage type (vertex, fragment,
// geometry, tessellation control, tessellation evaluation, compute).
std::size_t Slot(int type) {
  switch (type) {
  case v::ShaderStage::Vertex:
    return 0;
  case v::ShaderStage::Fragment:
    return 1;
  case v::ShaderStage::Geometry:
    return 2;
  case v::ShaderStage::TessControl:
    return 3;
  case v::ShaderStage::TessEval:
    return 4;
  default:
    return 5;
  }
}

class StockSamplesOnDriver : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    app = std::make_unique<Quorvane>();
    QVBuiltInResources::Load();
    window = builtintest::OpenContext(GetParam(), 16);
    ASSERT_NE(window, nullptr) << "no context for " << GetParam().device;
    ASSERT_TRUE(api.Load());
  }
  void TearDown() override {
    if (window != nullptr)
      glfwDestroyWindow(window);
    app.reset();
  }

  std::unique_ptr<Quorvane> app;
  GLFWwindow *window = nullptr;
  qvtest::GLShaderApi api;
};

TEST_P(StockSamplesOnDriver, EveryPassOfEverySampleCompilesAndLinks) {
  const std::string profile = GetParam().device;
  int programs = 0;
  for (const StockProjectEntry &row : GetStockProjects()) {
    if (IsStockLink(row.file) || IsStockSeparator(row.file))
      continue;
    SCOPED_TRACE(row.file);
    std::vector<QVDocument *> loaded = QVLoader::LoadString(Inflate(GetStockProjectData(row.file)));
    ASSERT_EQ(loaded.size(), 1u);
    std::unique_ptr<QVDocument> document(loaded.front());
    for (QVPass *pass : document->GetPasses()) {
      std::array<std::string, 6> sources;
      for (int type = 0; type < v::ShaderStage::kCount; ++type) {
        QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
        if (stage == nullptr || !stage->enabled)
          continue;
        std::string text =
            v::Resources::GetInstance().GetShaderSource(stage->GetShaderId(), profile);
        if (auto *compute = dynamic_cast<QVComputePass *>(pass)) {
          const auto &threads = compute->GetThreads();
          text = QVShaderEvaluation::InsertLocalSize(text, threads[0], threads[1], threads[2]);
        }
        sources[Slot(type)] = text;
      }
      std::string log;
      const GLuint program = api.Build(sources, log);
      EXPECT_NE(program, 0u) << log;
      if (program != 0) {
        api.DeleteProgram(program);
        ++programs;
      }
    }
  }
  EXPECT_GT(programs, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, StockSamplesOnDriver,
    ::testing::Values(
        Backend{"GL3", GLFW_OPENGL_API, 4, 5, GLFW_OPENGL_CORE_PROFILE, Backend::kDriver, 0},
        Backend{"ES3", GLFW_OPENGL_ES_API, 3, 2, 0, Backend::kDriver, 0}),
    [](const ::testing::TestParamInfo<Backend> &info) { return std::string(info.param.device); });

// A compute sample opened from the menu draws straight away, before any of
// its stages was edited.
class StockComputeSamples : public rendertest::AppGLTest,
                            public ::testing::WithParamInterface<const char *> {
protected:
  std::string BackEnd() const override { return GetParam(); }
  void BeforeTearDown() override { renderer.reset(); }

  // Draws the document's first frames with a new renderer and checks that
  // the picture is not all black and has the sample's known colours.
  void ExpectPicture(QVDocument &document, const std::string &file);

  std::unique_ptr<QVRenderer> renderer;
};

// Pixels whose colour a sample's first frames are known to have (top row
// first); a sample with a compute pass but no row here is only checked for
// drawing something.
struct Probe {
  const char *file;
  int x, y;
  std::array<int, 3> rgb;
};
constexpr Probe kProbes[] = {
    // Left of the set at the start of the zoom, and inside its main cardioid.
    {"QV - Compute Mandelbrot.qvproj", 100, 360, {32, 96, 171}},
    {"QV - Compute Mandelbrot.qvproj", 902, 306, {0, 0, 0}},
};

void StockComputeSamples::ExpectPicture(QVDocument &document, const std::string &file) {
  // Clocks held at 0: the first frame's picture however slow the machine.
  for (QVParameter *parameter : document.GetParameters()) {
    if (auto *clock = dynamic_cast<QVParameterClock *>(parameter)) {
      clock->GetClock().SetRunning(false);
      clock->GetClock().SetTime(0.0f);
    }
  }
  renderer = std::make_unique<QVRenderer>();
  renderer->Render(*context, document);
  renderer->Render(*context, document);
  v::Texture2D *master = document.GetMasterTexture();
  ASSERT_NE(master, nullptr);
  const std::vector<std::uint8_t> bytes = qvtest::ReadTextureRGBA(*context, master->GetResource());
  const auto width = static_cast<std::size_t>(master->GetWidth());
  ASSERT_EQ(bytes.size(), width * static_cast<std::size_t>(master->GetHeight()) * 4u);
  std::size_t lit = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4)
    lit += (bytes[i] | bytes[i + 1] | bytes[i + 2]) != 0;
  EXPECT_GT(lit, 0u) << "the picture is all black";
  for (const Probe &probe : kProbes) {
    if (file != probe.file)
      continue;
    const std::size_t at =
        (static_cast<std::size_t>(probe.y) * width + static_cast<std::size_t>(probe.x)) * 4u;
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_LE(std::abs(bytes[at + c] - probe.rgb[c]), 6)
          << "channel " << c << " of pixel " << probe.x << "," << probe.y;
    }
  }
}

TEST_P(StockComputeSamples, EverySampleWithAComputePassDrawsItsPicture) {
  int rendered = 0;
  for (const StockProjectEntry &row : GetStockProjects()) {
    if (IsStockLink(row.file) || IsStockSeparator(row.file))
      continue;
    SCOPED_TRACE(row.file);
    app->LoadStock(row.file);
    QVDocument *document = app->GetCurrentDocument();
    ASSERT_NE(document, nullptr);
    bool compute = false;
    bool runs = true;
    for (QVPass *pass : document->GetPasses()) {
      if (pass->GetType() != QVPass::COMPUTE)
        continue;
      compute = true;
      const QVShaderStage *stage = pass->GetShaderStage(v::ShaderStage::Compute);
      runs = runs && stage != nullptr &&
             !v::Resources::GetInstance().GetShaderSource(stage->GetShaderId(), BackEnd()).empty();
    }
    if (!compute || !runs)
      continue;

    ExpectPicture(*document, row.file);
    if (HasFatalFailure())
      return;
    ++rendered;
  }
  EXPECT_GE(rendered, 1);
}

// Switched to the other back-end and back, an unedited compute pass still
// draws: each back-end compiles its own source of the stage, and each
// needs the work-group size.
TEST_P(StockComputeSamples, TheComputeSampleDrawsAfterABackEndSwitchAndBack) {
  ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
  ASSERT_TRUE(v::es3::CheckAndRegisterRenderDevice(true));
  const std::string file = "QV - Compute Mandelbrot.qvproj";
  app->LoadStock(file);
  QVDocument *document = app->GetCurrentDocument();
  ASSERT_NE(document, nullptr);
  const std::string other = BackEnd() == "GL3" ? "ES3" : "GL3";
  const std::string order[] = {BackEnd(), other, BackEnd()};
  for (const std::string &name : order) {
    SCOPED_TRACE("on " + name);
    if (&name != &order[0]) {
      // The fixture's context goes with the device it was made on.
      renderer.reset();
      context.reset();
      ASSERT_TRUE(app->SetRenderer(name));
      device = v::RenderDevice::GetDefaultRenderDevice(false);
      ASSERT_NE(device, nullptr);
      context.reset(device->CreateRenderContext({}));
      ASSERT_NE(context, nullptr);
      ASSERT_TRUE(context->BeginGPUFrame());
    }
    ExpectPicture(*document, file);
    if (HasFatalFailure())
      return;
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, StockComputeSamples, ::testing::Values("GL3", "ES3"));

} // namespace

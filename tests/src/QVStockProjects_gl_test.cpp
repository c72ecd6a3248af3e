// Every sample's programs on the real driver: each pass's enabled stages,
// as the OpenGL 3 and OpenGL ES 3 back-ends get them, compile and link.
#include "QVStockProjects.h"

#include "QVBuiltInResources.h"
#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVLoader.h"
#include "QVPass.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "../v/v/v_BuiltInShadersOnDriverSupport.h"
#include "qvtest_Env.h"
#include "qvtest_GLShaderApi.h"

#include "v/v_Resource.h"
#include "v/v_ShaderTypes.h"

#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/StreamCopier.h>

#include <gtest/gtest.h>

#include <array>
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

} // namespace

// The line numbers compilers report for a compute stage after the
// work-group size has been put into it: an error on the user's line k must
// be read back as line k, from Mesa's compiler and from the front-end.
#include "QVShaderEvaluation.h"

#include "qvtest_Env.h"

#include "v/sc_Glslang.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <GLFW/glfw3.h>
#include <Poco/RegularExpression.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class LocalSizeLines : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
    device = v::RenderDevice::CreateDefaultRenderDevice("GL3");
    ASSERT_NE(device, nullptr);
    context.reset(device->CreateRenderContext({}));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->BeginGPUFrame());
  }
  void TearDown() override {
    v::RenderContext::SetCurrent(nullptr);
    context.reset();
    v::RenderDevice::DestroyDefaultRenderDevice();
    glfwTerminate();
  }

  v::RenderDevice *device = nullptr;
  std::unique_ptr<v::RenderContext> context;
  const Poco::RegularExpression fallback{"([1-9]\\d*)", 0, true};
};

TEST_F(LocalSizeLines, AnErrorOnTheUsersLineIsReadAsThatLine) {
  // The undeclared name is on 0-based line 3 (after a comment line, the
  // version line and the layout line); the layout uses the inserted defines.
  const char *texts[] = {
      "// head\n#version 430\nlayout(local_size_x = LOCAL_SIZE_X) in;\n"
      "void main() { undeclaredName = 1; }\n",
      "\n\n#version 430\nlayout(local_size_x = LOCAL_SIZE_X) in;\n"
      "void main() { undeclaredName = 1; }\n",
  };
  const int expected[] = {3, 4};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(texts[i]);
    const std::string text = QVShaderEvaluation::InsertLocalSize(texts[i], 8, 8, 1);
    std::string log;
    ASSERT_FALSE(device->CheckShaderStage(v::ShaderStage::Compute, text, log));
    QVShaderEvaluation::ErrorLine line = QVShaderEvaluation::FindErrorLine(log, fallback);
    EXPECT_EQ(line.kind, QVShaderEvaluation::ErrorLine::Kind::Line) << log;
    EXPECT_EQ(line.line, expected[i]) << log;

    sc::Glslang glslang;
    log.clear();
    ASSERT_FALSE(glslang.Validate(v::ShaderCrossStage::Compute, text, log));
    line = QVShaderEvaluation::FindErrorLine(log, fallback);
    EXPECT_EQ(line.kind, QVShaderEvaluation::ErrorLine::Kind::Line) << log;
    EXPECT_EQ(line.line, expected[i]) << log;
  }
  // Without the error the prepared text compiles: the defines are there.
  std::string log;
  EXPECT_TRUE(device->CheckShaderStage(
      v::ShaderStage::Compute,
      QVShaderEvaluation::InsertLocalSize(
          "#version 430\nlayout(local_size_x = LOCAL_SIZE_X, local_size_y = LOCAL_SIZE_Y,"
          " local_size_z = LOCAL_SIZE_Z) in;\nvoid main() {}\n",
          8, 8, 1),
      log))
      << log;
}

} // namespace

// A compute pass made by the document, on the real driver through the
// OpenGL 3 and OpenGL ES 3 back-ends: the template's image "prevPass" is the
// output of the render pass before it, and what the shader stores there is
// what the document shows.

#include "QVComputePass.h"

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVParameterPrevPass.h"
#include "QVRenderPass.h"
#include "QVRenderer.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"

#include "qvtest_ReadBack.h"

#include "v/v_Resource.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ComputePassGL : public rendertest::AppGLTest,
                      public ::testing::WithParamInterface<const char *> {
protected:
  std::string BackEnd() const override { return GetParam(); }
  void BeforeTearDown() override {
    document.reset();
    renderer.reset();
  }

  std::unique_ptr<QVRenderer> renderer;
  std::unique_ptr<QVDocument> document;
};

TEST_P(ComputePassGL, TheTemplatesImageStoreLandsInThePicture) {
  ASSERT_TRUE(context->GetCaps().SHADER_COMPUTE);
  // What the pass's group counts are held to: at least the least GL allows.
  for (std::int32_t count : context->GetCaps().MAX_COMPUTE_WORK_GROUP_COUNT) {
    EXPECT_GE(count, 65535);
  }
  renderer = std::make_unique<QVRenderer>();
  document = std::make_unique<QVDocument>();
  document->SetSize(8, 4);
  QVPass *render = document->AddRenderPass();
  QVPass *compute = document->AddComputePass();
  static_cast<QVComputePass *>(compute)->SetGroups(8, 4, 1);

  // The parameter the template writes through is an image the shader may
  // only write.
  QVShaderStage *stage = compute->GetShaderStage(v::ShaderStage::Compute);
  ASSERT_NE(stage, nullptr);
  ASSERT_EQ(stage->GetParameters().size(), 1u);
  auto *previous = dynamic_cast<QVParameterPrevPass *>(stage->GetParameters()[0]);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->GetVariant(), 1);
  EXPECT_EQ(previous->GetImageParams().accessMode, 1);
  EXPECT_EQ(previous->GetUniform()->GetType(), v::ShaderParameterType::Image);

  // The template as a user starts from it: one store of green per pixel, the
  // work-group size defined as the program does before compiling.
  v::Resources &resources = v::Resources::GetInstance();
  std::string source = resources.GetShaderSource(stage->GetShaderId(), BackEnd());
  const std::size_t close = source.rfind('}');
  ASSERT_NE(close, std::string::npos);
  source.insert(close, "    imageStore(prevPass, pixel, vec4(0.0, 1.0, 0.0, 1.0));\n");
  resources.SetShaderSource(stage->GetShaderId(),
                            QVShaderEvaluation::InsertLocalSize(source, 1, 1, 1), BackEnd());

  renderer->Render(*context, *document);
  renderer->Render(*context, *document);

  for (v::Texture2D *texture :
       {static_cast<QVRenderPass *>(render)->GetColorTexture(), document->GetMasterTexture()}) {
    const std::vector<std::uint8_t> bytes =
        qvtest::ReadTextureRGBA(*context, texture->GetResource());
    ASSERT_EQ(bytes.size(), 8u * 4u * 4u);
    int green = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      green += bytes[i] == 0 && bytes[i + 1] == 255 && bytes[i + 2] == 0 && bytes[i + 3] == 255;
    }
    EXPECT_EQ(green, 32) << "pixels the shader stored";
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ComputePassGL, ::testing::Values("GL3", "ES3"));

} // namespace

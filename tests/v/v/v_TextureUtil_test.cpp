// The texture copier's draw record on a fake context: the quad range, the
// shaders and blend it draws with, what it restores afterwards.

#include "v/v_TextureUtil.h"

#include "v_Graphics2DTestSupport.h"

#include "v/v_BuiltInResources.h"
#include "v/v_RenderDevice.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"

#include <glm/gtc/type_ptr.hpp>

namespace {

// Adds to the graphics fixture a way to read the copier's vertex matrix after a copy, together
// with the identity it should then hold.
class TextureUtilTest : public g2dtest::Graphics2DTest {
protected:
  std::vector<float> Mvp(v::TextureUtil &util) {
    // The parameter's data is raw memory holding 16 floats, column after column, so the scale sits
    // at 0 and 5 and the move at 12 and 13. They are copied out, so a later copy does not change
    // the result.
    const v::ShaderParameter *p = util.GetVertexParameters()->GetParameter("vs_pcs.mvp");
    const auto *f = reinterpret_cast<const float *>(p->GetData());
    return {f, f + 16};
  }
  const std::vector<float> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

TEST_F(TextureUtilTest, CopiesDrawOneStripOfFourFromTheFlipRange) {
  v::TextureUtil &util = v::TextureUtil::GetInstance();
  ASSERT_NE(util.GetCopyParameters(), nullptr);
  v::Texture2D *source = MakeTexture("src", v::TextureFormat::RGBA8, 4, 4, 4);
  v::Texture2D *target = MakeTexture("dst", v::TextureFormat::RGBA8, 16, 8, 4);
  v::BlendState blend;
  blend.enabled = true;
  util.CopyTexture(source, target, false, nullptr, blend);
  util.CopyTexture(source, target, true, nullptr, {});
  ASSERT_EQ(context.draws.size(), 2u);
  EXPECT_EQ(context.draws[0].primitive, v::PrimitiveType::TRIANGLE_STRIP);
  // The quad is stored twice in one run of vertices: 0 to 3 for a copy without flip, 4 to 7 with
  // it. Flipping changes only where the strip starts, not its count.
  EXPECT_EQ(context.draws[0].first, 0u);
  EXPECT_EQ(context.draws[1].first, 4u);
  EXPECT_EQ(context.draws[0].count, 4u);
  EXPECT_EQ(context.draws[0].fragment, util.GetCopyParameters());
  EXPECT_EQ(context.draws[0].texture0, source);
  EXPECT_EQ(util.GetRenderTarget()->GetColorAttachment(0), target);
  EXPECT_FALSE(util.GetRenderState().blend.enabled); // the last copy's blend
  // Nothing was bound before the copies, so the restored state is no target and a default
  // viewport.
  EXPECT_EQ(context.renderTarget, nullptr);
  EXPECT_EQ(context.viewport, (v::RenderContext::Viewport{}));
}

// What the copier draws with goes with the device and the resources: after
// the manager released every resource and the shaders were loaded again, or
// after the next device came, its parameter sets are those of the shaders
// loaded now, and a copy draws.
TEST_F(TextureUtilTest, ItsShadersAndQuadFollowTheDeviceAndTheResources) {
  for (const bool resourcesOnly : {true, false}) {
    SCOPED_TRACE(resourcesOnly ? "resources released" : "device destroyed");
    // Makes the copier build its parameter sets before anything is taken away; otherwise there
    // would be nothing out of date to replace.
    ASSERT_NE(v::TextureUtil::GetInstance().GetVertexParameters(), nullptr);
    if (resourcesOnly) {
      g.reset();
      v::Resources::GetInstance().ReleaseAll();
      v::LoadBuiltInResources();
    } else {
      v::RenderDevice::DestroyDefaultRenderDevice();
      ASSERT_NE(v::RenderDevice::GetDefaultRenderDevice(true), nullptr);
    }
    // The copier is fetched again after the change and the shaders are looked up afresh, so a
    // parameter set still tied to an old shader shows as a different pointer.
    v::TextureUtil &util = v::TextureUtil::GetInstance();
    const v::Resources &resources = v::Resources::GetInstance();
    ASSERT_NE(util.GetVertexParameters(), nullptr);
    EXPECT_EQ(util.GetVertexParameters()->GetShader(),
              resources.GetShaderResource("v.Internal.TextureUtil.Shader.Vertex.Copy"));
    EXPECT_EQ(util.GetCopyParameters()->GetShader(),
              resources.GetShaderResource("v.Internal.TextureUtil.Shader.Fragment.Copy"));
    v::Texture2D *source = MakeTexture("src", v::TextureFormat::RGBA8, 4, 4, 4);
    v::Texture2D *target = MakeTexture("dst", v::TextureFormat::RGBA8, 8, 8, 4);
    context.draws.clear();
    util.CopyTexture(source, target, false, nullptr, {});
    ASSERT_EQ(context.draws.size(), 1u);
    EXPECT_EQ(context.draws[0].fragment, util.GetCopyParameters());
  }
}

TEST_F(TextureUtilTest, CallersShaderGetsTheSource) {
  v::TextureUtil &util = v::TextureUtil::GetInstance();
  // The caller owns this parameter set and keeps it alive past the draw; the copier only binds the
  // source to it and draws with it.
  std::unique_ptr<v::ShaderParameters> own(
      v::Resources::GetInstance().CreateShaderParameters("v.Internal.G2D.Shader.Fragment.Image"));
  v::Texture2D *source = MakeTexture("src", v::TextureFormat::RGBA8, 4, 4, 4);
  v::Texture2D *target = MakeTexture("dst", v::TextureFormat::RGBA8, 4, 4, 4);
  util.CopyTexture(source, target, false, own.get(), {});
  ASSERT_EQ(context.draws.size(), 1u);
  EXPECT_EQ(context.draws[0].fragment, own.get());
  EXPECT_EQ(context.draws[0].texture0, source);
}

TEST_F(TextureUtilTest, CopyAtScalesAndMovesThenRestoresTheIdentity) {
  v::TextureUtil &util = v::TextureUtil::GetInstance();
  v::Texture2D *source = MakeTexture("src", v::TextureFormat::RGBA8, 4, 2, 4);
  v::Texture2D *target = MakeTexture("dst", v::TextureFormat::RGBA8, 16, 8, 4);
  context.watched.clear();
  std::vector<float> during;
  // Read the matrix as the draw sees it.
  struct Spy : g2dtest::RecordingContext {
    std::vector<float> *out;
    v::ShaderParameters *vertex;
    void Draw(v::PrimitiveType p, std::uint32_t f, std::uint32_t c, const v::RenderState &s,
              std::uint32_t i) override {
      const auto *m = reinterpret_cast<const float *>(vertex->GetParameter("vs_pcs.mvp")->GetData());
      out->assign(m, m + 16);
      g2dtest::RecordingContext::Draw(p, f, c, s, i);
    }
  } spy;
  spy.out = &during;
  spy.vertex = util.GetVertexParameters();
  v::RenderContext::SetCurrent(&spy);
  util.CopyTextureAt(source, target, false, nullptr, {}, {8, 4});
  // The spy is a local object, so the fixture's context is made current again before the spy goes
  // out of scope.
  v::RenderContext::SetCurrent(&context);
  ASSERT_EQ(during.size(), 16u);
  // Scale is the source size over the target size, 4 / 16 = 0.25 and 2 / 8 = 0.25; the move is the
  // position over the target size, 8 / 16 = 0.5 and 4 / 8 = 0.5.
  EXPECT_FLOAT_EQ(during[0], 4.0f / 16);  // scale x
  EXPECT_FLOAT_EQ(during[5], 2.0f / 8);   // scale y
  EXPECT_FLOAT_EQ(during[12], 8.0f / 16); // move x
  EXPECT_FLOAT_EQ(during[13], 4.0f / 8);  // move y
  // Later copies share these vertex parameters; a matrix left behind would shrink and shift the
  // next plain copy.
  EXPECT_EQ(Mvp(util), kIdentity);
}

TEST_F(TextureUtilTest, RectCopyPassesTheSourceSize) {
  v::TextureUtil &util = v::TextureUtil::GetInstance();
  ASSERT_NE(util.GetCopyRectParameters(), nullptr);
  // Names the uniform whose value the context stores with the draw. Source and target sizes differ
  // widely, so 640 and 480 can only come from the source.
  context.watched = {"size"};
  v::Texture2D *source = MakeTexture("src", v::TextureFormat::RGBA8, 640, 480, 4);
  v::Texture2D *target = MakeTexture("dst", v::TextureFormat::RGBA8, 4, 4, 4);
  util.CopyTextureRect(source, target, true);
  ASSERT_EQ(context.draws.size(), 1u);
  EXPECT_EQ(context.draws[0].fragment, util.GetCopyRectParameters());
  EXPECT_EQ(context.draws[0].uniform, (std::vector<float>{640, 480}));
  EXPECT_EQ(context.draws[0].first, 4u);
}

TEST_F(TextureUtilTest, ClearLeavesTheViewportAndRestoresTheTarget) {
  v::TextureUtil &util = v::TextureUtil::GetInstance();
  v::Texture2D *target = MakeTexture("dst", v::TextureFormat::RGBA8, 4, 4, 4);
  // An odd viewport that does not match the 4 x 4 target, so any change to it would show. A clear
  // is not bounded by the viewport and needs none set.
  context.viewport = {1, 2, 3, 4};
  util.ClearTexture(target, {0, 0, 0, 1});
  EXPECT_EQ(context.calls.back(), "Clear");
  EXPECT_EQ(context.viewport, (v::RenderContext::Viewport{1, 2, 3, 4}));
  EXPECT_EQ(context.renderTarget, nullptr);
}

} // namespace

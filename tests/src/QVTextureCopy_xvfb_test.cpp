/*
 * Drives the texture copier on a fake device with a recording context, and judges it by the
 * recorded draws and clears, not by pixels. The fixture plays the caller: it sets a render target
 * and viewport of its own, which an operation may change but has to put back. The copier is one
 * shared instance whose parameter sets outlive a call, so the tests also look at what a call
 * leaves in them, and at whether they are replaced when the shaders or the device are.
 */
#include "QVTextureCopy.h"

#include "QVBuiltInResources.h"
#include "QVRenderTestSupport.h"

#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_TextureResource.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::Call;

// Holds a 64x32 source and a 128x64 target. The target is exactly twice the source in both
// directions, which keeps the expected scaling at 0.5, and the differing sizes keep a plain copy
// out of the one-size case.
class TextureCopy : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would go on without a working device.
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    ctx = &MakeContext();
    // The caller's state is chosen to differ from what a copy sets: a viewport of {7, 8, 90, 45}
    // cannot be mistaken for the target's {0, 0, 128, 64}, so a missing restore shows.
    ctx->renderTarget = &outer;
    ctx->viewport = {7, 8, 90, 45};
    source = Texture("source", 64, 32);
    target = Texture("target", 128, 64);
  }
  // Registers a texture under the id, then looks it up by that id. The returned object belongs to
  // the caller, who deletes it through the unique_ptr.
  std::unique_ptr<v::Texture2D> Texture(const std::string &id, int width, int height) {
    v::Resources::GetInstance().CreateTextureResource(id, 0, v::TextureFormat::RGBA8, width, height,
                                                      4, 1, false, 52);
    return std::unique_ptr<v::Texture2D>(v::Resources::GetInstance().GetTexture2D(id));
  }
  // The caller's target and viewport are back after each operation.
  void ExpectContextRestored() const {
    EXPECT_EQ(ctx->renderTarget, &outer);
    // An empty stack shows that each pushed target was popped again, which the comparison of the
    // current target alone would not reveal.
    EXPECT_TRUE(ctx->GetRenderTargetStack().empty());
    EXPECT_EQ(ctx->viewport, (v::RenderContext::Viewport{7, 8, 90, 45}));
  }

  // Built on first use, which must come after the shaders are loaded.
  QVTextureCopy &copier() const { return QVTextureCopy::GetInstance(); }
  // Not owned here. It has to be set again whenever a test replaces the device.
  rendertest::RecordingContext *ctx = nullptr;
  v::RenderTarget outer;
  std::unique_ptr<v::Texture2D> source;
  std::unique_ptr<v::Texture2D> target;
};

TEST_F(TextureCopy, CopyDrawsTheUprightOrFlippedQuadOverTheWholeTarget) {
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    ctx->calls.clear();
    copier().Copy(source.get(), target.get(), flip, nullptr, v::BlendState{});
    ASSERT_EQ(ctx->calls.size(), 1u);
    const Call &draw = ctx->calls[0];
    EXPECT_EQ(draw.kind, Call::DRAW);
    EXPECT_EQ(draw.mode, v::PrimitiveType::TRIANGLE_STRIP);
    // Both quads lie in one vertex buffer, the upright one at vertices 0 to 3 and the flipped one
    // at 4 to 7. Flipping therefore only changes the first vertex, and the transform stays the
    // identity.
    EXPECT_EQ(draw.first, flip ? 4u : 0u);
    EXPECT_EQ(draw.count, 4u);
    EXPECT_EQ(draw.instances, 1u);
    EXPECT_EQ(draw.color, target.get());
    EXPECT_EQ(draw.viewport, (v::RenderContext::Viewport{0, 0, 128, 64}));
    EXPECT_EQ(draw.texture0, source.get());
    // A null shader argument selects the copier's own copy parameters.
    EXPECT_EQ(draw.state.parameters[v::ShaderStage::Fragment], copier().GetCopyParameters());
    EXPECT_EQ(draw.copyMvp, glm::mat4(1.0f));
    ExpectContextRestored();
  }
}

// What the copier draws with goes with the device and the resources: once
// the manager released every resource and the shaders were loaded again, or
// the next device came, its parameter sets are those of the shaders loaded
// now, and a copy draws (a test process making one device after another
// used to draw through the freed shaders).
TEST_F(TextureCopy, ItsShadersAndQuadFollowTheDeviceAndTheResources) {
  // The second round starts from the shaders that the first one loaded again, so both kinds of
  // replacement are met by a copier already in use.
  for (const bool resourcesOnly : {true, false}) {
    SCOPED_TRACE(resourcesOnly ? "resources released" : "device destroyed");
    // Makes sure the copier has parameter sets before the replacement, so that there is something
    // outdated for it to drop.
    ASSERT_NE(copier().GetVertexParameters(), nullptr);
    if (resourcesOnly) {
      v::Resources::GetInstance().ReleaseAll();
      QVBuiltInResources::Load();
      // The release took the textures' resources as well, so both are created again under their
      // old ids.
      source = Texture("source", 64, 32);
      target = Texture("target", 128, 64);
    } else {
      v::RenderDevice::DestroyDefaultRenderDevice();
      // The old device is gone, so the fixture's pointer and the context are both renewed before
      // use. The new context gets the same caller state, because ExpectContextRestored compares
      // with those values.
      device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
      ASSERT_NE(device, nullptr);
      ctx = &MakeContext();
      ctx->renderTarget = &outer;
      ctx->viewport = {7, 8, 90, 45};
    }
    const v::Resources &resources = v::Resources::GetInstance();
    ASSERT_NE(copier().GetVertexParameters(), nullptr);
    EXPECT_EQ(copier().GetVertexParameters()->GetShader(),
              resources.GetShaderResource(QVTextureCopy::kVertexShader));
    EXPECT_EQ(copier().GetCopyParameters()->GetShader(),
              resources.GetShaderResource(QVTextureCopy::kFragmentShader));
    ctx->calls.clear();
    copier().Copy(source.get(), target.get(), false, nullptr, v::BlendState{});
    ASSERT_EQ(ctx->calls.size(), 1u);
    EXPECT_EQ(ctx->calls[0].state.parameters[v::ShaderStage::Fragment],
              copier().GetCopyParameters());
    ExpectContextRestored();
  }
}

// A copy with the built-in shader between textures of one size samples
// texel centres with NEAREST, whatever the source's own filters, which it
// leaves as they were; other copies sample as the source says.
TEST_F(TextureCopy, OneSizeCopiesOfTheBuiltInShaderSampleNearest) {
  std::unique_ptr<v::Texture2D> same = Texture("same", 64, 32);
  // Differs from the expected nearest state in its first two values only, 5 and 1 against 0 and 0,
  // so the cases also show that the remaining values are carried over from the source.
  const v::SamplerState linear{5, 1, 0, 1, 0};
  source->SetSamplerState(linear);
  // Made from the same fragment shader as the built-in set, so the last case shows that passing a
  // parameter set, not the shader's code, turns the nearest sampling off.
  std::unique_ptr<v::ShaderParameters> own(
      v::Resources::GetInstance().CreateShaderParameters(QVTextureCopy::kFragmentShader));
  const struct {
    const char *what;
    v::Texture2D *target;
    v::ShaderParameters *shader;
    bool flip;
    v::SamplerState sampled;
  } cases[] = {
      {"one size", same.get(), nullptr, false, {0, 0, 0, 1, 0}},
      {"one size, flipped", same.get(), nullptr, true, {0, 0, 0, 1, 0}},
      {"another size", target.get(), nullptr, false, linear},
      {"the caller's shader", same.get(), own.get(), false, linear},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ctx->calls.clear();
    copier().Copy(source.get(), c.target, c.flip, c.shader, v::BlendState{});
    ASSERT_EQ(ctx->calls.size(), 1u) << "a draw: the recording context copies no images";
    EXPECT_EQ(ctx->calls[0].texture0Sampling, c.sampled);
    // Read after the draw: the sampling used for the copy must not remain on the source.
    EXPECT_EQ(source->GetSamplerState(), linear);
  }
}

TEST_F(TextureCopy, ACallersShaderAndBlendAreUsedAndTheBuiltInLinkStays) {
  // Leaves the source bound in the built-in set. The second copy runs the other way with the
  // caller's set, so a wrong write to the built-in one would replace the source with the target.
  copier().Copy(source.get(), target.get(), false, nullptr, v::BlendState{});
  std::unique_ptr<v::ShaderParameters> own(
      v::Resources::GetInstance().CreateShaderParameters(QVTextureCopy::kFragmentShader));
  ASSERT_NE(own, nullptr);
  v::BlendState additive{true, v::SrcBlendFactor::ONE, v::DstBlendFactor::ONE};
  copier().Copy(target.get(), source.get(), false, own.get(), additive);
  // The list was not cleared between the two copies, so the last entry is the one with the
  // caller's shader.
  const Call &draw = ctx->calls.back();
  EXPECT_EQ(draw.state.parameters[v::ShaderStage::Fragment], own.get());
  EXPECT_EQ(draw.texture0, target.get());
  EXPECT_EQ(draw.state.blend, additive);
  EXPECT_EQ(copier().GetCopyParameters()->GetParameter("texture0")->GetTexture(), source.get())
      << "the built-in shader keeps the last source it copied";
}

TEST_F(TextureCopy, ClearFillsTheTargetAndRestoresTheContext) {
  copier().Clear(target.get(), {0.25f, 0.5f, 0.75f, 1.0f});
  ASSERT_EQ(ctx->calls.size(), 1u);
  const Call &clear = ctx->calls[0];
  EXPECT_EQ(clear.kind, Call::CLEAR);
  EXPECT_EQ(clear.color, target.get());
  EXPECT_EQ(clear.clear.flags, 7u);
  EXPECT_EQ(clear.clear.color, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(clear.clear.depth, 1.0);
  EXPECT_EQ(clear.clear.stencil, 0);
  EXPECT_FALSE(clear.clear.depthWrite);
  // An enabled scissor would limit the clear to a part of the target.
  EXPECT_FALSE(clear.clear.scissor.enabled);
  ExpectContextRestored();
  // The vertex parameters are shared with the copies, so the transform has to be the identity
  // after a clear too.
  const v::ShaderParameter *mvp = copier().GetVertexParameters()->GetParameter("vs_pcs.mvp");
  ASSERT_NE(mvp, nullptr);
  EXPECT_EQ(std::memcmp(mvp->GetData(), &glm::mat4(1.0f)[0][0], sizeof(glm::mat4)), 0);
}

// The scale is source size over target size, 64/128 and 32/64, so the corners at -1 and 1 move to
// -0.5 and 0.5 and a zero offset centres the image. An offset of {64, 32} adds 64/128 and 32/64,
// which moves the corners to 0 and 1.
TEST_F(TextureCopy, CopyScaledDrawsTheSourceAtItsOwnSizeThenResetsTheTransform) {
  struct Case {
    std::array<float, 2> offset;
    glm::vec2 lowerLeft, upperRight; // the quad's corners in clip space
  } cases[] = {
      {{0, 0}, {-0.5f, -0.5f}, {0.5f, 0.5f}},
      {{64, 32}, {0.0f, 0.0f}, {1.0f, 1.0f}},
  };
  for (const Case &c : cases) {
    ctx->calls.clear();
    copier().CopyScaled(source.get(), target.get(), false, nullptr, v::BlendState{}, c.offset);
    ASSERT_EQ(ctx->calls.size(), 1u);
    // Taken from the recorded draw, since the copier's own parameter is back to the identity by
    // the time the call returns.
    const glm::mat4 &mvp = ctx->calls[0].copyMvp;
    const glm::vec4 lowerLeft = mvp * glm::vec4(-1, -1, 0, 1);
    const glm::vec4 upperRight = mvp * glm::vec4(1, 1, 0, 1);
    EXPECT_FLOAT_EQ(lowerLeft.x, c.lowerLeft.x);
    EXPECT_FLOAT_EQ(lowerLeft.y, c.lowerLeft.y);
    EXPECT_FLOAT_EQ(upperRight.x, c.upperRight.x);
    EXPECT_FLOAT_EQ(upperRight.y, c.upperRight.y);
    EXPECT_EQ(ctx->calls[0].viewport, (v::RenderContext::Viewport{0, 0, 128, 64}));
    const v::ShaderParameter *after = copier().GetVertexParameters()->GetParameter("vs_pcs.mvp");
    EXPECT_EQ(std::memcmp(after->GetData(), &glm::mat4(1.0f)[0][0], sizeof(glm::mat4)), 0);
    ExpectContextRestored();
  }
}

TEST_F(TextureCopy, CopyRectUsesTheRectangleShaderWithTheSourceSize) {
  copier().CopyRect(source.get(), target.get(), true);
  ASSERT_EQ(ctx->calls.size(), 1u);
  EXPECT_EQ(ctx->calls[0].state.parameters[v::ShaderStage::Fragment],
            copier().GetCopyRectParameters());
  EXPECT_EQ(ctx->calls[0].texture0, source.get());
  EXPECT_EQ(ctx->calls[0].first, 4u);
  // The size is that of the source in texels, 64 by 32, not that of the 128x64 target.
  const v::ShaderParameter *size = copier().GetCopyRectParameters()->GetParameter("size");
  ASSERT_NE(size, nullptr);
  const float expected[2] = {64.0f, 32.0f};
  EXPECT_EQ(std::memcmp(size->GetData(), expected, sizeof expected), 0);
}

// The copy shaders released and loaded again (as between two devices of one
// process): the next copy draws with parameters of the shaders registered
// now, never with those of the released ones.
TEST_F(TextureCopy, ShadersReleasedAndLoadedAgainAreFollowed) {
  // Gives the copier parameter sets of the first shaders, which the copies after the reload must
  // no longer use.
  copier().Copy(source.get(), target.get(), false, nullptr, v::BlendState{});
  v::Resources &resources = v::Resources::GetInstance();
  // The released ones are kept alive meanwhile, so the new ones cannot take
  // their addresses.
  std::vector<v::ShaderResource *> released;
  for (const char *id : {QVTextureCopy::kVertexShader, QVTextureCopy::kFragmentShader,
                         QVTextureCopy::kFragmentRectShader}) {
    released.push_back(resources.GetShaderResource(id));
    // The extra reference has to be taken before the removal, which may drop the last other one.
    released.back()->Retain();
    resources.RemoveResource(id);
  }
  QVBuiltInResources::Load();
  // Both fragment shaders are covered, and the vertex shader that the two kinds of copy share is
  // checked in each round.
  for (const bool rect : {false, true}) {
    SCOPED_TRACE(rect);
    ctx->calls.clear();
    if (rect)
      copier().CopyRect(source.get(), target.get(), false);
    else
      copier().Copy(source.get(), target.get(), false, nullptr, v::BlendState{});
    ASSERT_EQ(ctx->calls.size(), 1u);
    const v::RenderState &state = ctx->calls[0].state;
    EXPECT_EQ(state.parameters[v::ShaderStage::Vertex]->GetShader(),
              resources.GetShaderResource(QVTextureCopy::kVertexShader));
    EXPECT_EQ(state.parameters[v::ShaderStage::Fragment]->GetShader(),
              resources.GetShaderResource(rect ? QVTextureCopy::kFragmentRectShader
                                               : QVTextureCopy::kFragmentShader));
  }
  // Gives back the references taken above, once no comparison needs the old addresses any more.
  for (v::ShaderResource *resource : released)
    resource->Release();
}

TEST_F(TextureCopy, WithoutACurrentContextNothingIsDrawn) {
  // Ends the context's time as the current one. ctx still points to the recorder, so its list can
  // be read to show that neither call reached it.
  current.reset();
  copier().Copy(source.get(), target.get(), false, nullptr, v::BlendState{});
  copier().Clear(target.get(), {1, 1, 1, 1});
  EXPECT_TRUE(ctx->calls.empty());
}

} // namespace

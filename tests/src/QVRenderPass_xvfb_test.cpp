#include "QVRenderPass.h"

#include "QVBuiltInModels.h"
#include "QVParameterPrevPass.h"
#include "QVParameterTexture2D.h"
#include "QVRenderTestSupport.h"
#include "QVShaderStage.h"
#include "QVTextureCopy.h"
#include "qvtest_LogCapture.h"

#include "v/v_EventHandler.h"
#include "v/v_Mesh.h"
#include "v/v_Resource.h"
#include "v/v_TextureBuffer.h"
#include "v/v_TextureResource.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using rendertest::Call;

// Counts the firings of one event.
struct Counter {
  explicit Counter(v::Event<v::VoidEventArg> &event) {
    event.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(this, &Counter::On));
  }
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

::testing::AssertionResult MatricesNear(const glm::mat4 &a, const glm::mat4 &b) {
  // glm stores matrices by column, so the first index is the column and the second the row; the
  // failure text turns them round into the usual row, column order.
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // The tolerance is relative for expected values above 1 in magnitude and absolute below: an
      // expected 100 may be off by 0.001, an expected 0.01 by 0.00001. Without the floor of 1, an
      // expected zero would demand an exact match, which sines and cosines rarely give.
      const float tolerance = 1e-5f * std::max(1.0f, std::abs(b[c][r]));
      // Written as a negated "less or equal" so that a NaN fails: comparisons with NaN are false,
      // and a plain "greater than" would let it through.
      if (!(std::abs(a[c][r] - b[c][r]) <= tolerance)) {
        return ::testing::AssertionFailure() << "element (row " << r << ", column " << c << ") is "
                                             << a[c][r] << ", expected " << b[c][r];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The pass lives as long as the document, so the fixture keeps a plain pointer and never deletes
// it. Resetting the document leaves that pointer dangling.
class RenderPass : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal assertion or a skip in the base SetUp only returns from that function, so it has to
    // be asked for here before the document and device are used.
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    pass = MakePass();
    ASSERT_NE(pass, nullptr);
  }
  // Enough of a device to run every render stage.
  void AllStages() {
    // This only makes the stages available. A stage is bound when the device supports it and the
    // pass has it enabled as well, so a new pass still draws with vertex and fragment alone after
    // this call.
    device->Caps().SHADER_TESSELLATION = true;
    device->Caps().SHADER_GEOMETRY = true;
  }
  // The index is the same one the recorded draw uses for its parameter sets: 0 is vertex, 1 and 2
  // are tessellation control and evaluation, 3 is geometry and 4 is fragment. A bound stage can
  // thus be compared by pointer with entry "type" of the draw.
  v::ShaderParameters *StageSet(int type) const {
    return pass->GetShaderStage(static_cast<std::size_t>(type))->GetShaderParameters();
  }

  // Some tests point this at a further pass, so helpers and lambdas that read it act on the
  // current one at the time of the call.
  QVRenderPass *pass = nullptr;
};

// --- a new pass -----------------------------------------------------------------

TEST_F(RenderPass, NewPassDrawsTheQuadIntoAFullSizeFloatTargetClearedToOpaqueBlack) {
  EXPECT_EQ(pass->GetWidth(), 1280);
  EXPECT_EQ(pass->GetHeight(), 720);
  // In this mode the pass takes the document's size whole, which is where 1280 x 720 comes from.
  EXPECT_EQ(pass->GetResolutionMode(), QVRenderPass::PROJECT);
  EXPECT_EQ(pass->format, v::TextureFormat::RGBA32F);
  EXPECT_EQ(pass->GetPrimitiveIndex(), 0);
  EXPECT_EQ(pass->GetMesh(), nullptr);
  EXPECT_EQ(pass->GetPrimitiveMode(), v::PrimitiveType::TRIANGLES);
  EXPECT_EQ(pass->GetInstanceCount(), 1);
  EXPECT_EQ(pass->clearColor, (std::array<float, 4>{0, 0, 0, 1}));

  // These are the pass's own defaults and differ from a default-built render state, which has the
  // depth test off. Passing a fresh state to SetRenderState therefore switches depth testing off.
  const v::RenderState &state = pass->GetRenderState();
  EXPECT_TRUE(state.depthTest);
  EXPECT_TRUE(state.depthWrite);
  EXPECT_TRUE(state.cull.enabled);
  EXPECT_TRUE(state.cull.ccw);
  EXPECT_FALSE(state.blend.enabled);

  v::Resources &resources = v::Resources::GetInstance();
  v::TextureResource *color = resources.GetTextureResource(pass->GetColorTextureId());
  v::TextureResource *depth = resources.GetTextureResource(pass->GetDepthTextureId());
  ASSERT_NE(color, nullptr);
  ASSERT_NE(depth, nullptr);
  // The texture's name contains the pass's id, which keeps the textures of two passes apart in the
  // shared resource table.
  EXPECT_EQ(pass->GetColorTextureId(), "QVRenderPass[" + pass->GetId() + "].color");
  EXPECT_EQ(pass->GetColorTexture()->GetResource(), color);
  EXPECT_EQ(pass->GetDepthTexture()->GetResource(), depth);
  EXPECT_EQ(color->GetFormat(), v::TextureFormat::RGBA32F);
  EXPECT_EQ(depth->GetFormat(), v::TextureFormat::D16);
  EXPECT_EQ(color->GetWidth(), 1280);
  EXPECT_EQ(depth->GetHeight(), 720);
  EXPECT_EQ(pass->GetFrames(), nullptr) << "made when a draw reads the pass's own output";
}

// Both ids are copied first, because the pass that could name them is destroyed together with the
// document.
TEST_F(RenderPass, DestroyingThePassRemovesItsTextures) {
  const std::string color = pass->GetColorTextureId();
  const std::string depth = pass->GetDepthTextureId();
  document.reset();
  EXPECT_FALSE(v::Resources::GetInstance().HasResource(color));
  EXPECT_FALSE(v::Resources::GetInstance().HasResource(depth));
}

// --- one frame --------------------------------------------------------------------

TEST_F(RenderPass, RenderClearsThenDrawsWithTheEnabledStagesIntoItsColourTexture) {
  // The device supports the optional stages here but the pass does not enable them, so the draw
  // below must still leave their entries null.
  AllStages();
  rendertest::FullScreenQuad quad;
  rendertest::RecordingContext &ctx = MakeContext();
  // A caller's target and an odd viewport are put in place beforehand, so that the end of the test
  // can tell whether Render puts both back.
  v::RenderTarget outer;
  ctx.renderTarget = &outer;
  ctx.viewport = {3, 4, 50, 60};

  pass->Render(ctx);

  // Nothing reads the colour texture: no ring, no copy.
  ASSERT_EQ(ctx.calls.size(), 2u);
  // The order matters: a clear after the draw would wipe the picture.
  const Call &clear = ctx.calls[0];
  const Call &draw = ctx.calls[1];
  v::Texture2D *frame = pass->GetColorTexture();
  EXPECT_EQ(pass->GetFrames(), nullptr);

  ASSERT_EQ(clear.kind, Call::CLEAR);
  EXPECT_EQ(clear.target, pass->GetRenderTarget());
  EXPECT_EQ(clear.color, frame);
  EXPECT_EQ(clear.depth, pass->GetDepthTexture());
  // The viewport covers the whole pass target, not the caller's 50 x 60 rectangle, and it is
  // already set when the clear is issued.
  EXPECT_EQ(clear.viewport, (v::RenderContext::Viewport{0, 0, 1280, 720}));
  EXPECT_EQ(clear.clear.flags, 7u);
  EXPECT_EQ(clear.clear.color, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(clear.clear.depth, 1.0);
  EXPECT_TRUE(clear.clear.depthWrite);

  ASSERT_EQ(draw.kind, Call::DRAW);
  EXPECT_EQ(draw.target, pass->GetRenderTarget());
  EXPECT_EQ(draw.color, frame);
  EXPECT_EQ(draw.mode, v::PrimitiveType::TRIANGLES);
  EXPECT_EQ(draw.first, 0u);
  // With no index buffer, six vertices drawn as a triangle list make the two triangles of the
  // quad.
  EXPECT_EQ(draw.count, 6u);
  EXPECT_EQ(draw.instances, 1u);
  EXPECT_EQ(draw.state.vertexFormat, &quad.format);
  EXPECT_EQ(draw.state.vertexBuffers[0], &quad.buffer);
  EXPECT_EQ(draw.state.indexBuffer, nullptr);
  // Entries 0 and 4 are vertex and fragment; the last entry, 5, belongs to compute and stays empty
  // in a render pass.
  const std::array<v::ShaderParameters *, 6> onlyVertexAndFragment = {
      StageSet(0), nullptr, nullptr, nullptr, StageSet(4), nullptr};
  EXPECT_EQ(draw.state.parameters, onlyVertexAndFragment);

  // Render leaves the context as it found it: the outer target is current again, nothing remains
  // on the target stack and the viewport is the caller's.
  EXPECT_EQ(ctx.renderTarget, &outer);
  EXPECT_TRUE(ctx.GetRenderTargetStack().empty());
  EXPECT_EQ(ctx.viewport, (v::RenderContext::Viewport{3, 4, 50, 60}));
}

// A draw that reads the pass's own colour texture (last frame's output)
// must not draw into it: it draws into the ring, a texture of its own each
// frame in turn, and the copier brings that into the colour texture.
TEST_F(RenderPass, ADrawThatReadsItsOwnColourTextureDrawsIntoTheRingAndCopiesIt) {
  // A case states how the pass comes to read its own texture and what follows from it: whether the
  // uniform survives compilation, whether the ring is expected, and whether the link picks up the
  // new texture after a resize.
  struct Case {
    const char *name;
    std::function<void()> bind;
    bool removedByCompiler; // the binding's uniform is unused
    bool readsItself;
    bool followsResize = true; // a texture picked by resource id does not
  };
  // The lambdas below capture this variable by reference. Assigning it again in the loop makes
  // them add their parameter to the new pass's stage rather than to this one.
  QVShaderStage *fragment = pass->GetShaderStage(v::ShaderStage::Fragment);
  // The link goes to whatever pass is current when a case binds, not when this lambda is made. The
  // flag chooses the colour texture (true) or the depth texture (false); only the colour texture
  // makes the pass read what it draws.
  auto linkedToItself = [this](const char *variable, bool color) {
    auto *previous = new QVParameterPrevPass("Itself", variable, document.get());
    previous->SetRenderPass(pass);
    previous->SetAttachment(color);
    return previous;
  };
  const Case cases[] = {
      {"a stage's previous pass linked to itself",
       [&] { fragment->AddParameter(linkedToItself("self", true)); }, false, true},
      {"a document-level one", [&] { document->AddParameter(linkedToItself("self", true)); }, false,
       true},
      {"a texture on its colour resource",
       [&] {
         auto *texture = new QVParameterTexture2D("Texture", "self");
         texture->SetFilePath(pass->GetColorTextureId());
         pass->AddParameter(texture);
       },
       false, true, false},
      {"linked but removed by the compiler",
       [&] { fragment->AddParameter(linkedToItself("self", true)); }, true, false},
      {"its depth texture only", [&] { fragment->AddParameter(linkedToItself("self", false)); },
       false, false},
  };
  // Without a live quad, a pass that has no mesh would only clear, and there would be no draws to
  // examine.
  rendertest::FullScreenQuad quad;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new pass for each case starts without a ring and without the stage parameters of the case
    // before. The fragment pointer has to be fetched again before bind uses it.
    pass = MakePass();
    fragment = pass->GetShaderStage(v::ShaderStage::Fragment);
    c.bind();
    rendertest::RecordingContext &ctx = MakeContext();
    // The context now treats the uniform as absent from the compiled program. The link still
    // exists, but the draw cannot sample through it, so drawing straight into the colour texture
    // is allowed.
    if (c.removedByCompiler) {
      ctx.unused.insert("self");
    }
    document->Update();
    // Three frames are the fewest that show the ring going round: two different textures and then
    // the first one again.
    for (int frame = 0; frame < 3; ++frame) {
      pass->Render(ctx);
    }
    const std::vector<Call> draws = ctx.Of(Call::DRAW);
    const std::vector<Call> clears = ctx.Of(Call::CLEAR);
    ASSERT_EQ(clears.size(), 3u);
    // With nothing reading the colour texture there is one draw per frame, directly into it, and
    // no ring is ever made. Reading only the depth texture falls in this group too.
    if (!c.readsItself) {
      EXPECT_EQ(pass->GetFrames(), nullptr);
      ASSERT_EQ(draws.size(), 3u);
      for (const Call &draw : draws) {
        EXPECT_EQ(draw.color, pass->GetColorTexture());
      }
      continue;
    }
    ASSERT_NE(pass->GetFrames(), nullptr);
    EXPECT_EQ(pass->GetFrames()->GetSize(), (v::TextureBuffer::Size{1280, 720, 4}));
    // Per frame: the pass's draw into a ring texture, then its copy.
    ASSERT_EQ(draws.size(), 6u);
    // Draws come in pairs, so frame 2 has its own draw at index 4 and its copy at index 5. Clears
    // come once per frame, so the same frame's clear is at index 2.
    for (int frame = 0; frame < 3; ++frame) {
      const Call &draw = draws[static_cast<std::size_t>(2 * frame)];
      const Call &copy = draws[static_cast<std::size_t>(2 * frame + 1)];
      // The clear must hit the same ring texture as the draw; otherwise the draw would land on top
      // of an older frame.
      EXPECT_EQ(clears[static_cast<std::size_t>(frame)].color, draw.color);
      EXPECT_NE(draw.color, pass->GetColorTexture());
      EXPECT_EQ(copy.color, pass->GetColorTexture());
      EXPECT_EQ(copy.texture0, draw.color);
      // With blending on, the copy would mix the new frame with the one already in the colour
      // texture instead of replacing it.
      EXPECT_FALSE(copy.state.blend.enabled);
      EXPECT_EQ(copy.state.parameters[v::ShaderStage::Fragment],
                QVTextureCopy::GetInstance().GetCopyParameters());
    }
    // The ring holds two textures used in turn: frame 0 takes one, frame 1 the other, and frame 2
    // the first again.
    EXPECT_NE(clears[0].color, clears[1].color);
    EXPECT_EQ(clears[0].color, clears[2].color);

    // A new size drops the ring; the next draw makes it at that size.
    if (!c.followsResize) {
      continue;
    }
    pass->SetResolution(320, 200);
    EXPECT_EQ(pass->GetFrames(), nullptr);
    document->Update(); // as every frame: document-level links follow the new texture
    pass->Render(ctx);
    ASSERT_NE(pass->GetFrames(), nullptr);
    EXPECT_EQ(pass->GetFrames()->GetSize(), (v::TextureBuffer::Size{320, 200, 4}));
    // The last draw of the frame is the copy, so it ends in the colour texture even after the ring
    // was made anew.
    EXPECT_EQ(ctx.Of(Call::DRAW).back().color, pass->GetColorTexture());
  }
}

// A stage reaches the draw only when capability and setting are both on. Tessellation also
// replaces the primitive mode for that draw: a pass set to LINES draws PATCHES, yet with
// tessellation unsupported the stored TRIANGLES are used as they are.
TEST_F(RenderPass, StagesAreBoundOnlyWhenEnabledAndSupportedAndTessellationDrawsPatches) {
  struct Case {
    const char *name;
    bool tessellation, geometry; // device capabilities
    bool enableTess, enableGeom; // pass settings
    v::PrimitiveType primitive;  // the pass's stored mode
    // In order: vertex, tessellation control, tessellation evaluation, geometry, fragment. {1, 1,
    // 1, 0, 1} therefore means both tessellation stages without geometry.
    std::array<bool, 5> bound;   // entries 0..4 set
    v::PrimitiveType drawn;
  };
  using P = v::PrimitiveType;
  const Case cases[] = {
      {"defaults", true, true, false, false, P::TRIANGLES, {1, 0, 0, 0, 1}, P::TRIANGLES},
      {"tessellation on", true, true, true, false, P::TRIANGLES, {1, 1, 1, 0, 1}, P::PATCHES},
      {"tessellation over lines", true, true, true, false, P::LINES, {1, 1, 1, 0, 1}, P::PATCHES},
      {"tessellation unsupported",
       false,
       true,
       true,
       false,
       P::TRIANGLES,
       {1, 0, 0, 0, 1},
       P::TRIANGLES},
      {"geometry on", true, true, false, true, P::POINTS, {1, 0, 0, 1, 1}, P::POINTS},
      {"geometry unsupported",
       true,
       false,
       false,
       true,
       P::TRIANGLES,
       {1, 0, 0, 0, 1},
       P::TRIANGLES},
      {"everything", true, true, true, true, P::TRIANGLE_STRIP, {1, 1, 1, 1, 1}, P::PATCHES},
  };
  rendertest::FullScreenQuad quad;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One pass serves the whole table, so each case sets both capabilities, both stage switches
    // and the mode again; anything left out would carry over from the case before. The context is
    // new, so only this case's draw is counted.
    device->Caps().SHADER_TESSELLATION = c.tessellation;
    device->Caps().SHADER_GEOMETRY = c.geometry;
    rendertest::RecordingContext &ctx = MakeContext();
    // Switching the control stage on also switches the evaluation stage on;
    // switching the evaluation stage off takes the control stage along.
    pass->SetShaderStageEnabled(
        c.enableTess ? v::ShaderStage::TessControl : v::ShaderStage::TessEval, c.enableTess);
    pass->SetShaderStageEnabled(v::ShaderStage::Geometry, c.enableGeom);
    pass->SetPrimitiveMode(c.primitive);
    pass->Render(ctx);
    const std::vector<Call> draws = ctx.Of(Call::DRAW);
    ASSERT_EQ(draws.size(), 1u);
    for (int type = 0; type < 5; ++type) {
      // An unsupported or disabled stage must be null, not merely ignored, because the context
      // would otherwise be handed a parameter set for it.
      EXPECT_EQ(draws[0].state.parameters[type], c.bound[type] ? StageSet(type) : nullptr)
          << "stage " << type;
    }
    EXPECT_EQ(draws[0].state.parameters[v::ShaderStage::Compute], nullptr);
    EXPECT_EQ(draws[0].mode, c.drawn);
  }
}

TEST_F(RenderPass, AMeshIsDrawnWithItsOwnBuffersAndIndexCount) {
  // The quad is available on purpose: the buffers recorded below must be the mesh's even though
  // the quad could have been drawn.
  rendertest::FullScreenQuad quad;
  rendertest::RecordingContext &ctx = MakeContext();
  pass->SetPrimitiveIndex(QVRenderPass::BOX);
  pass->SetInstanceCount(3);
  v::Mesh *mesh = pass->GetMesh();
  ASSERT_NE(mesh, nullptr);
  // A missing index buffer would make the comparison with the recorded one pass with null on both
  // sides.
  ASSERT_NE(mesh->indexBuffer, nullptr);
  pass->Render(ctx);
  const std::vector<Call> draws = ctx.Of(Call::DRAW);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].state.vertexFormat, mesh->vertexFormat);
  EXPECT_EQ(draws[0].state.vertexBuffers[0], mesh->vertexBuffer);
  EXPECT_EQ(draws[0].state.indexBuffer, mesh->indexBuffer);
  // The count is in indices: six faces of two triangles with three corners give 36. Instances are
  // passed separately and do not multiply it.
  EXPECT_EQ(draws[0].count, 36u) << "twelve triangles";
  EXPECT_EQ(draws[0].instances, 3u);
}

// The target is cleared even if there is nothing to draw, so a pass without geometry shows its
// clear colour and not an old frame.
TEST_F(RenderPass, WithoutAQuadAMeshlessPassOnlyClearsItsColourTexture) {
  rendertest::RecordingContext &ctx = MakeContext();
  pass->Render(ctx);
  ASSERT_EQ(ctx.calls.size(), 1u);
  EXPECT_EQ(ctx.calls[0].kind, Call::CLEAR);
  EXPECT_EQ(ctx.calls[0].color, pass->GetColorTexture());
}

// The product is cached. Setters refresh their own matrix, and the combined one changes only in
// Update, so code reading it right after a setter gets the earlier value.
TEST_F(RenderPass, UpdateComputesTheProductOfTheCurrentProjection) {
  pass->SetModelTranslation(0.5f, 0.0f, 0.0f);
  pass->SetPerspectiveNearFar(0.5f, 50.0f);
  // The translation is not in this product yet: the model matrix was still the identity when the
  // product was last computed, which leaves projection times view.
  const glm::mat4 before = pass->GetMVPMatrix();
  EXPECT_TRUE(MatricesNear(before, pass->GetOrthographicMatrix() * pass->GetViewMatrix()))
      << "setters leave the product alone";
  pass->Update();
  // The factors apply from right to left: a vertex goes through the model, then the view, then the
  // projection.
  EXPECT_TRUE(
      MatricesNear(pass->GetMVPMatrix(),
                   pass->GetOrthographicMatrix() * pass->GetViewMatrix() * pass->GetModelMatrix()));
  // Switching the type is no exception; the product uses the perspective matrix only after another
  // Update.
  pass->SetProjectionType(true);
  pass->Update();
  EXPECT_TRUE(
      MatricesNear(pass->GetMVPMatrix(),
                   pass->GetPerspectiveMatrix() * pass->GetViewMatrix() * pass->GetModelMatrix()));
}

// --- matrices -----------------------------------------------------------------------

TEST(RenderPassMatrices, ProjectionsViewAndModelMatchGlm) {
  // Bounds are left, right, bottom, top. The second entry has bottom 480 above top 0, which puts
  // the origin at the upper left, and the third is off centre, so the translation terms are tested
  // too.
  struct Ortho {
    glm::vec4 bounds;
    glm::vec2 nearFar;
  } orthos[] = {
      {{-1, 1, -1, 1}, {-10, 10}}, {{0, 640, 480, 0}, {-1, 1}}, {{-3, 5, -2, 7}, {0.5f, 80}}};
  for (const Ortho &o : orthos) {
    EXPECT_TRUE(MatricesNear(QVRenderPass::ComputeOrthographic(o.bounds, o.nearFar),
                             glm::ortho(o.bounds[0], o.bounds[1], o.bounds[2], o.bounds[3],
                                        o.nearFar[0], o.nearFar[1])));
  }
  // The field of view is given to the pass in degrees, while glm wants radians; the conversion
  // belongs to the expected side only.
  struct Persp {
    float fov, aspect;
    glm::vec2 nearFar;
  } persps[] = {{60, 1280.0f / 720.0f, {1, 1000}}, {90, 1, {0.1f, 10}}, {30, 0.5f, {2, 20}}};
  for (const Persp &p : persps) {
    EXPECT_TRUE(
        MatricesNear(QVRenderPass::ComputePerspective(p.fov, p.aspect, p.nearFar),
                     glm::perspective(glm::radians(p.fov), p.aspect, p.nearFar[0], p.nearFar[1])));
  }
  // The third view has z as its up vector, which shows that the up argument is used and not
  // assumed to be y.
  struct View {
    glm::vec3 eye, center, up;
  } views[] = {{{0, 0, 4}, {0, 0, 0}, {0, 1, 0}},
               {{3, 2, -5}, {1, -1, 0}, {0, 1, 0}},
               {{1, 1, 1}, {0, 0, 0}, {0, 0, 1}}};
  for (const View &v : views) {
    EXPECT_TRUE(MatricesNear(QVRenderPass::ComputeView(v.eye, v.center, v.up),
                             glm::lookAt(v.eye, v.center, v.up)));
  }
  // The middle entry has unequal scales and a rotation about all three axes, so swapping two
  // factors of the product would show. The first must give the identity.
  struct Model {
    glm::vec3 scale, rotation, translation;
  } models[] = {{{1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
                {{2, 0.5f, 3}, {0.3f, -1.2f, 2.5f}, {1, -2, 0.25f}},
                {{1, 1, 1}, {0, 0, 1.5707964f}, {1, 0, 0}}};
  for (const Model &m : models) {
    // Each glm call multiplies on the right, so the result is S * Rx * Ry * Rz * T. A vertex is
    // thus translated first, then turned about z, y and x, and scaled last; the scale also
    // stretches the translation.
    glm::mat4 expected = glm::scale(glm::mat4(1.0f), m.scale);
    expected = glm::rotate(expected, m.rotation.x, glm::vec3(1, 0, 0));
    expected = glm::rotate(expected, m.rotation.y, glm::vec3(0, 1, 0));
    expected = glm::rotate(expected, m.rotation.z, glm::vec3(0, 0, 1));
    expected = glm::translate(expected, m.translation);
    EXPECT_TRUE(
        MatricesNear(QVRenderPass::ComputeModel(m.scale, m.rotation, m.translation), expected));
  }
}

TEST(RenderPassMatrices, AVertexIsTranslatedBeforeItIsRotated) {
  // A quarter turn about z after moving by +x lands the point on +y.
  const glm::mat4 model = QVRenderPass::ComputeModel({1, 1, 1}, {0, 0, 1.5707964f}, {1, 0, 0});
  // The origin moves to (1, 0, 0) and the quarter turn carries it to (0, 1, 0). With the rotation
  // applied first it would stay at the origin and end at (1, 0, 0).
  const glm::vec4 moved = model * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(moved.x, 0.0f, 1e-6f);
  EXPECT_NEAR(moved.y, 1.0f, 1e-6f);
}

// The matrix is right immediately after the resize, without an Update: 300 / 600 gives an aspect
// of 0.5 in place of 1280 / 720.
TEST_F(RenderPass, ThePerspectiveFollowsTheTargetsAspect) {
  EXPECT_TRUE(MatricesNear(pass->GetPerspectiveMatrix(),
                           glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 1.0f, 1000.0f)));
  pass->SetResolutionMode(QVRenderPass::CUSTOM);
  pass->SetResolution(300, 600);
  EXPECT_TRUE(MatricesNear(pass->GetPerspectiveMatrix(),
                           glm::perspective(glm::radians(60.0f), 0.5f, 1.0f, 1000.0f)));
}

// --- setters --------------------------------------------------------------------------

// Each setter fires its event once for a new value and not for the same one.
TEST_F(RenderPass, SettersFireOnlyOnAChange) {
  // The event is a pointer to member, so the table can name it without a pass and the loop can
  // apply it to the fixture's one.
  struct Case {
    const char *name;
    v::Event<v::VoidEventArg> QVRenderPass::*event;
    std::function<void(QVRenderPass &)> set;
  };
  // By the time this state is applied, the cull case has already set the same culling. It still
  // counts as a change because the rest is default-built, for instance with the depth test off
  // where the pass has it on.
  v::RenderState culledFront;
  culledFront.cull = {true, false};
  const Case cases[] = {
      {"blend", &QVRenderPass::renderStateChanged,
       [](QVRenderPass &p) { p.SetBlendState({true}); }},
      {"color mask", &QVRenderPass::renderStateChanged,
       [](QVRenderPass &p) {
         p.SetColorMask({true, false, true, true});
       }},
      {"cull", &QVRenderPass::renderStateChanged,
       [](QVRenderPass &p) {
         p.SetCullState({true, false});
       }},
      {"render state", &QVRenderPass::renderStateChanged,
       [culledFront](QVRenderPass &p) { p.SetRenderState(culledFront); }},
      {"instances", &QVRenderPass::instanceCountChanged,
       [](QVRenderPass &p) { p.SetInstanceCount(5); }},
      {"primitive mode", &QVRenderPass::primitiveChanged,
       [](QVRenderPass &p) { p.SetPrimitiveMode(v::PrimitiveType::LINES); }},
      {"primitive index", &QVRenderPass::primitiveChanged,
       [](QVRenderPass &p) { p.SetPrimitiveIndex(QVRenderPass::SPHERE); }},
      {"primitive path", &QVRenderPass::primitiveChanged,
       [](QVRenderPass &p) { p.SetPrimitivePath("/nowhere/model.obj"); }},
      {"scale", &QVRenderPass::modelChanged, [](QVRenderPass &p) { p.SetModelScale(2, 2, 2); }},
      {"rotation", &QVRenderPass::modelChanged,
       [](QVRenderPass &p) { p.SetModelRotation(0, 1, 0); }},
      {"translation", &QVRenderPass::modelChanged,
       [](QVRenderPass &p) { p.SetModelTranslation(0, 0, 1); }},
      {"eye", &QVRenderPass::viewChanged, [](QVRenderPass &p) { p.SetViewEye(0, 1, 4); }},
      {"center", &QVRenderPass::viewChanged, [](QVRenderPass &p) { p.SetViewCenter(1, 0, 0); }},
      {"up", &QVRenderPass::viewChanged, [](QVRenderPass &p) { p.SetViewUp(1, 0, 0); }},
      {"bounds", &QVRenderPass::projectionChanged,
       [](QVRenderPass &p) { p.SetOrthographicBounds(-2, 2, -1, 1); }},
      {"ortho near far", &QVRenderPass::projectionChanged,
       [](QVRenderPass &p) { p.SetOrthographicNearFar(-5, 5); }},
      {"perspective near far", &QVRenderPass::projectionChanged,
       [](QVRenderPass &p) { p.SetPerspectiveNearFar(0.1f, 100); }},
      {"field of view", &QVRenderPass::projectionChanged,
       [](QVRenderPass &p) { p.SetFieldOfView(45); }},
      {"projection type", &QVRenderPass::projectionChanged,
       [](QVRenderPass &p) { p.SetProjectionType(true); }},
      {"resolution", &QVRenderPass::targetChanged,
       [](QVRenderPass &p) { p.SetResolution(640, 480); }},
      {"resolution mode", &QVRenderPass::targetChanged,
       [](QVRenderPass &p) { p.SetResolutionMode(QVRenderPass::CUSTOM); }},
  };
  // The cases run in order on one pass, so a value set by an earlier case is still there. A new
  // case has to differ from that state, not only from the defaults.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Counter counter(pass->*c.event);
    c.set(*pass);
    EXPECT_EQ(counter.count, 1);
    // The same value again must be recognised as no change, so the count stays at 1.
    c.set(*pass);
    EXPECT_EQ(counter.count, 1);
  }
}

// The handler reads the view matrix while the event is being fired. If the event came before the
// recomputation, it would see the matrix of the old eye position.
TEST_F(RenderPass, EachTransformSetterRecomputesItsMatrixBeforeItsEvent) {
  glm::mat4 seen(0.0f);
  struct Watch {
    QVRenderPass *pass;
    glm::mat4 *seen;
    bool On(void *, v::VoidEventArg &) {
      *seen = pass->GetViewMatrix();
      return false;
    }
  } watch{pass, &seen};
  pass->viewChanged.AddHandler(v::EventHandler<Watch, v::VoidEventArg>(&watch, &Watch::On));
  pass->SetViewEye(2, 3, 4);
  EXPECT_TRUE(
      MatricesNear(seen, glm::lookAt(glm::vec3(2, 3, 4), glm::vec3(0), glm::vec3(0, 1, 0))));
  // The handler is found by an equal one built from the same object and method. It has to go
  // because the pass outlives this local object.
  pass->viewChanged.RemoveHandler(v::EventHandler<Watch, v::VoidEventArg>(&watch, &Watch::On));
}

// Both projection matrices are kept side by side and the type only selects which one
// GetProjectionMatrix returns, so exact equality is expected here instead of a tolerance.
TEST_F(RenderPass, ProjectionTypeFiresWithoutChangingEitherMatrix) {
  const glm::mat4 ortho = pass->GetOrthographicMatrix();
  const glm::mat4 persp = pass->GetPerspectiveMatrix();
  Counter counter(pass->projectionChanged);
  pass->SetProjectionType(true);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(pass->GetOrthographicMatrix(), ortho);
  EXPECT_EQ(pass->GetPerspectiveMatrix(), persp);
  EXPECT_EQ(pass->GetProjectionMatrix(), persp);
}

// Unlike the plain setters, which stay quiet for an unchanged value, a reset fires its event even
// on a pass that already has the initial values.
TEST_F(RenderPass, ResetsRestoreTheInitialTransformsAndAlwaysFire) {
  Counter model(pass->modelChanged), view(pass->viewChanged), projection(pass->projectionChanged);
  pass->ResetModelTransform();
  pass->ResetViewTransform();
  pass->ResetProjectionTransform();
  EXPECT_EQ(model.count + view.count + projection.count, 3) << "fired without a change";

  // Values from all three groups are moved away from their defaults, so that the second round of
  // resets has something to restore.
  pass->SetModelScale(3, 3, 3);
  pass->SetModelRotation(1, 2, 3);
  pass->SetViewEye(5, 5, 5);
  pass->SetFieldOfView(20);
  pass->SetOrthographicBounds(0, 1, 0, 1);
  pass->SetProjectionType(true);
  pass->ResetModelTransform();
  pass->ResetViewTransform();
  pass->ResetProjectionTransform();
  EXPECT_EQ(pass->GetModelScale(), glm::vec3(1));
  EXPECT_EQ(pass->GetModelRotation(), glm::vec3(0));
  // The reset recomputes the matrix itself; no Update is called in between.
  EXPECT_EQ(pass->GetModelMatrix(), glm::mat4(1.0f));
  EXPECT_EQ(pass->GetViewEye(), glm::vec3(0, 0, 4));
  EXPECT_TRUE(MatricesNear(pass->GetViewMatrix(),
                           glm::lookAt(glm::vec3(0, 0, 4), glm::vec3(0), glm::vec3(0, 1, 0))));
  EXPECT_EQ(pass->GetFieldOfView(), 60.0f);
  EXPECT_EQ(pass->GetOrthographicBounds(), glm::vec4(-1, 1, -1, 1));
  EXPECT_TRUE(
      MatricesNear(pass->GetOrthographicMatrix(), glm::ortho(-1.f, 1.f, -1.f, 1.f, -10.f, 10.f)));
  EXPECT_TRUE(pass->IsPerspective()) << "the projection type stays";
}

// The stored state has two parts: fixed-function settings, which callers own, and bindings, which
// a draw fills in. SetRenderState compares and replaces only the first part.
TEST_F(RenderPass, SetRenderStateIgnoresEqualStatesAndKeepsTheBindings) {
  rendertest::FullScreenQuad quad;
  rendertest::RecordingContext &ctx = MakeContext();
  // Rendering once fills the bindings of the pass's stored state; before that there would be
  // nothing whose survival could be checked.
  pass->Render(ctx);
  const v::RenderState bound = pass->GetRenderState();
  ASSERT_NE(bound.vertexFormat, nullptr);

  Counter counter(pass->renderStateChanged);
  v::RenderState same = bound;
  same.vertexFormat = nullptr;
  same.parameters = {};
  pass->SetRenderState(same);
  EXPECT_EQ(counter.count, 0) << "only bindings differ";

  // Only blending is set, yet the depth test goes off as well, since the default-built values
  // replace the pass's settings. To change one setting through this call, start from a copy of the
  // current state.
  v::RenderState blended;
  blended.blend.enabled = true;
  pass->SetRenderState(blended);
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(pass->GetRenderState().blend.enabled);
  EXPECT_FALSE(pass->GetRenderState().depthTest) << "the whole fixed-function part is taken";
  // The incoming state has null bindings, and taking them over would lose what the last draw left.
  EXPECT_EQ(pass->GetRenderState().vertexFormat, bound.vertexFormat);
  EXPECT_EQ(pass->GetRenderState().parameters, bound.parameters);
}

// Zero and negative counts are ignored rather than raised to 1, so an earlier valid count would
// stay.
TEST_F(RenderPass, InstanceCountBelowOneChangesNothing) {
  Counter counter(pass->instanceCountChanged);
  for (int count : {0, -1, -100}) {
    pass->SetInstanceCount(count);
  }
  EXPECT_EQ(pass->GetInstanceCount(), 1);
  EXPECT_EQ(counter.count, 0);
}

// --- resolution ------------------------------------------------------------------------

TEST_F(RenderPass, TheSameOrAnEmptySizeIsIgnoredAndKeepsTheTextures) {
  Counter counter(pass->targetChanged);
  v::Texture2D *color = pass->GetColorTexture();
  // One equal size, two with an empty side and one negative. Keeping the same texture pointer
  // matters because links to it stay good and its contents are not lost.
  for (auto [w, h] : {std::pair{1280, 720}, {0, 720}, {640, 0}, {-4, 300}}) {
    pass->SetResolution(w, h);
  }
  EXPECT_EQ(counter.count, 0);
  EXPECT_EQ(pass->GetColorTexture(), color);
  EXPECT_EQ(pass->GetWidth(), 1280);

  // A real change does replace the textures, both colour and depth, with a single event.
  pass->SetResolution(320, 200);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(pass->GetColorTexture()->GetWidth(), 320);
  EXPECT_EQ(pass->GetDepthTexture()->GetHeight(), 200);
  EXPECT_EQ(pass->GetFrames(), nullptr);
}

// The steps build on one another and must keep their order. Halving is integer division per side:
// 1281 x 721 gives 640 x 360, and 801 x 603 gives 400 x 301. Switching to custom freezes the size
// reached so far, and switching back takes up the document's current 100 x 100 at once.
TEST_F(RenderPass, TheTargetFollowsTheDocumentSizeWholeOrHalvedUnlessCustom) {
  struct Step {
    const char *name;
    std::function<void()> act;
    int width, height;
  };
  const Step steps[] = {
      {"document grows", [&] { document->SetSize(1281, 721); }, 1281, 721},
      {"halved rounds down", [&] { pass->SetResolutionMode(QVRenderPass::PROJECT_HALF); }, 640,
       360},
      {"halved follows", [&] { document->SetSize(801, 603); }, 400, 301},
      {"custom keeps", [&] { pass->SetResolutionMode(QVRenderPass::CUSTOM); }, 400, 301},
      {"custom ignores the document", [&] { document->SetSize(100, 100); }, 400, 301},
      {"whole again", [&] { pass->SetResolutionMode(QVRenderPass::PROJECT); }, 100, 100},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(pass->GetWidth(), step.width);
    EXPECT_EQ(pass->GetHeight(), step.height);
    // The texture has to be remade with the pass's size, not just the stored numbers.
    EXPECT_EQ(pass->GetColorTexture()->GetWidth(), step.width);
  }
}

TEST_F(RenderPass, SizesAreClampedToTheDevicesLargestTexture) {
  device->Caps().MAX_TEXTURE_SIZE = 2048;
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  // The limit is inclusive, so exactly 2048 must pass without a message.
  pass->SetResolution(2048, 900);
  EXPECT_FALSE(log.Contains("largest texture")) << "the largest size itself is no clamp";
  // Each side is limited on its own: 100000 x 900 becomes 2048 x 900, so the aspect ratio is not
  // kept.
  pass->SetResolution(100000, 900);
  EXPECT_EQ(pass->GetWidth(), 2048);
  EXPECT_EQ(pass->GetHeight(), 900);
  // The user sees a size other than the one typed; the log says why.
  EXPECT_TRUE(log.Contains("SetResolution: 100000 x 900 is larger than the render device's "
                           "largest texture (2048); using 2048 x 900"));
  // A size that arrives from the document goes through the same limit as one set on the pass.
  document->SetSize(4096, 4096);
  EXPECT_EQ(pass->GetWidth(), 2048);
  EXPECT_EQ(pass->GetHeight(), 2048);
  EXPECT_EQ(pass->GetColorTexture()->GetWidth(), 2048);
}

// --- primitives -------------------------------------------------------------------------

TEST_F(RenderPass, EachPrimitiveIndexPicksItsMesh) {
  struct Case {
    std::int64_t index;
    bool mesh;
    std::int32_t vertices; // 0: not checked
  };
  const Case cases[] = {
      {QVRenderPass::BOX, true, 0},    {QVRenderPass::SPHERE, true, 33 * 49},
      {QVRenderPass::TEAPOT, true, 0}, {QVRenderPass::MONKEY, true, 0},
      {QVRenderPass::QUAD, false, 0},  {QVRenderPass::MODEL_FILE, false, 0}, // no path
  };
  // The log is cleared first so that a failed load reported by an earlier test cannot be mistaken
  // for one from this table.
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    pass->SetPrimitiveIndex(c.index);
    EXPECT_EQ(pass->GetPrimitiveIndex(), c.index);
    // The entries without a mesh come after ones with a mesh, so they also show that the previous
    // mesh is dropped.
    EXPECT_EQ(pass->GetMesh() != nullptr, c.mesh);
    if (c.vertices != 0 && pass->GetMesh()) {
      EXPECT_EQ(pass->GetMesh()->vertexBuffer->GetElementCount(), c.vertices);
    }
  }
  // A model file not chosen yet is no failed load.
  EXPECT_FALSE(log.Contains("could not be loaded"));
}

// An index outside the known set still counts as a change and fires the event, but picks nothing,
// so the index and the mesh no longer correspond afterwards.
TEST_F(RenderPass, AnUnknownPrimitiveIndexIsStoredAndKeepsTheMesh) {
  pass->SetPrimitiveIndex(QVRenderPass::BOX);
  v::Mesh *box = pass->GetMesh();
  Counter counter(pass->primitiveChanged);
  pass->SetPrimitiveIndex(7);
  EXPECT_EQ(pass->GetPrimitiveIndex(), 7);
  EXPECT_EQ(pass->GetMesh(), box);
  EXPECT_EQ(counter.count, 1);
}

TEST_F(RenderPass, AModelFileIsReloadedForTheSamePathWithoutAnEvent) {
  qvtest::TempHome home;
  const std::string file = home.Path() + "box.obj";
  // The built-in box text serves as a valid model file, which gives a known result of 36 indices.
  const QVBuiltInModels::Text text = QVBuiltInModels::GetText(QVBuiltInModels::Model::Box);
  qvtest::WriteFile(file, std::string(text.data, static_cast<std::size_t>(text.size)));

  // The path is only remembered while another primitive is selected; the file is read once the
  // index says MODEL_FILE.
  pass->SetPrimitivePath(file);
  EXPECT_EQ(pass->GetMesh(), nullptr) << "index 0 loads nothing";
  pass->SetPrimitiveIndex(QVRenderPass::MODEL_FILE);
  v::Mesh *first = pass->GetMesh();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->indexBuffer->GetElementCount(), 36);

  Counter counter(pass->primitiveChanged);
  // Setting an unchanged path is the way to pick up a file edited on disk, so the load is repeated
  // although nothing changed in the settings and no event fires.
  pass->SetPrimitivePath(file);
  EXPECT_EQ(counter.count, 0);
  EXPECT_NE(pass->GetMesh(), nullptr);
  EXPECT_NE(pass->GetMesh(), first) << "read anew";

  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  // A path that differs fires the event even if its load fails, and the old mesh is dropped rather
  // than shown under the new name.
  pass->SetPrimitivePath(file + ".missing");
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(pass->GetMesh(), nullptr) << "an unreadable file gives no mesh";
  EXPECT_TRUE(log.Contains("could not be loaded: '" + file + ".missing'"));
}

// A weak pointer watches the mesh without keeping it alive. After the test gives up its own share
// the pass's share is the only one left, so replacing it with null must delete the mesh.
TEST_F(RenderPass, AMeshIsDeletedWithItsLastShare) {
  std::shared_ptr<v::Mesh> mesh(v::Mesh::CreateSphere(1, 4, 4, true, true));
  std::weak_ptr<v::Mesh> watch = mesh;
  pass->SetMesh(mesh);
  mesh.reset();
  EXPECT_FALSE(watch.expired()) << "the pass holds a share";
  pass->SetMesh(nullptr);
  EXPECT_TRUE(watch.expired());
}

} // namespace

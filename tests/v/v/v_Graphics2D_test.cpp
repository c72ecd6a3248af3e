// The 2D renderer's core and its images and special fills, on a fake device:
// batching, flushing, viewport and projection, the stacks, colour packing,
// image geometry and the choice of image shader.

#include "v_Graphics2DTestSupport.h"

#include "v/v_TextureAtlas.h"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>

namespace {

using g2dtest::Graphics2DTest;
using v::Graphics2D;

// Opaque white packs to 255 in each channel, so tests that are not about tint can share it.
const glm::vec4 kWhite{1, 1, 1, 1};

// --- batching and flush ---------------------------------------------------------

TEST_F(Graphics2DTest, EqualClipMergesAndAChangedClipSplits) {
  // Texture, shader and clip all stay the same between the two images, so their quads join one
  // command: 2 quads of 6 indices give a count of 12.
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 4, 4, 4);
  g->DrawImage({0, 0, 10, 10}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  g->DrawImage({20, 0, 10, 10}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  ASSERT_EQ(g->GetCommands().size(), 1u);
  EXPECT_EQ(g->GetCommands()[0].indexCount, 12);

  // Clipping goes from off to on here, which closes the first command. The next one starts at
  // index 12, and the narrower clip opens a third at 18.
  g->PushClip({0, 0, 100, 100});
  g->DrawImage({40, 0, 10, 10}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  g->PushClip({0, 0, 50, 50});
  g->DrawImage({40, 0, 10, 10}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  ASSERT_EQ(g->GetCommands().size(), 3u);
  EXPECT_EQ(g->GetCommands()[1].firstIndex, 12);
  EXPECT_EQ(g->GetCommands()[2].firstIndex, 18);

  // Flush issues one draw per command, in queue order, and the fake context records the state each
  // draw was made with.
  g->Flush();
  ASSERT_EQ(context.draws.size(), 3u);
  // Without clipping the scissor is the viewport; with it, the clip.
  EXPECT_EQ(context.draws[0].scissor, (v::ScissorState{true, 0, 0, 800, 600}));
  // The recorded scissor keeps the top-left origin of the clip: a rectangle at the top still has y
  // 0 in a viewport 600 high.
  EXPECT_EQ(context.draws[1].scissor, (v::ScissorState{true, 0, 0, 100, 100}));
  EXPECT_EQ(context.draws[2].scissor, (v::ScissorState{true, 0, 0, 50, 50}));
  EXPECT_EQ(context.draws[0].primitive, v::PrimitiveType::TRIANGLES);
  EXPECT_EQ(context.draws[0].count, 12u);
  EXPECT_EQ(context.draws[2].first, 18u);
  EXPECT_EQ(context.draws[0].texture0, t);
  EXPECT_EQ(context.viewport, (v::RenderContext::Viewport{0, 0, 800, 600}));
}

// A null texture or shader is kept as null in the command and resolved when it is drawn. Batches
// are compared by the stored pointers, so null and the explicit atlas texture split although both
// draw from the atlas. The five batches give four commands: the first two merge, and the atlas,
// the image and the image with its own shader each open another.
TEST_F(Graphics2DTest, TextureOrShaderChangeSplitsAndNoneMeansAtlasAndPlainShader) {
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 4, 4, 4);
  g->AddBatch(4, 6, nullptr, nullptr);
  g->AddBatch(4, 6, nullptr, nullptr);
  g->AddBatch(4, 6, g->GetAtlasTexture(), nullptr); // explicit atlas: not the same
  g->AddBatch(4, 6, t, nullptr);
  g->AddBatch(4, 6, t, g->GetShaderParameters(Graphics2D::kShaderImage));
  ASSERT_EQ(g->GetCommands().size(), 4u);
  // Splitting commands leaves the shared buffers continuous: 5 batches of 4 vertices and 6 indices
  // make 20 and 30.
  EXPECT_EQ(g->GetVertexCount(), 20);
  EXPECT_EQ(g->GetIndexCount(), 30);
  g->Flush();
  ASSERT_EQ(context.draws.size(), 4u);
  EXPECT_EQ(context.draws[0].fragment, g->GetShaderParameters(Graphics2D::kShaderPlain));
  EXPECT_EQ(context.draws[0].texture0, g->GetAtlasTexture());
  EXPECT_EQ(context.draws[3].fragment, g->GetShaderParameters(Graphics2D::kShaderImage));
  EXPECT_EQ(context.draws[3].texture0, t);
}

TEST_F(Graphics2DTest, FlushWithoutCommandsKeepsCountsAndWithCommandsZeroesThem) {
  g->Flush();
  EXPECT_TRUE(context.draws.empty());
  g->AddBatch(4, 6, nullptr, nullptr);
  g->Flush();
  EXPECT_EQ(context.draws.size(), 1u);
  // Both counts go back to zero with the command list, so the next primitive is written from slot
  // 0 again.
  EXPECT_EQ(g->GetVertexCount(), 0);
  EXPECT_EQ(g->GetIndexCount(), 0);
  EXPECT_TRUE(g->GetCommands().empty());
}

// Unlike Flush, Reset throws the queue away without a draw. It also clears the origin, the origin
// stack and the clip, so nothing set before it leaks into the next frame.
TEST_F(Graphics2DTest, ResetDiscardsPendingPrimitivesAndState) {
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 4, 4, 4);
  g->Translate({5, 5});
  g->PushOrigin();
  g->PushClip({0, 0, 10, 10});
  g->DrawImage({0, 0, 10, 10}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  g->Reset();
  g->Flush();
  EXPECT_TRUE(context.draws.empty());
  EXPECT_EQ(g->GetVertexCount(), 0);
  EXPECT_EQ(g->GetOrigin(), glm::vec2(0, 0));
  EXPECT_FALSE(g->IsClipEnabled());
  g->PopOrigin(); // the stack was emptied: nothing to restore
  EXPECT_EQ(g->GetOrigin(), glm::vec2(0, 0));
}

TEST_F(Graphics2DTest, PrimitiveReachingTheLimitFlushesFirstAndOneTooLargeIsRefused) {
  // The vertex limit is 8, and the index limit of 100 is far enough away that it plays no part.
  Graphics2D small(100, 100, 8, 100);
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 4, 4, 4);
  small.DrawImage({0, 0, 1, 1}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  EXPECT_TRUE(context.draws.empty());
  // 4 + 4 reaches the limit of 8: the first quad is drawn before the second
  // is written.
  small.DrawImage({0, 0, 1, 1}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  EXPECT_EQ(context.draws.size(), 1u);
  EXPECT_EQ(small.GetVertexCount(), 4);

  // With a limit of 4 a single quad already reaches the limit in an empty buffer. Flushing first
  // cannot make room, so the quad is dropped and no command is left behind.
  Graphics2D tiny(100, 100, 4, 100);
  tiny.DrawImage({0, 0, 1, 1}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  EXPECT_EQ(tiny.GetVertexCount(), 0);
  EXPECT_TRUE(tiny.GetCommands().empty());
}

TEST_F(Graphics2DTest, LimitsAreCappedAtTheBufferCapacities) {
  // Both requests are 1048576, well above what the buffers hold, so the limits fall back to the
  // capacities.
  Graphics2D big(10, 10, 1 << 20, 1 << 20);
  EXPECT_EQ(big.GetVertexLimit(), Graphics2D::kVertexCapacity);
  EXPECT_EQ(big.GetIndexLimit(), Graphics2D::kIndexCapacity);
}

TEST_F(Graphics2DTest, WritesMarkBuffersForUploadAtAbsoluteSlots) {
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 4, 4, 4);
  g->DrawImage({0, 0, 1, 1}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  g->DrawImage({0, 0, 1, 1}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  // Corners are written top-left, top-right, bottom-left, bottom-right, and a quad is the
  // triangles 0 1 2 and 2 1 3. The second quad's indices start at 4, not 0: they count from the
  // start of the vertex buffer, so merged quads can go out in one draw.
  const std::uint16_t expected[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(g->GetIndices()[k], expected[k]) << "index " << k;
}

// --- viewport, projection and scale ----------------------------------------------

TEST_F(Graphics2DTest, ProjectionMapsTheViewportCornersToClipSpace) {
  // Pixel y grows downwards and clip-space y upwards, so the top-left pixel corner must map to
  // (-1, 1) and the bottom-right one to (1, -1).
  const glm::mat4 &m = g->GetProjection();
  const glm::vec4 topLeft = m * glm::vec4(0, 0, 0, 1);
  const glm::vec4 bottomRight = m * glm::vec4(800, 600, 0, 1);
  EXPECT_FLOAT_EQ(topLeft.x, -1.0f);
  EXPECT_FLOAT_EQ(topLeft.y, 1.0f);
  EXPECT_FLOAT_EQ(bottomRight.x, 1.0f);
  EXPECT_FLOAT_EQ(bottomRight.y, -1.0f);
}

TEST_F(Graphics2DTest, OnlyAChangedViewportTouchesTheProjectionUniform) {
  v::ShaderParameter *mvp =
      g->GetShaderParameters(Graphics2D::kShaderVertex)->GetParameter("vs_pcs.mvp");
  ASSERT_NE(mvp, nullptr);
  // The flag is cleared by hand so that a dirty state seen below can come from SetViewport alone.
  mvp->SetDirty(false);
  g->SetViewport({0, 0, 800, 600});
  EXPECT_FALSE(mvp->IsDirty());
  g->SetViewport({10, 0, 800, 600}); // x differs; the projection does not use it
  EXPECT_EQ(g->GetViewport(), glm::ivec4(10, 0, 800, 600));
  g->SetViewport({0, 0, 400, 300});
  EXPECT_TRUE(mvp->IsDirty());
  // The matrix is stored by columns, so elements 0 and 5 are the x and y scales. For 400 x 300
  // they are 2/400 and -2/300, the minus sign turning y over.
  const auto *m = reinterpret_cast<const float *>(mvp->GetData());
  EXPECT_FLOAT_EQ(m[0], 2.0f / 400);
  EXPECT_FLOAT_EQ(m[5], -2.0f / 300);
}

// The setter hands back 1 / scale, here 1 / 2 = 0.5, and the getter reports the same value
// afterwards.
TEST_F(Graphics2DTest, PixelScaleReturnsItsInverse) {
  EXPECT_FLOAT_EQ(g->SetPixelScale(2.0f), 0.5f);
  EXPECT_FLOAT_EQ(g->GetInversePixelScale(), 0.5f);
}

TEST_F(Graphics2DTest, ScaleHelpersAddTheOriginAndHalve) {
  g->Translate({10, 20});
  // The origin is added before halving: (2 + 10) / 2 = 6 and (4 + 20) / 2 = 12. In the rectangle
  // below the size is halved without the origin, so 8 x 6 becomes 4 x 3.
  EXPECT_EQ(g->ScalePoint({2, 4}), glm::vec2(6, 12));
  EXPECT_EQ(g->ScaleRect({2, 4, 8, 6}), glm::vec4(6, 12, 4, 3));
}

// --- stacks ---------------------------------------------------------------------

TEST_F(Graphics2DTest, ClipPushesIntersectAndPopsNest) {
  g->PopClip(); // clipping off: nothing
  EXPECT_FALSE(g->IsClipEnabled());
  g->PushClip({100, 100, 200, 200});
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(100, 100, 200, 200));
  // The stored clip is the overlap with the one below it: x 250..300 and y 100..150, which leaves
  // 50 x 50 at (250, 100).
  g->PushClip({250, 50, 100, 100});
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(250, 100, 50, 50));
  // Rectangles that do not meet give all zeros rather than a negative size, and the pop after it
  // must still bring back the previous overlap.
  g->PushClip({0, 0, 10, 10}); // disjoint
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(0, 0, 0, 0));
  g->PopClip();
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(250, 100, 50, 50));
  g->PopClip();
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(100, 100, 200, 200));
  g->PopClip();
  EXPECT_FALSE(g->IsClipEnabled());
  // With clipping off the clip rectangle reads as the whole viewport.
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(0, 0, 800, 600));
}

// An empty clip counts as a pushed level like any other. The viewport ends at x 800, so a clip at
// 900 becomes all zeros, and the one matching pop must turn clipping off.
TEST_F(Graphics2DTest, OutermostDisjointClipPopsToOff) {
  g->PushClip({900, 0, 10, 10}); // beside the viewport
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(0, 0, 0, 0));
  g->PopClip();
  EXPECT_FALSE(g->IsClipEnabled());
}

// The origin loses its fraction before it is added: 10 + 2 = 12 and 10 + 3 = 13, where rounding
// would give 13 and 14. The size is unchanged.
TEST_F(Graphics2DTest, LocalClipMovesByTheTruncatedOrigin) {
  g->Translate({2.7f, 3.9f});
  g->PushClipLocal({10, 10, 20, 20});
  EXPECT_EQ(g->GetClipRect(), glm::ivec4(12, 13, 20, 20));
}

TEST_F(Graphics2DTest, OriginStackRestoresAndIgnoresAnUnmatchedPop) {
  g->Translate({1, 2});
  g->PushOrigin();
  g->Translate({10, 10});
  EXPECT_EQ(g->GetOrigin(), glm::vec2(11, 12));
  g->PopOrigin();
  EXPECT_EQ(g->GetOrigin(), glm::vec2(1, 2));
  // The stack is empty by now, so the current origin stays at (1, 2) instead of falling back to
  // zero.
  g->PopOrigin();
  EXPECT_EQ(g->GetOrigin(), glm::vec2(1, 2));
}

// --- helpers --------------------------------------------------------------------

TEST(Graphics2DHelpers, ColourChannelsPackAsTheLowByteOfTheRoundedValue) {
  // Values outside 0..1 wrap instead of being clamped. 1.2 * 255 = 306, whose low byte is 306 -
  // 256 = 50; -0.1 * 255 rounds to -26, which wraps to 230. 0.5 gives 127.5 and rounds up to 128,
  // and NaN packs as 0.
  struct Case {
    float in;
    int out;
  } cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {1.2f, 50}, {-0.1f, 230}, {NAN, 0}};
  for (const Case &c : cases) {
    std::uint8_t out[4];
    Graphics2D::PackColor({c.in, 0, 0, 1}, out);
    EXPECT_EQ(out[0], c.out) << c.in;
    EXPECT_EQ(out[3], 255);
  }
}

TEST(Graphics2DHelpers, ApproximateSquareRootIsCloseToTheRealOne) {
  for (float x : {0.25f, 1.0f, 2.0f, 100.0f, 12345.0f})
    EXPECT_NEAR(Graphics2D::SqrtApprox(x), std::sqrt(x), std::sqrt(x) * 2e-3f) << x;
}

// --- images ---------------------------------------------------------------------

struct ImageCase {
  const char *name;
  // Size of the source texture in pixels, from which the modes other than stretching derive the
  // quad.
  int tw, th;
  glm::vec4 rect;
  // In the cases below 1 stretches to the rectangle, 2 fills it, 3 fits inside it and 4 centres
  // the image at its natural size.
  std::int32_t mode;
  // Set per axis: 0 places the image at the start, 2 in the centre and 3 at the end of the spare
  // or excess space.
  glm::ivec2 align;
  glm::vec4 quad; // x, y, w, h of the drawn quad
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const ImageCase &c, std::ostream *os) {
  *os << c.name;
}

class ImageGeometry : public Graphics2DTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageGeometry, QuadLiesWhereTheModeSays) {
  const ImageCase &c = GetParam();
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, c.tw, c.th, 4);
  // A large origin shows that it is added to the finished geometry. It also puts the quad beyond
  // the viewport, and the quad is still queued because no clip is pushed.
  g->Translate({1000, 2000});
  g->DrawImage(c.rect, kWhite, t, false, false, c.mode, {0, 0}, {1, 1}, c.align);
  const auto p = Positions(0, 4);
  const float x = c.quad.x + 1000, y = c.quad.y + 2000;
  EXPECT_EQ(p[0], glm::vec2(x, y));
  EXPECT_EQ(p[1], glm::vec2(x + c.quad.z, y));
  EXPECT_EQ(p[2], glm::vec2(x, y + c.quad.w));
  EXPECT_EQ(p[3], glm::vec2(x + c.quad.z, y + c.quad.w));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ImageGeometry,
    ::testing::Values(
        ImageCase{"Stretch", 200, 100, {10, 10, 100, 100}, 1, {2, 2}, {10, 10, 100, 100}},
        ImageCase{"FitCentred", 200, 100, {0, 0, 100, 100}, 3, {2, 2}, {0, 25, 100, 50}},
        ImageCase{"FitEnd", 200, 100, {0, 0, 100, 100}, 3, {3, 3}, {0, 50, 100, 50}},
        ImageCase{"FitStart", 200, 100, {0, 0, 100, 100}, 3, {0, 0}, {0, 0, 100, 50}},
        ImageCase{"FillCentred", 200, 100, {0, 0, 100, 100}, 2, {2, 2}, {-50, 0, 200, 100}},
        ImageCase{"FillEnd", 200, 100, {0, 0, 100, 100}, 2, {3, 3}, {-100, 0, 200, 100}},
        ImageCase{"CentreNaturalSize", 101, 51, {0, 0, 100, 100}, 4, {0, 0}, {-1, 24, 101, 51}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Graphics2DTest, FlipsSwapTheGivenCoordinateRange) {
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 8, 8, 4);
  struct Case {
    bool flipX, flipY;
    float left, right, top, bottom;
  } cases[] = {{false, false, 0.25f, 0.75f, 0.0f, 1.0f},
               {true, false, 0.75f, 0.25f, 0.0f, 1.0f},
               {false, true, 0.25f, 0.75f, 1.0f, 0.0f}};
  for (const Case &c : cases) {
    // Starting again puts each case's quad at vertex 0, where the checks look.
    g->Reset();
    g->DrawImage({0, 0, 8, 8}, kWhite, t, c.flipX, c.flipY, 1, {0.25f, 0}, {0.75f, 1}, {0, 0});
    const Graphics2D::Vertex *v = g->GetVertices();
    // Vertices 0 and 1 are the top corners and give left and right; 0 and 2 share the left edge
    // and give top and bottom.
    EXPECT_EQ(v[0].u, c.left);
    EXPECT_EQ(v[1].u, c.right);
    EXPECT_EQ(v[0].v, c.top);
    EXPECT_EQ(v[2].v, c.bottom);
  }
}

// The texture's format picks the shader. RGBA8 and D32 are both made with a depth of 4, so that
// number could not tell colour from depth.
TEST_F(Graphics2DTest, ImageShaderFollowsTheTextureKind) {
  struct Case {
    const char *id;
    v::TextureFormat format;
    int depth;
    Graphics2D::InternalShader shader;
  } cases[] = {{"rgba", v::TextureFormat::RGBA8, 4, Graphics2D::kShaderImage},
               {"mask", v::TextureFormat::A8, 1, Graphics2D::kShaderImageAlpha},
               {"depth16", v::TextureFormat::D16, 2, Graphics2D::kShaderImageDepth},
               {"depth32", v::TextureFormat::D32, 4, Graphics2D::kShaderImageDepth}};
  for (const Case &c : cases) {
    v::Texture2D *t = MakeTexture(c.id, c.format, 4, 4, c.depth);
    g->DrawImage({0, 0, 4, 4}, kWhite, t, false, false, 1, {0, 0}, {1, 1}, {0, 0});
    g->DrawImageRotated({0, 0}, kWhite, t, 1.0f, 0.25f, {0.5f, 0.5f}, false, false);
    // A command may hold a null shader, so without this check two nulls would compare equal and
    // the test would pass for nothing.
    ASSERT_NE(g->GetShaderParameters(c.shader), nullptr);
    EXPECT_EQ(g->GetCommands().back().shader, g->GetShaderParameters(c.shader)) << c.id;
    // Both images of one texture and kind share a command.
    EXPECT_EQ(g->GetCommands().back().indexCount, 12) << c.id;
    // Emptying the queue keeps the next texture's two images in a command of their own.
    g->Flush();
  }
}

// Each image call has to stop at a null texture itself, since a null texture in a batch stands for
// the atlas and would draw glyph pixels instead.
TEST_F(Graphics2DTest, NoTextureDrawsNothing) {
  g->DrawImage({0, 0, 4, 4}, kWhite, nullptr, false, false, 1, {0, 0}, {1, 1}, {0, 0});
  g->DrawImageUV({0, 0, 4, 4}, kWhite, nullptr, {0, 0}, {1, 0}, {0, 1}, {1, 1}, nullptr);
  g->DrawImageAt({0, 0}, kWhite, nullptr, 1.0f, {0, 0}, false, false);
  g->DrawImageRotated({0, 0}, kWhite, nullptr, 1.0f, 0.0f, {0, 0}, false, false);
  EXPECT_EQ(g->GetVertexCount(), 0);
}

TEST_F(Graphics2DTest, ImageAtPlacesTheAnchorOnThePosition) {
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 20, 10, 4);
  // The 20 x 10 texture doubled is 40 x 20. The anchor (0.5, 1) lies 20 right and 20 down inside
  // it, so the top-left corner lands on (100 - 20, 100 - 20) = (80, 80).
  g->DrawImageAt({100, 100}, kWhite, t, 2.0f, {0.5f, 1.0f}, false, false);
  EXPECT_EQ(Positions(0, 4),
            (std::vector<glm::vec2>{{80, 80}, {120, 80}, {80, 100}, {120, 100}}));
}

TEST_F(Graphics2DTest, RotatedImageTurnsAboutThePosition) {
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 20, 10, 4);
  g->Translate({5, 5});
  // A quarter turn about (45, 45) with the anchor at the top-left corner:
  // the image hangs down-left from the position.
  g->DrawImageRotated({40, 40}, kWhite, t, 1.0f, 0.25f, {0, 0}, true, false);
  const auto p = Positions(0, 4);
  // The angle is in whole turns, and with y pointing down a positive one turns clockwise. The
  // width of 20 therefore runs down from (45, 45) to (45, 65), and the height of 10 runs left to x
  // 35.
  const glm::vec2 expected[4] = {{45, 45}, {45, 65}, {35, 45}, {35, 65}};
  for (int k = 0; k < 4; ++k) {
    // Sine and cosine of a quarter turn are not exact in floating point, hence the small
    // tolerance.
    EXPECT_NEAR(p[k].x, expected[k].x, 1e-4) << k;
    EXPECT_NEAR(p[k].y, expected[k].y, 1e-4) << k;
  }
  EXPECT_EQ(g->GetVertices()[0].u, 1.0f); // flip x
  EXPECT_EQ(g->GetVertices()[1].u, 0.0f);
}

TEST_F(Graphics2DTest, ImageUVTakesTheCornersAndTheGivenShader) {
  v::Texture2D *t = MakeTexture("img", v::TextureFormat::RGBA8, 4, 4, 4);
  v::ShaderParameters *own = g->GetShaderParameters(Graphics2D::kShaderColorSpace);
  // Texture coordinates come in vertex order, top-left, top-right, bottom-left, bottom-right, so
  // the third pair belongs to vertex 2. The given shader replaces the one the format would have
  // chosen.
  g->DrawImageUV({0, 0, 4, 4}, {1, 0, 0, 1}, t, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f},
                 {0.7f, 0.8f}, own);
  const Graphics2D::Vertex *v = g->GetVertices();
  EXPECT_EQ(v[2].u, 0.5f);
  EXPECT_EQ(v[3].v, 0.8f);
  EXPECT_EQ(v[0].color[0], 255);
  EXPECT_EQ(v[0].color[1], 0);
  EXPECT_EQ(g->GetCommands()[0].shader, own);
}

TEST_F(Graphics2DTest, AtlasImagesDrawFromTheAtlasAndUnknownIdsDrawNothing) {
  v::Graphics2DResources &r = v::Graphics2DResources::GetInstance();
  // An atlas image is a coverage mask of one byte per pixel, hence 6 * 3 bytes.
  const std::vector<std::uint8_t> pixels(6 * 3, 255);
  const std::int32_t id = r.AddImage(pixels.data(), 6, 3);
  ASSERT_GT(id, 0);
  g->DrawAtlasImage({0, 0, 12, 6}, kWhite, id + 100);
  EXPECT_EQ(g->GetVertexCount(), 0);
  g->DrawAtlasImage({0, 0, 12, 6}, kWhite, id);
  ASSERT_EQ(g->GetCommands().size(), 1u);
  // Both stay null and are resolved to the atlas texture and the plain shader when flushed.
  EXPECT_EQ(g->GetCommands()[0].texture, nullptr);
  EXPECT_EQ(g->GetCommands()[0].shader, nullptr);
  const v::AtlasImage *image = r.GetImage(id);
  EXPECT_EQ(g->GetVertices()[0].u, image->s0);
  EXPECT_EQ(g->GetVertices()[3].v, image->t1);

  g->PushClip({100, 100, 10, 10});
  g->DrawAtlasImage({0, 0, 12, 6}, kWhite, id); // wholly outside: culled
  EXPECT_EQ(g->GetVertexCount(), 4);
  // This spans x 95..107 and y 95..101 and meets the clip in a strip 7 wide and 1 high. The whole
  // quad is queued, and cutting it is left to the scissor.
  g->DrawAtlasImage({95, 95, 12, 6}, kWhite, id); // overlaps
  EXPECT_EQ(g->GetVertexCount(), 8);
}

// --- special fills --------------------------------------------------------------

TEST_F(Graphics2DTest, EachCheckerBoardAndGridDrawsAtOnceWithItsOwnValues) {
  context.watched = {"fs_pcs.res_size", "fs_pcs.res_offset"};
  g->DrawCheckerBoard({0, 0, 40, 20}, 4.0f);
  g->DrawCheckerBoard({0, 0, 40, 20}, 8.0f);
  g->DrawGrid({0, 0, 30, 10}, {5, 5}, {1, 1}, kWhite, {10, 10}, {2, 2}, kWhite, {1, 2});
  g->DrawGrid({0, 0, 30, 10}, {5, 5}, {1, 1}, kWhite, {10, 10}, {2, 2}, kWhite, {3, 4});
  ASSERT_EQ(context.draws.size(), 4u);
  EXPECT_EQ(context.draws[0].uniform, (std::vector<float>{40, 20, 4}));
  EXPECT_EQ(context.draws[1].uniform, (std::vector<float>{40, 20, 8}));
  EXPECT_EQ(context.draws[2].uniform, (std::vector<float>{30, 10, 1, 2}));
  EXPECT_EQ(context.draws[3].uniform, (std::vector<float>{30, 10, 3, 4}));
  EXPECT_EQ(context.draws[0].fragment, g->GetShaderParameters(Graphics2D::kShaderCheckerBoard));
  EXPECT_EQ(context.draws[2].fragment, g->GetShaderParameters(Graphics2D::kShaderGrid));
}

TEST_F(Graphics2DTest, SpecialFillsUseTheFlippedUnitSquareAndCull) {
  g->DrawColorSpace({10, 20, 30, 40});
  EXPECT_TRUE(context.draws.empty()); // no flush of its own
  const Graphics2D::Vertex *v = g->GetVertices();
  // The texture's v runs upwards: the top-left corner is (0, 1) and the bottom-right one (1, 0).
  EXPECT_EQ(glm::vec2(v[0].u, v[0].v), glm::vec2(0, 1));
  EXPECT_EQ(glm::vec2(v[3].u, v[3].v), glm::vec2(1, 0));
  EXPECT_EQ(g->GetCommands()[0].shader, g->GetShaderParameters(Graphics2D::kShaderColorSpace));
  g->PushClip({0, 0, 5, 5});
  g->DrawColorSpace({10, 20, 30, 40});
  g->DrawCheckerBoard({10, 20, 30, 40}, 2.0f);
  // The clip ends at 5 and both fills start at x 10, so neither adds vertices. The 4 left are from
  // the first fill, which also shows that a culled checker board does not flush the queue.
  EXPECT_EQ(g->GetVertexCount(), 4);
}

// The font system's reset handler draws what was queued with the old atlas
// before the atlas is emptied.
class Graphics2DSmallAtlas : public Graphics2DTest {
protected:
  // GoogleTest runs the constructor before SetUp, so the size is in place by then. A side of 32
  // pixels is small enough for a few glyphs to fill the atlas.
  Graphics2DSmallAtlas() { atlasSide = 32; }
};

TEST_F(Graphics2DSmallAtlas, AtlasResetFlushesPendingDrawingFirst) {
  v::Graphics2DResources &r = v::Graphics2DResources::GetInstance();
  ASSERT_EQ(r.GetAtlas()->GetWidth(), 32);
  const std::vector<std::uint8_t> pixels(4, 255);
  const std::int32_t id = r.AddImage(pixels.data(), 2, 2);
  g->DrawAtlasImage({0, 0, 2, 2}, kWhite, id);
  // The count is compared with its value at this point rather than with zero, because the
  // resources are a shared instance.
  const std::uint64_t resets = r.GetResetCount();
  // Glyphs are added until the atlas overflows, and the loop stops at the first reset so that just
  // one is observed.
  for (std::uint32_t code = 'A'; code <= 'Z' && r.GetResetCount() == resets; ++code)
    r.GetGlyph(r.GetFont(1), 16, code);
  ASSERT_GT(r.GetResetCount(), resets);
  // The test never calls Flush, so this one draw came from the reset. Drawn later, the queued quad
  // would read coordinates whose pixels had already been replaced.
  EXPECT_EQ(context.draws.size(), 1u);
  EXPECT_TRUE(g->GetCommands().empty());
}

} // namespace

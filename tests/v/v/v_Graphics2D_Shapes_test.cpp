// Shapes of the 2D renderer on a fake device: vertex and index counts,
// segment-count rules, fringes, rotations, culling and where the geometry
// lies.

#include "v_Graphics2DTestSupport.h"

#include <cmath>
#include <functional>

namespace {

using g2dtest::Graphics2DTest;
using v::Graphics2D;

// Both colours are opaque, so a body vertex stores alpha 255 and a fringe vertex 0. The tests
// below tell the two apart by that byte.
const glm::vec4 kRed{1, 0, 0, 1};
const glm::vec4 kBlue{0, 0, 1, 1};

// One row of the count table: a draw call and the exact buffer sizes it must leave. The sizes are
// totals, so they hold only when the call starts from empty buffers.
struct CountCase {
  const char *name;
  std::function<void(Graphics2D &)> draw;
  int vertices, indices;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the struct's bytes. It has to stay in the same namespace as CountCase.
void PrintTo(const CountCase &c, std::ostream *os) {
  *os << c.name;
}

// WithParamInterface only adds GetParam to the existing fixture. TestWithParam would bring in a
// second ::testing::Test base.
class ShapeCounts : public Graphics2DTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ShapeCounts, WritesTheExpectedVerticesAndIndices) {
  const CountCase &c = GetParam();
  c.draw(*g);
  // The rows with pies follow from the step count n. An open pie has 2n + 1 vertices and 9(n - 1)
  // indices, so 6 steps give 13 and 45. A full disc also joins its last step to its first and has
  // 9n indices, so 5 segments give 11 and 45.
  EXPECT_EQ(g->GetVertexCount(), c.vertices);
  EXPECT_EQ(g->GetIndexCount(), c.indices);
  // Every index points at a vertex of the primitive.
  for (int k = 0; k < g->GetIndexCount(); ++k)
    ASSERT_LT(g->GetIndices()[k], c.vertices) << "index " << k;
}

// A quarter pie of radius 5 takes the minimum of 6 steps: 13 vertices, 45
// indices; a half disc of radius 2 takes 7 steps: 15 and 54.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeCounts,
    ::testing::Values(
        CountCase{"FillRect", [](Graphics2D &g) { g.FillRect({0, 0, 10, 10}, kRed); }, 4, 6},
        CountCase{"DrawRectIsFourBars",
                  [](Graphics2D &g) { g.DrawRect({0, 0, 10, 10}, 1, kRed); }, 16, 24},
        CountCase{"DrawRectCornersIsEightBars",
                  [](Graphics2D &g) { g.DrawRectCorners({0, 0, 10, 10}, 1, kRed, 4); }, 32, 48},
        CountCase{"FillQuad",
                  [](Graphics2D &g) { g.FillQuad({0, 0}, {1, 0}, {1, 1}, {0, 1}, kRed); }, 4, 6},
        CountCase{"RoundedRectRadiusZeroIsAPlainRect",
                  [](Graphics2D &g) { g.FillRoundedRect({0, 0, 10, 10}, 0, kRed); }, 4, 6},
        CountCase{"RoundedRectBodyAndFourPies",
                  [](Graphics2D &g) { g.FillRoundedRect({0, 0, 100, 50}, 5, kRed); },
                  20 + 4 * 13, 42 + 4 * 45},
        CountCase{"PieRadiusOneTakesSixSteps",
                  [](Graphics2D &g) { g.FillArc({0, 0}, 1, 0, 90, kRed); }, 13, 45},
        CountCase{"PieRadiusZeroDrawsNothing",
                  [](Graphics2D &g) { g.FillArc({0, 0}, 0, 0, 90, kRed); }, 0, 0},
        CountCase{"PieNegativeRadiusDrawsNothing",
                  [](Graphics2D &g) { g.FillArc({0, 0}, -3, 0, 90, kRed, kBlue); }, 0, 0},
        CountCase{"FilledEllipseTruncates",
                  [](Graphics2D &g) { g.FillEllipse({0, 0, 20, 20}, kRed, 0, 0); }, 2 * 31 + 1,
                  9 * 31},
        CountCase{"OutlinedEllipseRounds",
                  [](Graphics2D &g) { g.DrawEllipse({0, 0, 20, 20}, 2, kRed, 0, 0); }, 4 * 32,
                  18 * 32},
        CountCase{"CircleWithGivenSegments",
                  [](Graphics2D &g) { g.FillCircle({50, 50}, 40, kRed, 5, 0); }, 11, 45},
        CountCase{"RotatedRectQuarterTurnHasNoFringe",
                  [](Graphics2D &g) { g.FillRectRotated({0, 0, 10, 4}, kRed, 0.25f, {0.5f, 0.5f}); },
                  4, 6},
        CountCase{"RotatedRectTenthTurnHasAFringe",
                  [](Graphics2D &g) { g.FillRectRotated({0, 0, 10, 4}, kRed, 0.1f, {0.5f, 0.5f}); },
                  8, 30},
        CountCase{"RotatedOutlineZeroThicknessDrawsNothing",
                  [](Graphics2D &g) { g.DrawRectRotated({0, 0, 10, 4}, 0, kRed, 0.0f, {0, 0}); },
                  0, 0},
        CountCase{"RotatedOutlineNarrowHasOnlySideBands",
                  [](Graphics2D &g) { g.DrawRectRotated({0, 0, 4, 10}, 2, kRed, 0.0f, {0, 0}); },
                  8, 12},
        CountCase{"Triangle",
                  [](Graphics2D &g) { g.FillTriangle({0, 0}, {10, 0}, {0, 10}, kRed); }, 6, 21},
        CountCase{"ShadowFourPiesFourBands",
                  [](Graphics2D &g) { g.DrawShadow({10, 10, 50, 30}, 5); }, 4 * 13 + 16,
                  4 * 45 + 24}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Graphics2DTest, ArcBandLiesInsideTheRadiusWithFringesOnBothSides) {
  g->DrawArc({0, 0}, 100, 4, 0, 90, kRed, false);
  const int vertices = g->GetVertexCount();
  // Each step writes four points across the band. Neighbouring steps are joined by three quads, 18
  // indices, and an open arc of n steps has n - 1 such joins.
  ASSERT_EQ(vertices % 4, 0);
  const int n = vertices / 4;
  EXPECT_GE(n, 2);
  EXPECT_EQ(g->GetIndexCount(), 18 * (n - 1));
  // A step runs from the inside outwards: the inner fringe at 97, the solid body from 98 to 100,
  // the outer fringe at 101. Hence the radius and alpha of vertex k depend on k % 4 alone.
  const float expected[4] = {97, 98, 100, 101};
  const int alpha[4] = {0, 255, 255, 0};
  for (int k = 0; k < vertices; ++k) {
    const Graphics2D::Vertex &v = g->GetVertices()[k];
    EXPECT_NEAR(std::hypot(v.x, v.y), expected[k % 4], 1e-3) << "vertex " << k;
    EXPECT_EQ(v.color[3], alpha[k % 4]) << "vertex " << k;
  }
  // Angles run from 0 to 90 degrees: the first step on +x, the last on +y.
  EXPECT_NEAR(g->GetVertices()[2].y, 0, 1e-3);
  // Counting back two from the end gives the last step's point at radius 100, the same place in
  // its step that vertex 2 has in the first.
  EXPECT_NEAR(g->GetVertices()[vertices - 2].x, 0, 1e-3);

  // With fringe ends the same band gains a faded step at each end.
  g->Reset();
  // Two more steps add 8 vertices, and n + 2 steps have n + 1 joins.
  g->DrawArc({0, 0}, 100, 4, 0, 90, kRed, true);
  EXPECT_EQ(g->GetVertexCount(), 4 * n + 8);
  EXPECT_EQ(g->GetIndexCount(), 18 * (n + 1));
  // Vertices 0 to 3 are the added step at the start, and 4n + 4 to 4n + 7 the one at the end. All
  // four points of such a step are transparent, including the two that are solid elsewhere.
  for (int k : {0, 1, 2, 3, 4 * n + 4, 4 * n + 7})
    EXPECT_EQ(g->GetVertices()[k].color[3], 0) << "vertex " << k;
  // The first end lies one pixel before the start, against the turn.
  EXPECT_NEAR(g->GetVertices()[2].y, -1, 1e-3);
}

TEST_F(Graphics2DTest, StartSideDecidesTheFirstCornerAndPointsTurnClockwise) {
  // The ellipse has its centre at (50, 50) and radius 20. With y growing downwards, side 0 starts
  // at the top, 1 at the right, 2 at the bottom and 3 at the left; `second` is a quarter turn
  // clockwise from `first`.
  struct Case {
    int side;
    glm::vec2 first, second;
  } cases[] = {{0, {50, 30}, {70, 50}},
               {1, {70, 50}, {50, 70}},
               {2, {50, 70}, {30, 50}},
               {3, {30, 50}, {50, 30}}};
  for (const Case &c : cases) {
    g->Reset();
    g->FillEllipse({30, 30, 40, 40}, kRed, 4, c.side);
    // Vertex 0 is the centre, then each step adds a rim point and its fringe point. The first two
    // rim points are therefore vertices 1 and 3.
    const Graphics2D::Vertex *v = g->GetVertices();
    EXPECT_NEAR(v[0].x, 50, 1e-4);
    EXPECT_NEAR(v[1].x, c.first.x, 1e-4) << "side " << c.side;
    EXPECT_NEAR(v[1].y, c.first.y, 1e-4) << "side " << c.side;
    EXPECT_NEAR(v[3].x, c.second.x, 1e-4) << "side " << c.side;
    EXPECT_NEAR(v[3].y, c.second.y, 1e-4) << "side " << c.side;
    EXPECT_EQ(v[2].color[3], 0); // the fringe point
    // The last step joins back to the first rim point.
    EXPECT_EQ(g->GetIndices()[g->GetIndexCount() - 1], 1);
  }
}

TEST_F(Graphics2DTest, RotatedRectangleTurnsAboutItsPivot) {
  g->Translate({100, 100});
  g->FillRectRotated({0, 0, 20, 10}, kRed, 0.25f, {0, 0});
  // The angle is in whole turns, so 0.25 takes (x, y) to (-y, x). Corner (20, 0) goes to (0, 20)
  // and (20, 10) to (-10, 20), and the translation then adds 100 to both. The corners come in the
  // order top left, top right, bottom left, bottom right.
  const glm::vec2 expected[4] = {{100, 100}, {100, 120}, {90, 100}, {90, 120}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(g->GetVertices()[k].x, expected[k].x, 1e-4) << k;
    EXPECT_NEAR(g->GetVertices()[k].y, expected[k].y, 1e-4) << k;
  }
}

TEST_F(Graphics2DTest, RotatedFringeMovesEachCornerOutAlongItsDiagonal) {
  g->FillRectRotated({0, 0, 20, 10}, kRed, 0.125f, {0.5f, 0.5f});
  ASSERT_EQ(g->GetVertexCount(), 8);
  const Graphics2D::Vertex *v = g->GetVertices();
  // The pivot is a fraction of the rectangle's size, so (0.5, 0.5) of 20 by 10 is (10, 5).
  // Distances from it do not change with the rotation, which lets each corner be compared with its
  // fringe partner four places on.
  const glm::vec2 centre{10, 5};
  for (int k = 0; k < 4; ++k) {
    const float inner = glm::length(glm::vec2(v[k].x, v[k].y) - centre);
    const float outer = glm::length(glm::vec2(v[k + 4].x, v[k + 4].y) - centre);
    EXPECT_GT(outer, inner) << k;
    EXPECT_EQ(v[k + 4].color[3], 0);
  }
}

TEST_F(Graphics2DTest, ShapesWhollyOutsideTheClipAreCulled) {
  g->PushClip({0, 0, 100, 100});
  g->FillRect({100, 0, 10, 10}, kRed);               // starts at the clip's right edge
  g->FillRoundedRect({0, 200, 10, 10}, 2, kRed);
  g->FillEllipse({-50, 0, 40, 40}, kRed, 0, 0);
  g->DrawRect({0, -20, 10, 10}, 1, kRed);
  g->FillRectRotated({200, 200, 10, 10}, kRed, 0.1f, {0.5f, 0.5f});
  // The five shapes miss the clip to the right, below, to the left, above and diagonally. The
  // first one only touches it, and touching does not count as overlap.
  EXPECT_EQ(g->GetVertexCount(), 0);
  g->FillRect({99, 0, 10, 10}, kRed); // overlaps by one unit
  EXPECT_EQ(g->GetVertexCount(), 4);
  // A rotation that swings the rectangle into the clip is drawn.
  g->FillRectRotated({100, 10, 40, 4}, kRed, 0.5f, {0, 0});
  // Half a turn about (100, 10) puts the rectangle at x 60 to 100 and y 6 to 10, though unrotated
  // it starts on the clip's edge. Culling must use the turned bounds. This angle has no fringe, so
  // just four vertices are added.
  EXPECT_EQ(g->GetVertexCount(), 8);
}

TEST_F(Graphics2DTest, ShadowLeavesTheInsideAlone) {
  const glm::vec4 r{10, 10, 50, 30};
  g->DrawShadow(r, 6);
  // Without this the loop would pass on an empty buffer.
  ASSERT_GT(g->GetVertexCount(), 0);
  for (int k = 0; k < g->GetVertexCount(); ++k) {
    const Graphics2D::Vertex &v = g->GetVertices()[k];
    // r.z and r.w are width and height. The margin of 1e-3 allows vertices lying on the
    // rectangle's own edge, where the shadow begins.
    const bool strictlyInside = v.x > r.x + 1e-3f && v.x < r.x + r.z - 1e-3f &&
                                v.y > r.y + 1e-3f && v.y < r.y + r.w - 1e-3f;
    EXPECT_FALSE(strictlyInside) << "vertex " << k << " at " << v.x << "," << v.y;
  }
}

TEST_F(Graphics2DTest, RoundedCornerMarksWithoutRadiusUseArmSix) {
  g->DrawRoundedRectCorners({0, 0, 40, 40}, 2, 0, kRed, 15);
  // Two bars of four vertices at each of four corners. The length of 15 passed above has no effect
  // when the radius is 0.
  ASSERT_EQ(g->GetVertexCount(), 32);
  // The first bar is (0, 0, 2, 6): its bottom corners at y 6.
  EXPECT_EQ(g->GetVertices()[2].y, 6.0f);
  EXPECT_EQ(g->GetVertices()[3].x, 2.0f);
}

TEST_F(Graphics2DTest, RoundedCornerMarksContinueShortArcsWithStraightPieces) {
  g->DrawRoundedRectCorners({0, 0, 40, 40}, 2, 4, kRed, 10);
  const int withPieces = g->GetVertexCount();
  g->Reset();
  g->DrawRoundedRectCorners({0, 0, 40, 40}, 2, 12, kRed, 10);
  const int arcsOnly = g->GetVertexCount();
  // Eight lines of 8 vertices continue the arcs; the arcs alone gain their
  // faded ends (8 vertices each) instead.
  g->Reset();
  // The reference arcs have radii half a unit larger than the 4 and 12 passed above, to match the
  // arcs drawn at the corners. The step count depends on the radius, so other values could give
  // different totals.
  g->DrawArc({0, 0}, 4.5f, 2, 0, 90, kRed, false);
  const int shortArc = g->GetVertexCount();
  g->Reset();
  g->DrawArc({0, 0}, 12.5f, 2, 0, 90, kRed, true);
  const int longArc = g->GetVertexCount();
  // Radius 4 is shorter than the arm of 10, so each of the four arcs gets a straight piece at both
  // ends. Radius 12 already exceeds the arm and needs none.
  EXPECT_EQ(withPieces, 8 * 8 + 4 * shortArc);
  EXPECT_EQ(arcsOnly, 4 * longArc);
}

TEST_F(Graphics2DTest, PolygonEdgesAndCornersDrawOnePiecePerCorner) {
  g->DrawPolygonEdges({0, 0, 40, 40}, 2, kRed, 6, 0, 3);
  // Six rounded lines of thickness 1 (below 0.3 it would be fringed caps).
  const int perLine = g->GetVertexCount() / 6;
  // The division above truncates, so perLine is exact only if this holds.
  EXPECT_EQ(g->GetVertexCount() % 6, 0);
  g->Reset();
  // Only the counts are compared. The line's length need not match an edge, because the vertices
  // come from the thickness and the cap.
  g->DrawLine({0, 0}, {10, 0}, 1, kRed, 2);
  EXPECT_EQ(perLine, g->GetVertexCount());

  g->Reset();
  g->DrawPolygonCorners({0, 0, 40, 40}, 2, kRed, 3, 0, 5);
  const int three = g->GetVertexCount();
  g->Reset();
  g->DrawPolygonCorners({0, 0, 40, 40}, 2, kRed, 6, 0, 5);
  // Twice the corners gives twice the vertices only because a corner's piece costs the same
  // whatever its angle.
  EXPECT_EQ(g->GetVertexCount(), 2 * three);
}

TEST_F(Graphics2DTest, TriangleFringeLiesOutsideWhicheverWayItWinds) {
  for (bool clockwise : {true, false}) {
    g->Reset();
    // Swapping b and c keeps the same triangle but reverses its winding. A fringe offset with a
    // fixed sign would fall inside for one of the two orders.
    const glm::vec2 a{0, 0}, b = clockwise ? glm::vec2(30, 0) : glm::vec2(0, 30),
                    c = clockwise ? glm::vec2(0, 30) : glm::vec2(30, 0);
    g->FillTriangle(a, b, c, kRed);
    // Three body corners come first, then three fringe corners, with the one belonging to a stored
    // last.
    const Graphics2D::Vertex *v = g->GetVertices();
    // The fringe corner at (0, 0) lies beyond it, one pixel from each edge.
    EXPECT_NEAR(v[5].x, -1, 1e-3) << clockwise;
    EXPECT_NEAR(v[5].y, -1, 1e-3) << clockwise;
    EXPECT_EQ(v[5].color[3], 0);
  }
}

TEST_F(Graphics2DTest, GradientRectCarriesItsCornerColours) {
  g->FillRectGradient({0, 0, 4, 4}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f});
  const Graphics2D::Vertex *v = g->GetVertices();
  EXPECT_EQ(v[0].color[0], 255);
  EXPECT_EQ(v[1].color[1], 255);
  EXPECT_EQ(v[2].color[2], 255);
  // Half of 255 is 127.5, so this also pins rounding to nearest; truncation would give 127.
  EXPECT_EQ(v[3].color[3], 128);
  // Solid geometry samples the atlas's white block.
  EXPECT_EQ(v[0].u, g->GetWhiteTexel().x);
  EXPECT_EQ(v[3].v, g->GetWhiteTexel().y);
  EXPECT_EQ(g->GetCommands()[0].texture, nullptr);
  EXPECT_EQ(g->GetCommands()[0].shader, nullptr);
}

TEST_F(Graphics2DTest, ShapesAndImagesOfTheAtlasShareOneCommand) {
  g->FillRect({0, 0, 4, 4}, kRed);
  g->FillRoundedRect({0, 0, 40, 20}, 4, kRed);
  g->DrawLine({0, 0}, {10, 10}, 2, kRed, 2);
  g->FillTriangle({0, 0}, {10, 0}, {0, 10}, kRed);
  EXPECT_EQ(g->GetCommands().size(), 1u);
}

TEST_F(Graphics2DTest, MarchingAntsStayOnTheOutline) {
  g->DrawMarchingAnts({10, 20, 60, 40}, 2, kRed, kBlue);
  // A solid outline is four bars, 16 vertices. More than that shows the outline is broken into
  // dashes.
  ASSERT_GT(g->GetVertexCount(), 16);
  for (int k = 0; k < g->GetVertexCount(); ++k) {
    const Graphics2D::Vertex &v = g->GetVertices()[k];
    EXPECT_GE(v.x, 10.0f);
    EXPECT_LE(v.x, 70.0f);
    EXPECT_GE(v.y, 20.0f);
    EXPECT_LE(v.y, 60.0f);
    // With thickness 2, the outline covers x 10 to 12 and 68 to 70, and y 20 to 22 and 58 to 60.
    const bool onEdge = v.x <= 12.0f || v.x >= 68.0f || v.y <= 22.0f || v.y >= 58.0f;
    EXPECT_TRUE(onEdge) << "vertex " << k << " at " << v.x << "," << v.y;
  }
  // Drawing the dashes must leave the caller's origin as it was, or later shapes would be shifted.
  EXPECT_EQ(g->GetOrigin(), glm::vec2(0, 0));
}

TEST_F(Graphics2DTest, HugeSegmentCountsAreRefusedNotWrittenPastTheBuffers) {
  // At 2n + 1 vertices this disc would need 200001. An oversized shape is dropped whole, not cut
  // short, so the count stays 0.
  g->FillCircle({0, 0}, 10, kRed, 100000, 0);
  g->DrawCircle({0, 0}, 10, 1, kRed, 100000, 0);
  // No segment count is passed here. It is derived from the radius, so the limit has to hold for
  // computed counts too.
  g->FillArc({0, 0}, 1e12f, 0, 360, kRed);
  EXPECT_EQ(g->GetVertexCount(), 0);
  // The refusals leave the renderer usable: a large shape that fits is still written in full.
  g->FillCircle({0, 0}, 10, kRed, 1000, 0); // 2001 vertices fit
  EXPECT_EQ(g->GetVertexCount(), 2001);
}

} // namespace

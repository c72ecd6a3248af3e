// Lines and curves of the 2D renderer on a fake device: cap and joint sizes,
// corner positions, polyline splitting and the Bézier segment count.

#include "v_Graphics2DTestSupport.h"

#include <cmath>

namespace {

using g2dtest::Graphics2DTest;
using v::Graphics2D;

const glm::vec4 kRed{1, 0, 0, 1};
// Directions are normalised with the approximate inverse square root, good
// to a few thousandths.
constexpr float kTol = 1e-2f;

glm::vec2 At(const Graphics2D &g, int k) {
  return {g.GetVertices()[k].x, g.GetVertices()[k].y};
}

TEST_F(Graphics2DTest, LineSizesFollowTheCapStyle) {
  // A half disc of radius 2 (thickness 4) takes 7 steps: 15 vertices, 54
  // indices.
  struct Case {
    float thickness;
    int cap;
    int vertices, indices;
  } cases[] = {{4, 0, 8, 18},  {4, 1, 12, 42}, {4, 2, 8 + 2 * 15, 18 + 2 * 54},
               {0.2f, 2, 12, 42}, // too thin to round: fringed ends instead
               {4, 5, 0, 0},    {4, -1, 0, 0}};
  for (const Case &c : cases) {
    g->Reset();
    g->DrawLine({0, 0}, {20, 0}, c.thickness, kRed, c.cap);
    EXPECT_EQ(g->GetVertexCount(), c.vertices) << c.thickness << " cap " << c.cap;
    EXPECT_EQ(g->GetIndexCount(), c.indices) << c.thickness << " cap " << c.cap;
  }
}

TEST_F(Graphics2DTest, LineBodyAndFringesLieAcrossTheDirection) {
  g->Translate({5, 5});
  g->DrawLine({0, 10}, {20, 10}, 4, kRed, 1);
  // The normal of a line along +x points up the screen (d turned by -90
  // degrees); body at half the thickness, fringes one pixel further.
  EXPECT_NEAR(At(*g, 0).y, 15 + 3, kTol);
  EXPECT_NEAR(At(*g, 1).y, 15 + 2, kTol);
  EXPECT_NEAR(At(*g, 2).y, 15 - 2, kTol);
  EXPECT_NEAR(At(*g, 3).y, 15 - 3, kTol);
  EXPECT_NEAR(At(*g, 4).x, 25, kTol);
  // The fringed ends reach one pixel past the end points.
  EXPECT_NEAR(At(*g, 8).x, 4, kTol);
  EXPECT_NEAR(At(*g, 11).x, 26, kTol);
  for (int k : {0, 3, 4, 7, 8, 9, 10, 11})
    EXPECT_EQ(g->GetVertices()[k].color[3], 0) << k;
  for (int k : {1, 2, 5, 6})
    EXPECT_EQ(g->GetVertices()[k].color[3], 255) << k;
}

TEST_F(Graphics2DTest, RightAngleMiterHasItsCornersWhereTheEdgesMeet) {
  g->DrawPolyline({{0, 0}, {10, 0}, {10, 10}}, 4, kRed, 0, 0);
  ASSERT_EQ(g->GetVertexCount(), 16);
  ASSERT_EQ(g->GetIndexCount(), 54);
  EXPECT_NEAR(At(*g, 7).x, 12, kTol); // outer corner
  EXPECT_NEAR(At(*g, 7).y, -2, kTol);
  EXPECT_NEAR(At(*g, 2).x, 8, kTol); // inner corner
  EXPECT_NEAR(At(*g, 2).y, 2, kTol);
  EXPECT_NEAR(At(*g, 15).x, 13, kTol); // the fringe's corner, one pixel out
  EXPECT_NEAR(At(*g, 15).y, -3, kTol);
}

TEST_F(Graphics2DTest, JointSizesFollowTheJointAndCapStyles) {
  struct Case {
    int joint, startCap, endCap;
    int vertices, indices;
  } cases[] = {{0, 0, 0, 16, 54}, {1, 0, 0, 17, 51}, {0, 1, 0, 18, 66}, {1, 1, 1, 21, 75}};
  for (const Case &c : cases) {
    g->Reset();
    g->DrawPolylineJoint({0, 0}, {10, 0}, {10, 10}, 4, kRed, c.startCap, c.endCap, c.joint);
    EXPECT_EQ(g->GetVertexCount(), c.vertices) << "joint " << c.joint;
    EXPECT_EQ(g->GetIndexCount(), c.indices) << "joint " << c.joint;
  }
  // A rounded joint is 15 vertices and 42 indices, then its outer wedge as
  // a pie of n >= 6 steps (2n + 1 vertices, 9(n - 1) indices).
  g->Reset();
  g->DrawPolylineJoint({0, 0}, {10, 0}, {10, 10}, 4, kRed, 0, 0, 2);
  const int pieVertices = g->GetVertexCount() - 15;
  const int pieIndices = g->GetIndexCount() - 42;
  ASSERT_EQ(pieVertices % 2, 1);
  const int n = (pieVertices - 1) / 2;
  EXPECT_GE(n, 6);
  EXPECT_EQ(pieIndices, 9 * (n - 1));
  // The wedge is centred on the joint point.
  EXPECT_EQ(At(*g, 15), glm::vec2(10, 0));
}

TEST_F(Graphics2DTest, PolylinesSplitIntoJointsMeetingAtMidpoints) {
  // Two points: a single line.
  g->DrawPolyline({{0, 0}, {10, 0}}, 2, kRed, 1, 0);
  const int line = g->GetVertexCount();
  g->Reset();
  g->DrawLine({0, 0}, {10, 0}, 2, kRed, 1);
  EXPECT_EQ(g->GetVertexCount(), line);

  // Fewer than two: nothing.
  g->Reset();
  g->DrawPolyline({{3, 3}}, 2, kRed, 0, 0);
  EXPECT_EQ(g->GetVertexCount(), 0);

  // Four points: two miter joints; the first ends and the second starts at
  // the middle of the middle segment.
  g->Reset();
  g->DrawPolyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, 2, kRed, 0, 0);
  ASSERT_EQ(g->GetVertexCount(), 32);
  // Joint 1's end (vertices 5 and 6 on B) and joint 2's start (16 + 0 and
  // 16 + 1 on A) share their y: the midpoint (10, 5).
  EXPECT_NEAR(At(*g, 5).y, 5, kTol);
  EXPECT_NEAR(At(*g, 16).y, 5, kTol);
  EXPECT_NEAR(At(*g, 5).x + At(*g, 6).x, 20, kTol);
}

TEST_F(Graphics2DTest, PolylineCapsOnlyAtItsEnds) {
  // Three joints of 16; start cap 1 on the first, end cap 1 on the last.
  g->DrawPolyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}}, 2, kRed, 1, 0);
  EXPECT_EQ(g->GetVertexCount(), 3 * 16 + 2 + 2);
  EXPECT_EQ(g->GetIndexCount(), 3 * 54 + 12 + 12);
}

TEST_F(Graphics2DTest, BezierSegmentCountFollowsTheControlPolygon) {
  // Coincident points: the approximate root of 225 is a little above 15, so
  // 16 segments, 17 points, 15 bevel joints of 17 vertices and 51 indices.
  g->DrawBezier({5, 5}, {5, 5}, {5, 5}, {5, 5}, 2, kRed, 0);
  EXPECT_EQ(g->GetVertexCount(), 15 * 17);
  EXPECT_EQ(g->GetIndexCount(), 15 * 51);

  // A control polygon of length 300: ceil(sqrt(0.6 * 15^2 + 225)) = 19
  // segments, so 20 points and 18 joints.
  g->Reset();
  g->DrawBezier({0, 0}, {100, 0}, {100, 100}, {0, 100}, 2, kRed, 0);
  EXPECT_EQ(g->GetVertexCount(), 18 * 17);
}

TEST_F(Graphics2DTest, BezierPassesThroughItsEndsAndItsMiddle) {
  g->DrawBezier({0, 0}, {0, 40}, {40, 40}, {40, 0}, 2, kRed, 0);
  // The first joint starts at p0 (vertices 0 and 1 straddle it), the curve's
  // middle is (20, 30).
  EXPECT_NEAR((At(*g, 0).x + At(*g, 1).x) / 2, 0, kTol);
  EXPECT_NEAR((At(*g, 0).y + At(*g, 1).y) / 2, 0, kTol);
  bool nearMiddle = false;
  for (int k = 0; k < g->GetVertexCount(); ++k)
    nearMiddle = nearMiddle || glm::length(At(*g, k) - glm::vec2(20, 30)) < 1.5f;
  EXPECT_TRUE(nearMiddle);
}

} // namespace

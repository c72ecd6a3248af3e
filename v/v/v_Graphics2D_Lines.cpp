// Lines and curves of the 2D renderer: thick anti-aliased segments with
// butt, fringed or rounded ends, polylines with miter, bevel or rounded
// joints, and cubic Bézier curves drawn as polylines.

#include "v/v_Graphics2D.h"

#include "v/v_Geometry.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// The length is only as close to 1 as the approximate inverse root gets, and offsets built from
// the result carry the same error.
glm::vec2 Unit(const glm::vec2 &v) {
  return v * Graphics2D::InvSqrtApprox(v.x * v.x + v.y * v.y);
}

// (x, y) turned by +90 degrees on the screen.
glm::vec2 TurnLeft(const glm::vec2 &v) {
  return {-v.y, v.x};
}

// Degrees from -180 to 180, as the arc fills take them. With y downwards they grow clockwise: (1,
// 0) is 0 and (0, 1) is 90.
float AngleOf(const glm::vec2 &v) {
  return std::atan2(v.y, v.x) * kDegreesPerRadian;
}

} // namespace

// Adds the origin once; DrawLineAbsolute and the arc calls it makes expect points that already
// include it.
void Graphics2D::DrawLine(const glm::vec2 &p0, const glm::vec2 &p1, float thickness,
                          const glm::vec4 &color, std::int32_t cap) {
  DrawLineAbsolute(p0 + origin_, p1 + origin_, thickness, color, cap);
}

// Each end has four vertices across the line: faded, solid, solid, faded. With thickness 4 and a
// pixel size of 1 they lie at -3, -2, 2 and 3 along the normal, so the fringe is added outside the
// thickness. Cap 0 ends flat, 1 adds a fringe, 2 a half disc.
void Graphics2D::DrawLineAbsolute(const glm::vec2 &p0, const glm::vec2 &p1, float thickness,
                                  const glm::vec4 &color, std::int32_t cap) {
  // Lines this thin get the fringed end instead of two tiny half discs.
  if (thickness < 0.3f && cap == 2)
    cap = 1;
  if (cap < 0 || cap > 2)
    return;
  const float px = inversePixelScale_;
  const glm::vec2 d = Unit(p1 - p0);
  const glm::vec2 n{d.y, -d.x};
  const float h = thickness / 2.0f;
  std::uint8_t c[4];
  PackColor(color, c);
  Vertex v[12] = {Faded(p0 - (h + px) * n, c), Solid(p0 - h * n, c), Solid(p0 + h * n, c),
                  Faded(p0 + (h + px) * n, c), Faded(p1 - (h + px) * n, c), Solid(p1 - h * n, c),
                  Solid(p1 + h * n, c),        Faded(p1 + (h + px) * n, c)};
  // The first 18 indices use vertices 0 to 7 only, so the other caps can stop there. The remaining
  // 24 need vertices 8 to 11, which are filled in for cap 1 alone.
  static constexpr std::uint16_t kIndices[42] = {
      1, 5, 0, 0, 5, 4, 2, 6, 1, 1, 6, 5, 3, 7, 2, 2, 7, 6,                    // body and sides
      0, 8, 1, 2, 9, 3, 4, 5, 10, 6, 7, 11, 8, 9, 1, 1, 9, 2, 10, 5, 11, 5, 6, 11}; // cap 1
  if (cap == 1) {
    auto moved = [&](const Vertex &s, const glm::vec2 &by) { return Faded({s.x + by.x, s.y + by.y}, c); };
    v[8] = moved(v[0], -px * d);
    v[9] = moved(v[3], -px * d);
    v[10] = moved(v[4], px * d);
    v[11] = moved(v[7], px * d);
    Emit(v, 12, kIndices, 42);
    return;
  }
  Emit(v, 8, kIndices, 18);
  if (cap == 2) {
    // The arcs sweep 180 degrees away from the line. For a line to the right, -n is (0, 1) and the
    // start is 90: the first arc covers 90 to 270, the left side, and the second 270 to 450, the
    // right.
    const float start = AngleOf(-n);
    FillArcAbsolute(p0, h, start, 180.0f, color, color);
    FillArcAbsolute(p1, h, start + 180.0f, 180.0f, color, color);
  }
}

// Draws one joint per interior point, each with the adjoining halves of its two segments. Two
// points have no joint and become a plain line; fewer draw nothing.
void Graphics2D::DrawPolyline(const std::vector<glm::vec2> &points, float thickness,
                              const glm::vec4 &color, std::int32_t cap, std::int32_t joint) {
  const std::size_t count = points.size();
  if (count < 2)
    return;
  if (count == 2) {
    DrawLine(points[0], points[1], thickness, color, cap);
    return;
  }
  // Consecutive joints meet at the midpoints of the interior segments.
  for (std::size_t i = 0; i + 2 < count; ++i) {
    // The outermost pieces reach to the real end points. For four points the first joint runs from
    // point 0 to the middle of 1 and 2, the second from that middle to point 3.
    const glm::vec2 a = i >= 1 ? (points[i] + points[i + 1]) * 0.5f : points[i];
    const glm::vec2 b = i + 3 < count ? (points[i + 1] + points[i + 2]) * 0.5f : points[i + 2];
    // Inner pieces end flat, since a fringe or disc at a midpoint would overlap the neighbouring
    // piece and show in translucent lines.
    const std::int32_t startCap = i == 0 ? cap : 0;
    const std::int32_t endCap = i + 3 == count ? cap : 0;
    DrawPolylineJoint(a, points[i + 1], b, thickness, color, startCap, endCap, joint);
  }
}

void Graphics2D::DrawPolylineJoint(const glm::vec2 &a0, const glm::vec2 &p0, const glm::vec2 &b0,
                                   float thickness, const glm::vec4 &color,
                                   std::int32_t startCap, std::int32_t endCap,
                                   std::int32_t joint) {
  const glm::vec2 A = a0 + origin_, P = p0 + origin_, B = b0 + origin_;
  const float px = inversePixelScale_;
  const float h = thickness / 2.0f;
  const float H = h + px;
  // The unflipped normals are kept for the round caps, whose direction depends on the line's
  // course and not on the side it turns to.
  const glm::vec2 n1Unflipped = Unit(TurnLeft(P - A));
  const glm::vec2 n2Unflipped = Unit(TurnLeft(B - P));
  glm::vec2 n1 = n1Unflipped, n2 = n2Unflipped;
  // Both normals to the outer side of the turn.
  if ((B.y - A.y) * (P.x - A.x) - (B.x - A.x) * (P.y - A.y) > 0) {
    // For A (0, 0), P (10, 0), B (10, 10) the cross product is 100, so the normals flip to (0, -1)
    // and (1, 0), away from the turn.
    n1 = -n1;
    n2 = -n2;
  }
  // M is where the solid outer edges meet, F where the faded ones do. With the points above and h
  // = 2, M is (12, -2), and mirroring it through P gives the inner corner (8, 2).
  glm::vec2 M, F;
  IntersectLines(A + h * n1, P + h * n1, P + h * n2, B + h * n2, M);
  IntersectLines(A + H * n1, P + H * n1, P + H * n2, B + H * n2, F);

  const bool miter = joint == 0;
  const bool bevel = joint == 1;
  std::uint8_t c[4];
  PackColor(color, c);
  // Sized for the worst cases: 15 common vertices, 2 for a bevel and 2 for each fringed cap make
  // 21; a miter with both caps needs 26 triangles, 78 indices. New geometry must raise these
  // sizes.
  Vertex v[21];
  std::uint16_t idx[78];
  int vc = 0, ic = 0;
  auto tri = [&](int i0, int i1, int i2) {
    idx[ic++] = static_cast<std::uint16_t>(i0);
    idx[ic++] = static_cast<std::uint16_t>(i1);
    idx[ic++] = static_cast<std::uint16_t>(i2);
  };
  // The triangle lists below name vertices by number, so the order of these pushes is fixed: 0 to
  // 7 solid, 8 to 10 the inner fringe, 11 to 14 the outer one, and from 15 the joint's own.
  v[vc++] = Solid(A + h * n1, c);
  v[vc++] = Solid(A - h * n1, c);
  v[vc++] = Solid(P - (M - P), c); // the inner corner
  v[vc++] = Solid(P + h * n1, c);
  v[vc++] = Solid(P + h * n2, c);
  v[vc++] = Solid(B + h * n2, c);
  v[vc++] = Solid(B - h * n2, c);
  // This slot is filled for each kind of joint, even the bevel, which does not use it, so that the
  // later numbers do not shift.
  v[vc++] = Solid(miter || bevel ? M : P, c);
  v[vc++] = Faded(A - H * n1, c);
  v[vc++] = Faded(P - (F - P), c);
  v[vc++] = Faded(B - H * n2, c);
  v[vc++] = Faded(A + H * n1, c);
  v[vc++] = Faded(P + H * n1, c);
  v[vc++] = Faded(P + H * n2, c);
  v[vc++] = Faded(B + H * n2, c);
  if (miter) {
    v[vc++] = Faded(F, c);
  } else if (bevel) {
    const glm::vec2 e = Unit(F - P);
    v[vc++] = Faded({v[3].x + px * e.x, v[3].y + px * e.y}, c);
    v[vc++] = Faded({v[4].x + px * e.x, v[4].y + px * e.y}, c);
  }

  tri(0, 1, 2);
  tri(0, 3, 2);
  if (!miter && !bevel) {
    // The solid part goes only as far as P here; the arc drawn after Emit rounds off the outside.
    tri(2, 3, 7);
    tri(2, 7, 4);
    tri(2, 4, 5);
    tri(2, 5, 6);
  } else {
    tri(2, 3, 4);
    tri(2, 4, 5);
    tri(2, 5, 6);
    if (miter)
      tri(3, 7, 4);
  }
  // Inner fringe, then the outer fringe along the two half segments.
  tri(1, 9, 8);
  tri(1, 2, 9);
  tri(2, 6, 9);
  tri(9, 6, 10);
  tri(11, 12, 0);
  tri(0, 12, 3);
  tri(13, 14, 5);
  tri(13, 5, 4);
  if (miter) {
    tri(3, 12, 15);
    tri(3, 15, 7);
    tri(7, 15, 4);
    tri(4, 15, 13);
  } else if (bevel) {
    tri(3, 12, 15);
    tri(3, 15, 4);
    tri(4, 15, 16);
    tri(4, 16, 13);
  }
  if (startCap == 1) {
    // The cap's first index depends on the joint, hence `k`. Here k lies beyond outer vertex 11
    // and k + 1 beyond inner vertex 8; at the other end k is the inner one.
    const int k = vc;
    const glm::vec2 u = Unit(A - P);
    v[vc++] = Faded({v[11].x + px * u.x, v[11].y + px * u.y}, c);
    v[vc++] = Faded({v[8].x + px * u.x, v[8].y + px * u.y}, c);
    tri(8, k + 1, 1);
    tri(1, k + 1, k);
    tri(1, k, 0);
    tri(0, k, 11);
  }
  if (endCap == 1) {
    const int k = vc;
    const glm::vec2 w = Unit(B - P);
    v[vc++] = Faded({v[10].x + px * w.x, v[10].y + px * w.y}, c);
    v[vc++] = Faded({v[14].x + px * w.x, v[14].y + px * w.y}, c);
    tri(14, k + 1, 5);
    tri(5, k + 1, k);
    tri(5, k, 6);
    tri(6, k, 10);
  }
  Emit(v, vc, idx, ic);

  if (!miter && !bevel) {
    const float a1 = AngleOf(n1), a2 = AngleOf(n2);
    FillArcAbsolute(P, h, std::min(a1, a2), std::fabs(a1 - a2), color, color);
  }
  // For a line to the right the start angle is 90, so the half disc faces back, away from P.
  if (startCap == 2)
    FillArcAbsolute(A, h, AngleOf(n1Unflipped), 180.0f, color, color);
  if (endCap == 2)
    FillArcAbsolute(B, h, AngleOf(-n2Unflipped), 180.0f, color, color);
}

void Graphics2D::DrawBezier(const glm::vec2 &p0, const glm::vec2 &p1, const glm::vec2 &p2,
                            const glm::vec2 &p3, float thickness, const glm::vec4 &color,
                            std::int32_t cap) {
  // The control polygon is never shorter than the curve, so this errs towards more segments.
  const float length = glm::length(p1 - p0) + glm::length(p2 - p1) + glm::length(p3 - p2);
  const double l20 = static_cast<double>(length) / 20.0;
  // The constant keeps even a tiny curve at about 15 segments. A length of 400 gives 0.6 * 400 +
  // 225 = 465, whose root of about 21.6 rounds up to 22.
  const auto radicand = static_cast<float>(0.6 * l20 * l20 + 225.0);
  const float segments = std::ceil(SqrtApprox(radicand));
  // A curve longer than any view keeps to what one buffer can draw.
  const std::int32_t n =
      std::isfinite(segments) ? static_cast<std::int32_t>(std::min(segments, 1024.0f)) : 1024;
  // The member buffer is reused between curves to save allocations; its former contents are lost.
  scratchPoints_.clear();
  scratchPoints_.push_back(p0);
  const float dt = 1.0f / static_cast<float>(n);
  float t = dt;
  for (std::int32_t k = 1; k < n; ++k, t += dt) {
    const float u = 1.0f - t;
    scratchPoints_.push_back(u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 +
                             t * t * t * p3);
  }
  // Appended exactly, since the summed `t` drifts and would miss the end point slightly.
  scratchPoints_.push_back(p3);
  // The points are still relative to the origin, which the polyline code adds. Bevels suit the
  // slight turns between segments and avoid miter spikes at a cusp.
  DrawPolyline(scratchPoints_, thickness, color, cap, 1);
}

} // namespace v

// Shapes of the 2D renderer: rectangles (plain, gradient, outlined, corner
// marks, rotated), rounded rectangles, the shadow band, pies and arcs,
// ellipses, circles and polygons, triangles and the marching-ants outline.
//
// Sections: rectangles; rotated rectangles; rounded rectangles; shadow;
// pies and arcs; ellipses and polygons; triangle; marching ants.

#include "v/v_Graphics2D.h"

#include "v/v_Geometry.h"
#include "v/v_Time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace v {

namespace {

// Three angle units meet in these shapes. Rotation arguments are in turns (1.0 is a full circle),
// arc starts and sweeps are in degrees, and cos and sin take radians. Each method converts just
// before the trigonometry, so check the unit when passing an angle from one method to another.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = 180.0f / kPi;
constexpr float kRadians = kPi / 180.0f;
// Two triangles, 0-1-2 and 2-1-3, sharing the diagonal 1-2. This needs the vertices in row order:
// top-left, top-right, bottom-left, bottom-right. Corners listed around the perimeter need the
// different index list in FillQuad.
constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};

// Gives the unit vector from the centre to the first vertex of an ellipse or polygon. Since y
// grows downwards, side 2 points to the bottom of the screen, and 0 or a number other than 1 to 3
// points up. It matters most at low segment counts: with three segments, the default makes a
// triangle standing on its base with the tip up.
glm::vec2 StartDirection(std::int32_t side) {
  switch (side) {
  case 1:
    return {1.0f, 0.0f};
  case 2:
    return {0.0f, 1.0f};
  case 3:
    return {-1.0f, 0.0f};
  default:
    return {0.0f, -1.0f};
  }
}

// Rotates q about p by the angle whose cosine and sine are given.
glm::vec2 RotateAbout(const glm::vec2 &q, const glm::vec2 &p, float ca, float sa) {
  // With y pointing down, a positive angle turns clockwise on screen. For a quarter turn ca is 0
  // and sa is 1, so a point one unit right of p lands one unit below it.
  return {p.x + ca * (q.x - p.x) - sa * (q.y - p.y), p.y + sa * (q.x - p.x) + ca * (q.y - p.y)};
}

// Returns position and size (x, y, width, height) rather than two corners, which is the form
// CulledAbsolute is called with. The first point is read before the loop, so count must be at
// least 1.
glm::vec4 Bounds(const glm::vec2 *points, int count) {
  glm::vec2 lo = points[0];
  glm::vec2 hi = points[0];
  for (int k = 1; k < count; ++k) {
    lo = glm::min(lo, points[k]);
    hi = glm::max(hi, points[k]);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Segment counts come from float maths on caller sizes: keep them in a
// range an int holds (Reserve refuses what the buffers cannot).
std::int32_t ToCount(float value) {
  // The negated comparison also catches NaN, which a plain value <= 0 test would let through to
  // the cast.
  if (!(value > 0.0f))
    return 0;
  // The cap is applied before the cast because converting a float that does not fit the integer
  // type is undefined. Other values are truncated, so 7.9 becomes 7.
  return value >= 1e6f ? 1000000 : static_cast<std::int32_t>(value);
}

} // namespace

// --- rectangles -----------------------------------------------------------------

void Graphics2D::FillRectGradient(const glm::vec4 &rect, const glm::vec4 &c0, const glm::vec4 &c1,
                                  const glm::vec4 &c2, const glm::vec4 &c3) {
  // The culling test takes the rectangle as the caller gave it, before origin_ is added. Code that
  // has already added the origin uses CulledAbsolute instead; mixing the two would test the wrong
  // place.
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  std::uint8_t k[4][4];
  PackColor(c0, k[0]);
  PackColor(c1, k[1]);
  PackColor(c2, k[2]);
  PackColor(c3, k[3]);
  // The colours follow the row order of kQuad: c0 top-left, c1 top-right, c2 bottom-left, c3
  // bottom-right. The other gradient methods for rectangles pass their colours in the same order.
  const Vertex v[4] = {Solid({x, y}, k[0]), Solid({x + rect.z, y}, k[1]),
                       Solid({x, y + rect.w}, k[2]), Solid({x + rect.z, y + rect.w}, k[3])};
  Emit(v, 4, kQuad, 6);
}

void Graphics2D::FillRect(const glm::vec4 &rect, const glm::vec4 &color) {
  FillRectGradient(rect, color, color, color, color);
}

void Graphics2D::DrawRect(const glm::vec4 &r, float t, const glm::vec4 &color) {
  if (Culled(r.x, r.y, r.z, r.w))
    return;
  // The side bands take the full height and the top and bottom bands fit between them, so no
  // corner is covered twice, which would show with a translucent colour. For w = 100 and t = 2 the
  // sides start at 0 and 98 and the other two run from 2 for 96 units. This tiling needs 2 * t to
  // be no more than either side.
  FillRect({r.x, r.y, t, r.w}, color);
  FillRect({r.x + r.z - t, r.y, t, r.w}, color);
  FillRect({r.x + t, r.y, r.z - 2 * t, t}, color);
  FillRect({r.x + t, r.y + r.w - t, r.z - 2 * t, t}, color);
}

void Graphics2D::DrawRectGradient(const glm::vec4 &r, float t, const glm::vec4 &c0,
                                  const glm::vec4 &c1, const glm::vec4 &c2, const glm::vec4 &c3) {
  if (Culled(r.x, r.y, r.z, r.w))
    return;
  // Each band repeats its two corner colours across its thickness, so the colour changes only
  // along its length. The left band, for example, has c0 at both top vertices and c2 at both
  // bottom ones. The horizontal bands start at full corner colour, so their gradient spans w - 2 *
  // t.
  FillRectGradient({r.x, r.y, t, r.w}, c0, c0, c2, c2);
  FillRectGradient({r.x + r.z - t, r.y, t, r.w}, c1, c1, c3, c3);
  FillRectGradient({r.x + t, r.y, r.z - 2 * t, t}, c0, c1, c0, c1);
  FillRectGradient({r.x + t, r.y + r.w - t, r.z - 2 * t, t}, c2, c3, c2, c3);
}

// Draws four L-shaped marks, each from a vertical bar of length l and a horizontal bar of length l
// - t that begins beside it. With l = 6 and t = 1 the bars are 6 and 5 long, both arms reach 6
// from the corner, and the corner itself is painted once. Culling happens per bar inside FillRect.
void Graphics2D::DrawRectCorners(const glm::vec4 &r, float t, const glm::vec4 &color, float l) {
  const float x = r.x, y = r.y, w = r.z, h = r.w;
  FillRect({x, y, t, l}, color);
  FillRect({x + t, y, l - t, t}, color);
  FillRect({x, y + h - l, t, l}, color);
  FillRect({x + t, y + h - t, l - t, t}, color);
  FillRect({x + w - t, y, t, l}, color);
  FillRect({x + w - l, y, l - t, t}, color);
  FillRect({x + w - t, y + h - l, t, l}, color);
  FillRect({x + w - l, y + h - t, l - t, t}, color);
}

void Graphics2D::FillQuad(const glm::vec2 &p0, const glm::vec2 &p1, const glm::vec2 &p2,
                          const glm::vec2 &p3, const glm::vec4 &color) {
  std::uint8_t c[4];
  PackColor(color, c);
  const Vertex v[4] = {Solid(p0 + origin_, c), Solid(p1 + origin_, c), Solid(p2 + origin_, c),
                       Solid(p3 + origin_, c)};
  // The points run around the perimeter, so the quad is split as a fan from p0 along the diagonal
  // p0-p2. That covers the shape correctly when it is convex. Unlike the rectangle fills, this
  // method does no culling, and it adds no fringe.
  static constexpr std::uint16_t kFan[6] = {0, 1, 2, 0, 2, 3};
  Emit(v, 4, kFan, 6);
}

// --- rotated rectangles -------------------------------------------------------------

void Graphics2D::FillRectRotatedGradient(const glm::vec4 &r, const glm::vec4 &c0,
                                         const glm::vec4 &c1, const glm::vec4 &c2,
                                         const glm::vec4 &c3, float turns,
                                         const glm::vec2 &pivot) {
  const float x = r.x + origin_.x;
  const float y = r.y + origin_.y;
  // The pivot is a fraction of the rectangle's size, so {0.5, 0.5} turns about the centre. Values
  // outside 0 to 1 are valid and put the pivot outside the rectangle, which
  // DrawRectRotatedGradient relies on.
  const glm::vec2 p{x + r.z * pivot.x, y + r.w * pivot.y};
  const float a = turns * 2.0f * kPi;
  const float ca = std::cos(a);
  const float sa = std::sin(a);
  const glm::vec2 corners[4] = {RotateAbout({x, y}, p, ca, sa), RotateAbout({x + r.z, y}, p, ca, sa),
                                RotateAbout({x, y + r.w}, p, ca, sa),
                                RotateAbout({x + r.z, y + r.w}, p, ca, sa)};
  // Culling uses the box around the turned corners, because a rotation about a distant pivot can
  // move the rectangle far from where the unrotated one lies.
  const glm::vec4 b = Bounds(corners, 4);
  if (CulledAbsolute(b.x, b.y, b.z, b.w))
    return;
  std::uint8_t k[4][4];
  PackColor(c0, k[0]);
  PackColor(c1, k[1]);
  PackColor(c2, k[2]);
  PackColor(c3, k[3]);
  Vertex v[8];
  for (int i = 0; i < 4; ++i)
    v[i] = Solid(corners[i], k[i]);
  // At multiples of a quarter turn the edges are horizontal or vertical, and the plain four-vertex
  // quad is drawn without a fringe. The tolerance is needed because the float cosine of a quarter
  // turn comes out as a tiny number rather than exactly zero.
  const bool axisAligned = std::fabs(ca) <= 1e-6f || std::fabs(sa) <= 1e-6f;
  if (axisAligned) {
    Emit(v, 4, kQuad, 6);
    return;
  }
  // The fringe: each corner moved one pixel out along its own rotated
  // diagonal.
  const float px = inversePixelScale_;
  // These follow the order of corners, so v[4 + i] is the fringe partner of v[i]. A diagonal has
  // length 1 along both axes, so each edge moves out by exactly one pixel, not by a fraction of
  // it.
  static constexpr glm::vec2 kDiagonals[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 d = kDiagonals[i];
    const glm::vec2 turned{ca * d.x - sa * d.y, sa * d.x + ca * d.y};
    v[4 + i] = Faded(corners[i] + px * turned, k[i]);
  }
  // The first six indices are the body, the same as kQuad. The other 24 are two triangles for each
  // side, joining body corners 0-3 to fringe corners 4-7 in the order top, right, bottom, left.
  static constexpr std::uint16_t kIndices[30] = {0, 1, 2, 2, 1, 3, 4, 5, 1, 4, 1, 0, 5, 7, 3,
                                                 5, 3, 1, 7, 6, 2, 7, 2, 3, 6, 4, 0, 6, 0, 2};
  Emit(v, 8, kIndices, 30);
}

void Graphics2D::FillRectRotated(const glm::vec4 &rect, const glm::vec4 &color, float turns,
                                 const glm::vec2 &pivot) {
  FillRectRotatedGradient(rect, color, color, color, color, turns, pivot);
}

void Graphics2D::DrawRectRotatedGradient(const glm::vec4 &r, float t, const glm::vec4 &c0,
                                         const glm::vec4 &c1, const glm::vec4 &c2,
                                         const glm::vec4 &c3, float turns,
                                         const glm::vec2 &pivot) {
  // The band thickness is a divisor in the pivot fractions below, so a zero thickness has to leave
  // here.
  if (t <= 0.0f)
    return;
  const float x = r.x, y = r.y, w = r.z, h = r.w;
  // Each band's pivot is re-expressed so that all four turn about one point.
  const float e = w * pivot.x;
  // The pivot lies e units from the rectangle's left edge, and each band needs that distance from
  // its own edge, divided by its own width. For w = 100, t = 2 and a centred pivot, e is 50; the
  // left band gets 25 and the right one (50 - 100 + 2) / 2 = -24. Both give x + 50, since 98 - 48
  // is 50.
  FillRectRotatedGradient({x, y, t, h}, c0, c0, c2, c2, turns, {e / t, pivot.y});
  FillRectRotatedGradient({x + w - t, y, t, h}, c1, c1, c3, c3, turns,
                          {(e - w + t) / t, pivot.y});
  // When the side bands meet or overlap there is nothing left between them, and the test also
  // keeps inner from being zero as a divisor. For w = 100 and t = 2, inner is 96 and a centred
  // pivot stays (50 - 2) / 96 = 0.5.
  if (w > 2 * t) {
    const float inner = w - 2 * t;
    FillRectRotatedGradient({x + t, y, inner, t}, c0, c1, c0, c1, turns,
                            {(e - t) / inner, h * pivot.y / t});
    FillRectRotatedGradient({x + t, y + h - t, inner, t}, c2, c3, c2, c3, turns,
                            {(e - t) / inner, (h * pivot.y - h + t) / t});
  }
}

void Graphics2D::DrawRectRotated(const glm::vec4 &rect, float t, const glm::vec4 &color,
                                 float turns, const glm::vec2 &pivot) {
  DrawRectRotatedGradient(rect, t, color, color, color, color, turns, pivot);
}

// --- rounded rectangles -------------------------------------------------------------

namespace {

// The 20 points of a filled rounded rectangle: body 0-11, fringe 12-19.
void RoundedRectPoints(float x, float y, float w, float h, float r, float px,
                       glm::vec2 out[20]) {
  // The body is three strips: 0-3 is the middle one at full height, 4-7 the left and 8-11 the
  // right, both shortened by r at each end. The corner squares stay empty for the pies. Fringe
  // pairs follow for top, right, bottom and left. The strips only keep their shape while 2 * r
  // fits in both w and h.
  const glm::vec2 points[20] = {
      {x + r, y}, {x + w - r, y}, {x + w - r, y + h}, {x + r, y + h},
      {x, y + r}, {x + r, y + r}, {x, y + h - r}, {x + r, y + h - r},
      {x + w - r, y + r}, {x + w, y + r}, {x + w - r, y + h - r}, {x + w, y + h - r},
      {x + r, y - px}, {x + w - r, y - px}, {x + w + px, y + r}, {x + w + px, y + h - r},
      {x + w - r, y + h + px}, {x + r, y + h + px}, {x - px, y + h - r}, {x - px, y + r}};
  std::copy(points, points + 20, out);
}

// Indices refer to the point order of RoundedRectPoints, so the two must change together. The body
// takes 6 triangles and the fringe 8, two for each straight edge, which makes the 42 that the Emit
// calls pass.
constexpr std::uint16_t kRoundedIndices[42] = {
    0, 1, 3, 1, 2, 3, 4, 5, 7, 4, 7, 6, 8, 9, 10, 9, 11, 10,                        // body
    0, 12, 13, 0, 13, 1, 9, 14, 15, 9, 15, 11, 2, 16, 17, 2, 17, 3, 4, 6, 18, 19, 4, 18}; // fringe

// Corner centres (top-left, bottom-left, top-right, bottom-right) and the
// start angles of their quarter pies.
constexpr float kCornerStarts[4] = {180.0f, 90.0f, 270.0f, 0.0f};

} // namespace

void Graphics2D::FillRoundedRect(const glm::vec4 &rect, float r, const glm::vec4 &color) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  // A zero radius has no pies to draw, so the plain rectangle is used, which also has no fringe.
  if (r == 0.0f) {
    FillRect(rect, color);
    return;
  }
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  const float w = rect.z, h = rect.w;
  glm::vec2 points[20];
  RoundedRectPoints(x, y, w, h, r, inversePixelScale_, points);
  std::uint8_t c[4];
  PackColor(color, c);
  Vertex v[20];
  for (int k = 0; k < 20; ++k)
    v[k] = k < 12 ? Solid(points[k], c) : Faded(points[k], c);
  Emit(v, 20, kRoundedIndices, 42);
  // The order must match kCornerStarts. With y down, angles grow clockwise, so the top-left pie
  // sweeps from 180 (left) to 270 (up) and the bottom-left one from 90 (down) to 180. Each pie
  // brings its own curved fringe, which continues the straight fringe of the strips.
  const glm::vec2 centres[4] = {{x + r, y + r}, {x + r, y + h - r}, {x + w - r, y + r},
                                {x + w - r, y + h - r}};
  for (int k = 0; k < 4; ++k)
    FillArcAbsolute(centres[k], r, kCornerStarts[k], 90.0f, color, color);
}

void Graphics2D::DrawRoundedRect(const glm::vec4 &rect, float t, float r,
                                 const glm::vec4 &color) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  if (r == 0.0f) {
    DrawRect(rect, t, color);
    return;
  }
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  const float w = rect.z, h = rect.w;
  DrawLineAbsolute({x + r, y}, {x + w - r, y}, t / 2, color, 0);
  DrawLineAbsolute({x + r, y + h}, {x + w - r, y + h}, t / 2, color, 0);
  DrawLineAbsolute({x, y + r}, {x, y + h - r}, t / 2, color, 0);
  DrawLineAbsolute({x + w, y + r}, {x + w, y + h - r}, t / 2, color, 0);
  // DrawArcAbsolute treats its radius as the outer edge of the solid ring, and the solid part is
  // only t / 2 wide. The offset moves the ring outwards: with t = 2 the solid part spans r - 0.5
  // to r + 0.5, centred on the corner radius, instead of r - 1 to r.
  const float arcRadius = t > 1.0f ? r + 0.5f : r + 0.33f;
  const glm::vec2 centres[4] = {{x + r, y + r}, {x + r, y + h - r}, {x + w - r, y + r},
                                {x + w - r, y + h - r}};
  for (int k = 0; k < 4; ++k)
    DrawArcAbsolute(centres[k], arcRadius, t, kCornerStarts[k], 90.0f, color, false);
}

void Graphics2D::DrawRoundedRectCorners(const glm::vec4 &rect, float t, float r,
                                        const glm::vec4 &color, float arm) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  if (r == 0.0f) {
    DrawRectCorners(rect, t, color, 6.0f);
    return;
  }
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  const float w = rect.z, h = rect.w;
  // The arm is measured from the corner of the rectangle and includes the curve. With arm = 12 and
  // r = 4, each corner gets 8 units of straight line in both directions after the arc. If the
  // radius already reaches the arm length, the arcs alone form the marks.
  if (r < arm) {
    const float d = arm - r;
    const glm::vec2 pieces[8][2] = {
        {{x + r, y}, {x + r + d, y}},         {{x + r, y + h}, {x + r + d, y + h}},
        {{x + w - r - d, y}, {x + w - r, y}}, {{x + w - r - d, y + h}, {x + w - r, y + h}},
        {{x, y + r}, {x, y + r + d}},         {{x + w, y + r}, {x + w, y + r + d}},
        {{x, y + h - r - d}, {x, y + h - r}}, {{x + w, y + h - r - d}, {x + w, y + h - r}}};
    for (const auto &piece : pieces)
      DrawLineAbsolute(piece[0], piece[1], t / 2, color, 0);
  }
  const float arcRadius = t > 1.0f ? r + 0.5f : r + 0.33f;
  const glm::vec2 centres[4] = {{x + r, y + r}, {x + r, y + h - r}, {x + w - r, y + r},
                                {x + w - r, y + h - r}};
  // The last argument softens the arc ends only when no straight pieces were drawn. Where lines
  // continue the arc, a faded end would lie on top of them and show at the joint.
  for (int k = 0; k < 4; ++k)
    DrawArcAbsolute(centres[k], arcRadius, t, kCornerStarts[k], 90.0f, color, r >= arm);
}

void Graphics2D::FillRoundedRectRotated(const glm::vec4 &rect, float r, const glm::vec4 &color,
                                        float turns, const glm::vec2 &pivot) {
  if (r == 0.0f) {
    FillRectRotatedGradient(rect, color, color, color, color, turns, pivot);
    return;
  }
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  const float w = rect.z, h = rect.w;
  const glm::vec2 p{x + w * pivot.x, y + h * pivot.y};
  const float a = turns * 2.0f * kPi;
  const float ca = std::cos(a);
  const float sa = std::sin(a);
  glm::vec2 points[20];
  RoundedRectPoints(x, y, w, h, r, inversePixelScale_, points);
  // All 20 points turn together, fringe included, so the box tested below also covers the straight
  // fringe and the index list works unchanged.
  for (glm::vec2 &q : points)
    q = RotateAbout(q, p, ca, sa);
  const glm::vec4 b = Bounds(points, 20);
  if (CulledAbsolute(b.x, b.y, b.z, b.w))
    return;
  std::uint8_t c[4];
  PackColor(color, c);
  Vertex v[20];
  for (int k = 0; k < 20; ++k)
    v[k] = k < 12 ? Solid(points[k], c) : Faded(points[k], c);
  Emit(v, 20, kRoundedIndices, 42);
  // These are the unrotated centres. Each is turned about p when drawn, and its start angle grows
  // by the same rotation in degrees. For turns = 0.25, the top-left pie moves to the top right and
  // starts at 90 + 180 = 270, which is the start angle of a top-right corner.
  const glm::vec2 centres[4] = {{x + r, y + r}, {x + r, y + h - r}, {x + w - r, y + r},
                                {x + w - r, y + h - r}};
  for (int k = 0; k < 4; ++k)
    FillArcAbsolute(RotateAbout(centres[k], p, ca, sa), r, turns * 360.0f + kCornerStarts[k],
                    90.0f, color, color);
}

void Graphics2D::DrawRoundedRectRotated(const glm::vec4 &rect, float t, float r,
                                        const glm::vec4 &color, float turns,
                                        const glm::vec2 &pivot) {
  if (r == 0.0f) {
    DrawRectRotated(rect, t, color, turns, pivot);
    return;
  }
  const float x = rect.x + origin_.x;
  const float y = rect.y + origin_.y;
  const float w = rect.z, h = rect.w;
  const glm::vec2 p{x + w * pivot.x, y + h * pivot.y};
  const float a = turns * 2.0f * kPi;
  const float ca = std::cos(a);
  const float sa = std::sin(a);
  // Edges 0-7 as pairs, then the four arc centres 8-11.
  glm::vec2 points[12] = {{x + r, y},     {x + w - r, y},     {x + r, y + h},
                          {x + w - r, y + h}, {x, y + r},     {x, y + h - r},
                          {x + w, y + r}, {x + w, y + h - r}, {x + r, y + r},
                          {x + r, y + h - r}, {x + w - r, y + r}, {x + w - r, y + h - r}};
  for (glm::vec2 &q : points)
    q = RotateAbout(q, p, ca, sa);
  const glm::vec4 b = Bounds(points, 12);
  // The points lie on the outline itself and the stroke has width around them, so the box grows by
  // t on every side before it is tested.
  if (CulledAbsolute(b.x - t, b.y - t, b.z + 2 * t, b.w + 2 * t))
    return;
  for (int k = 0; k < 8; k += 2)
    DrawLineAbsolute(points[k], points[k + 1], t / 2, color, 0);
  const float arcRadius = t > 1.0f ? r + 0.5f : r + 0.33f;
  for (int k = 0; k < 4; ++k)
    DrawArcAbsolute(points[8 + k], arcRadius, t, turns * 360.0f + kCornerStarts[k], 90.0f, color,
                    false);
}

// --- shadow -------------------------------------------------------------------------

void Graphics2D::DrawShadow(const glm::vec4 &rect, float r) {
  // The shadow surrounds the rectangle as a band r wide; the interior is not painted. Four side
  // gradients and four quarter pies run from dark at the rectangle's edge to fully transparent at
  // distance r. The pies begin at an alpha of 0.45, a little lighter than the 0.5 of the sides.
  const glm::vec4 shadow{0.0f, 0.0f, 0.0f, 0.5f};
  const glm::vec4 corner{0.0f, 0.0f, 0.0f, 0.5f * 0.9f};
  const glm::vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
  const float x = rect.x, y = rect.y, w = rect.z, h = rect.w;
  FillArc({x, y}, r, 180.0f, 90.0f, corner, clear);
  FillArc({x + w, y}, r, 270.0f, 90.0f, corner, clear);
  FillArc({x + w, y + h}, r, 0.0f, 90.0f, corner, clear);
  FillArc({x, y + h}, r, 90.0f, 90.0f, corner, clear);
  // Colours are in the order top-left, top-right, bottom-left, bottom-right, so in each of the
  // four bands the dark pair must be on the side touching the rectangle. Here that is the right
  // side.
  FillRectGradient({x - r, y, r, h}, clear, shadow, clear, shadow);
  FillRectGradient({x + w, y, r, h}, shadow, clear, shadow, clear);
  FillRectGradient({x, y - r, w, r}, clear, clear, shadow, shadow);
  FillRectGradient({x, y + h, w, r}, shadow, shadow, clear, clear);
}

// --- pies and arcs ------------------------------------------------------------------

void Graphics2D::FillArc(const glm::vec2 &center, float radius, float start, float sweep,
                         const glm::vec4 &centerColor, const glm::vec4 &rimColor) {
  // The origin is added here once. The Absolute variant expects it to be included already, so
  // callers that have shifted their points, such as the rounded rectangles, must call that one
  // directly.
  FillArcAbsolute(center + origin_, radius, start, sweep, centerColor, rimColor);
}

void Graphics2D::FillArc(const glm::vec2 &center, float radius, float start, float sweep,
                         const glm::vec4 &color) {
  FillArcAbsolute(center + origin_, radius, start, sweep, color, color);
}

void Graphics2D::FillArcAbsolute(const glm::vec2 &c, float radius, float start, float sweep,
                                 const glm::vec4 &centerColor, const glm::vec4 &rimColor) {
  // Written as a negation so that a NaN radius is rejected along with zero and negative ones.
  if (!(radius > 0.0f))
    return;
  const float sweepRadians = sweep * kRadians;
  // n counts points along the rim, including both ends, so there are n - 1 steps. It grows with
  // the square root of the radius and with the share of the circle: radius 100 and a sweep of 90
  // give about 10 * 0.25 * 10 = 25 points. The minimum of 6 keeps small pies round and the divisor
  // n - 1 above zero.
  const std::int32_t n =
      std::max(6, ToCount(SqrtApprox(radius) * (sweepRadians / (2.0f * kPi)) * 10.0f));
  // One centre vertex plus a rim and a fringe vertex per point, and three triangles per step. For
  // n = 25 that is 51 vertices and 9 * 24 = 216 indices. If Reserve refuses the counts, nothing is
  // drawn.
  const std::int64_t vertices = 2 * static_cast<std::int64_t>(n) + 1;
  const std::int64_t indices = 9 * (static_cast<std::int64_t>(n) - 1);
  if (vertices > std::numeric_limits<std::int32_t>::max() ||
      !Reserve(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices)))
    return;
  std::uint8_t cc[4], rc[4];
  PackColor(centerColor, cc);
  PackColor(rimColor, rc);
  const float px = inversePixelScale_;
  const float step = sweepRadians / static_cast<float>(n - 1);
  // Sine and cosine are computed once for the step and once for the start. The loop then turns the
  // direction (dc, ds) by one step with the angle addition formulas, which spares trigonometric
  // calls per point.
  const float cs = std::cos(step), ss = std::sin(step);
  float dc = std::cos(start * kRadians), ds = std::sin(start * kRadians);
  {
    // The braces end the writer's lifetime before AddBatch runs. The order is Reserve, write
    // through the Writer, then AddBatch with the same counts that were reserved and filled.
    Writer w(*this);
    w.v[0] = Solid(c, cc);
    for (std::int32_t j = 0; j < n; ++j) {
      w.v[2 * j + 1] = Solid({c.x + radius * dc, c.y + radius * ds}, rc);
      w.v[2 * j + 2] = Faded({c.x + (radius + px) * dc, c.y + (radius + px) * ds}, rc);
      // The new cosine waits in nc because the sine on the next line still needs the old dc.
      const float nc = dc * cs - ds * ss;
      ds = dc * ss + ds * cs;
      dc = nc;
    }
    std::uint16_t *out = w.i;
    for (std::int32_t j = 0; j + 1 < n; ++j) {
      const auto i = static_cast<std::uint16_t>(2 * j + 1);
      // For a step whose rim vertex is i, the fringe vertex is i + 1 and the next pair is i + 2
      // and i + 3. The first triangle is the slice from the centre, and the other two form the
      // fringe quad outside it.
      const std::uint16_t t[9] = {0,
                                  i,
                                  static_cast<std::uint16_t>(i + 2),
                                  static_cast<std::uint16_t>(i + 1),
                                  static_cast<std::uint16_t>(i + 3),
                                  i,
                                  i,
                                  static_cast<std::uint16_t>(i + 3),
                                  static_cast<std::uint16_t>(i + 2)};
      // The table counts from this shape's own first vertex; w.base shifts it to where the
      // vertices sit in the shared buffer.
      for (std::uint16_t k : t)
        *out++ = static_cast<std::uint16_t>(w.base + k);
    }
  }
  AddBatch(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices), nullptr,
           nullptr);
}

namespace {

// The six triangles that join the four-vertex ring steps starting at k and
// m (normally m = k + 4).
void JoinSteps(std::uint16_t *&out, std::uint16_t base, std::uint16_t k, std::uint16_t m) {
  // A ring step holds four vertices from the inside out: faded, solid, solid, faded. Between two
  // steps that gives three quads: the solid band first, then the outer fringe and the inner one.
  // The caller's out pointer is passed by reference and advances by 18 indices.
  const std::uint16_t t[18] = {
      static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(m + 1), k,
      k,                                 static_cast<std::uint16_t>(m + 1), m,
      static_cast<std::uint16_t>(k + 2), static_cast<std::uint16_t>(m + 2),
      static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(k + 1),
      static_cast<std::uint16_t>(m + 2), static_cast<std::uint16_t>(m + 1),
      static_cast<std::uint16_t>(k + 3), static_cast<std::uint16_t>(m + 3),
      static_cast<std::uint16_t>(k + 2), static_cast<std::uint16_t>(k + 2),
      static_cast<std::uint16_t>(m + 3), static_cast<std::uint16_t>(m + 2)};
  for (std::uint16_t i : t)
    *out++ = static_cast<std::uint16_t>(base + i);
}

} // namespace

void Graphics2D::DrawArc(const glm::vec2 &center, float radius, float thickness, float start,
                         float sweep, const glm::vec4 &color, bool fringeEnds) {
  DrawArcAbsolute(center + origin_, radius, thickness, start, sweep, color, fringeEnds);
}

void Graphics2D::DrawArcAbsolute(const glm::vec2 &c, float radius, float thickness, float start,
                                 float sweep, const glm::vec4 &color, bool fringeEnds) {
  const float sweepRadians = sweep * kRadians;
  // At least two points are needed, as step divides by n - 1. Unlike the filled pie there is no
  // higher minimum, so a tiny arc can become a single straight piece.
  const std::int32_t n =
      std::max(2, ToCount(SqrtApprox(radius) * (sweepRadians / (2.0f * kPi)) * 10.0f));
  const std::int64_t ends = fringeEnds ? 8 : 0;
  const std::int64_t vertices = 4 * static_cast<std::int64_t>(n) + ends;
  // There are n - 1 joins between the steps, plus one for each faded end. With n = 10 and
  // fringeEnds set, that is 48 vertices and 18 * 11 = 198 indices.
  const std::int64_t indices = 18 * (static_cast<std::int64_t>(n) - 1 + (fringeEnds ? 2 : 0));
  if (vertices > std::numeric_limits<std::int32_t>::max() ||
      !Reserve(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices)))
    return;
  std::uint8_t k[4];
  PackColor(color, k);
  const float px = inversePixelScale_;
  const float half = thickness / 2.0f;
  // The radius marks the outer edge of the solid part, which reaches half the thickness inwards,
  // with a one-pixel fade on both sides. For radius 10, thickness 2 and a pixel size of 1, the
  // four rings lie at 8, 9, 10 and 11.
  const float radii[4] = {radius - px - half, radius - half, radius, radius + px};
  const float step = sweepRadians / static_cast<float>(n - 1);
  const float cs = std::cos(step), ss = std::sin(step);
  float dc = std::cos(start * kRadians), ds = std::sin(start * kRadians);
  {
    Writer w(*this);
    // With faded ends, the first four vertex slots are kept for the step before the arc and v
    // points past them, so the main loop is the same in both cases. The step after the arc goes to
    // v[4 * n] onwards.
    Vertex *v = w.v + (fringeEnds ? 4 : 0);
    glm::vec2 firstDir{dc, ds}, lastDir{dc, ds};
    for (std::int32_t j = 0; j < n; ++j) {
      for (int q = 0; q < 4; ++q) {
        const glm::vec2 p{c.x + radii[q] * dc, c.y + radii[q] * ds};
        v[4 * j + q] = (q == 0 || q == 3) ? Faded(p, k) : Solid(p, k);
      }
      // Saved before the direction is advanced; after the loop, dc and ds already point one step
      // beyond the end of the arc.
      lastDir = {dc, ds};
      const float nc = dc * cs - ds * ss;
      ds = dc * ss + ds * cs;
      dc = nc;
    }
    std::uint16_t *out = w.i;
    const std::uint16_t first = fringeEnds ? 4 : 0;
    if (fringeEnds) {
      // The ends fade over one pixel along the tangent (the ray turned by
      // +90 degrees): backwards before the first step, forwards after the
      // last.
      const glm::vec2 back = -px * glm::vec2(-firstDir.y, firstDir.x);
      const glm::vec2 ahead = px * glm::vec2(-lastDir.y, lastDir.x);
      for (int q = 0; q < 4; ++q) {
        const Vertex &s = v[q];
        w.v[q] = Faded({s.x + back.x, s.y + back.y}, k);
        const Vertex &e = v[4 * (n - 1) + q];
        v[4 * n + q] = Faded({e.x + ahead.x, e.y + ahead.y}, k);
      }
      JoinSteps(out, w.base, 0, 4);
    }
    for (std::int32_t j = 0; j + 1 < n; ++j)
      JoinSteps(out, w.base, static_cast<std::uint16_t>(first + 4 * j),
                static_cast<std::uint16_t>(first + 4 * j + 4));
    // Joins the last real step to the faded one behind it. For n = 10 these start at vertices 40
    // and 44, counted with the four leading slots.
    if (fringeEnds)
      JoinSteps(out, w.base, static_cast<std::uint16_t>(first + 4 * (n - 1)),
                static_cast<std::uint16_t>(first + 4 * n));
  }
  AddBatch(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices), nullptr,
           nullptr);
}

// --- ellipses and polygons ------------------------------------------------------------

void Graphics2D::FillEllipse(const glm::vec4 &rect, const glm::vec4 &color,
                             std::int32_t segments, std::int32_t startSide) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  const float rx = rect.z / 2, ry = rect.w / 2;
  // Zero segments means choose by size, from the larger half-axis: a circle of radius 25 gets
  // about 5 * 10 = 50. An explicit count is used as given, which is how regular polygons are
  // drawn.
  const std::int32_t n = segments != 0 ? segments : ToCount(SqrtApprox(std::max(rx, ry)) * 10.0f);
  FillEllipseAbsolute({rect.x + origin_.x, rect.y + origin_.y, rect.z, rect.w}, color, n,
                      startSide);
}

void Graphics2D::FillEllipseAbsolute(const glm::vec4 &rect, const glm::vec4 &color,
                                     std::int32_t n, std::int32_t startSide) {
  // Catches a negative count from the caller and the zero that ToCount gives for an empty
  // rectangle; theta below divides by n.
  if (n <= 0)
    return;
  const float rx = rect.z / 2, ry = rect.w / 2;
  const glm::vec2 c{rect.x + rx, rect.y + ry};
  // The count may come straight from a caller, so the arithmetic is done in 64 bits before the
  // limit is checked. The rim is closed, so there are n slices here, not n - 1 as in a pie.
  const std::int64_t vertices = 2 * static_cast<std::int64_t>(n) + 1;
  const std::int64_t indices = 9 * static_cast<std::int64_t>(n);
  if (vertices > std::numeric_limits<std::int32_t>::max() ||
      !Reserve(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices)))
    return;
  std::uint8_t k[4];
  PackColor(color, k);
  const float px = inversePixelScale_;
  const float theta = 2.0f * kPi / static_cast<float>(n);
  const float ct = std::cos(theta), st = std::sin(theta);
  glm::vec2 d = StartDirection(startSide);
  {
    Writer w(*this);
    w.v[0] = Solid(c, k);
    for (std::int32_t j = 0; j < n; ++j) {
      w.v[2 * j + 1] = Solid({c.x + rx * d.x, c.y + ry * d.y}, k);
      w.v[2 * j + 2] = Faded({c.x + (rx + px) * d.x, c.y + (ry + px) * d.y}, k);
      // Both components are computed from the old d before the assignment happens, so no temporary
      // is needed as in the arc loops.
      d = {d.x * ct - d.y * st, d.x * st + d.y * ct};
    }
    std::uint16_t *out = w.i;
    for (std::int32_t j = 0; j < n; ++j) {
      const auto i = static_cast<std::uint16_t>(2 * j + 1);
      // The last step joins back to the first rim and fringe points.
      const auto ni = static_cast<std::uint16_t>(j + 1 < n ? i + 2 : 1);
      const std::uint16_t t[9] = {0, i, ni, static_cast<std::uint16_t>(i + 1),
                                  static_cast<std::uint16_t>(ni + 1), i, i,
                                  static_cast<std::uint16_t>(ni + 1), ni};
      for (std::uint16_t q : t)
        *out++ = static_cast<std::uint16_t>(w.base + q);
    }
  }
  AddBatch(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices), nullptr,
           nullptr);
}

// Passes on the square around the circle, so culling, segment choice and start side all follow the
// ellipse rules.
void Graphics2D::FillCircle(const glm::vec2 &center, float radius, const glm::vec4 &color,
                            std::int32_t segments, std::int32_t startSide) {
  FillEllipse({center.x - radius, center.y - radius, 2 * radius, 2 * radius}, color, segments,
              startSide);
}

void Graphics2D::DrawEllipse(const glm::vec4 &rect, float thickness, const glm::vec4 &color,
                             std::int32_t segments, std::int32_t startSide) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  const float rx = rect.z / 2, ry = rect.w / 2;
  // Rounded here, truncated in the filled form.
  const std::int32_t n =
      segments != 0 ? segments : ToCount(std::roundf(SqrtApprox(std::max(rx, ry)) * 10.0f));
  if (n <= 0)
    return;
  const glm::vec2 c{rect.x + origin_.x + rx, rect.y + origin_.y + ry};
  const std::int64_t vertices = 4 * static_cast<std::int64_t>(n);
  const std::int64_t indices = 18 * static_cast<std::int64_t>(n);
  if (vertices > std::numeric_limits<std::int32_t>::max() ||
      !Reserve(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices)))
    return;
  std::uint8_t k[4];
  PackColor(color, k);
  const float px = inversePixelScale_;
  const float half = thickness / 2.0f;
  // The ellipse given by rect is the outer edge of the solid ring, and the stroke grows inwards.
  // With thickness 2 and a pixel size of 1, both half-axes change by -2, -1, 0 and 1.
  const float deltas[4] = {-px - half, -half, 0.0f, px};
  const float theta = 2.0f * kPi / static_cast<float>(n);
  const float ct = std::cos(theta), st = std::sin(theta);
  glm::vec2 d = StartDirection(startSide);
  {
    Writer w(*this);
    for (std::int32_t j = 0; j < n; ++j) {
      for (int q = 0; q < 4; ++q) {
        const glm::vec2 p{c.x + (rx + deltas[q]) * d.x, c.y + (ry + deltas[q]) * d.y};
        w.v[4 * j + q] = (q == 0 || q == 3) ? Faded(p, k) : Solid(p, k);
      }
      d = {d.x * ct - d.y * st, d.x * st + d.y * ct};
    }
    std::uint16_t *out = w.i;
    // The last step joins back to vertex 0, which closes the ring without repeating the first four
    // vertices.
    for (std::int32_t j = 0; j < n; ++j)
      JoinSteps(out, w.base, static_cast<std::uint16_t>(4 * j),
                static_cast<std::uint16_t>(j + 1 < n ? 4 * j + 4 : 0));
  }
  AddBatch(static_cast<std::int32_t>(vertices), static_cast<std::int32_t>(indices), nullptr,
           nullptr);
}

void Graphics2D::DrawCircle(const glm::vec2 &center, float radius, float thickness,
                            const glm::vec4 &color, std::int32_t segments,
                            std::int32_t startSide) {
  DrawEllipse({center.x - radius, center.y - radius, 2 * radius, 2 * radius}, thickness, color,
              segments, startSide);
}

void Graphics2D::PolygonCorners(const glm::vec4 &rect, std::int32_t n, std::int32_t startSide,
                                std::vector<glm::vec2> &corners) const {
  // The output vector is emptied and refilled, so its capacity is reused from call to call. The
  // corners stay in the caller's coordinates, without origin_. The caller must pass a positive n,
  // as it is a divisor.
  corners.clear();
  const float rx = rect.z / 2, ry = rect.w / 2;
  const glm::vec2 c{rect.x + rx, rect.y + ry};
  const float theta = 2.0f * kPi / static_cast<float>(n);
  const float ct = std::cos(theta), st = std::sin(theta);
  glm::vec2 d = StartDirection(startSide);
  for (std::int32_t j = 0; j < n; ++j) {
    corners.push_back({c.x + rx * d.x, c.y + ry * d.y});
    d = {d.x * ct - d.y * st, d.x * st + d.y * ct};
  }
}

namespace {
// Scales a vector to length 1 through an approximate inverse square root, so distances built on
// it, such as arms, insets and the triangle fringe, are approximate too.
glm::vec2 Unit(const glm::vec2 &v) {
  return v * Graphics2D::InvSqrtApprox(v.x * v.x + v.y * v.y);
}
// Polygons have at most as many corners as one buffer could draw.
constexpr std::int32_t kMaxPolygonCorners = 4096;
} // namespace

void Graphics2D::DrawPolygonCorners(const glm::vec4 &rect, float thickness,
                                    const glm::vec4 &color, std::int32_t segments,
                                    std::int32_t startSide, float arm) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  const float rx = rect.z / 2, ry = rect.w / 2;
  const std::int32_t n =
      segments != 0 ? segments : ToCount(std::roundf(SqrtApprox(std::max(rx, ry)) * 10.0f));
  if (n <= 0 || n > kMaxPolygonCorners)
    return;
  // The corners stay in scratchCorners_ for the whole loop while scratchPoints_ is rebuilt for
  // each corner, which is why two buffers are needed.
  PolygonCorners(rect, n, startSide, scratchCorners_);
  for (std::int32_t k = 0; k < n; ++k) {
    const glm::vec2 &p = scratchCorners_[static_cast<std::size_t>(k)];
    // Adding n before the remainder keeps the index from going negative: for k = 0 and n = 6 it
    // gives 5, the last corner.
    const glm::vec2 &prev = scratchCorners_[static_cast<std::size_t>((k + n - 1) % n)];
    const glm::vec2 &next = scratchCorners_[static_cast<std::size_t>((k + 1) % n)];
    // Three points describe the mark: a point on the edge towards the previous corner, the corner
    // itself, and a point on the edge towards the next one, both arm units away.
    scratchPoints_.assign({p + arm * Unit(prev - p), p, p + arm * Unit(next - p)});
    DrawPolyline(scratchPoints_, thickness / 2, color, 2, 2);
  }
}

void Graphics2D::DrawPolygonEdges(const glm::vec4 &rect, float thickness, const glm::vec4 &color,
                                  std::int32_t segments, std::int32_t startSide, float inset) {
  if (Culled(rect.x, rect.y, rect.z, rect.w))
    return;
  const float rx = rect.z / 2, ry = rect.w / 2;
  const std::int32_t n =
      segments != 0 ? segments : ToCount(std::roundf(SqrtApprox(std::max(rx, ry)) * 10.0f));
  if (n <= 0 || n > kMaxPolygonCorners)
    return;
  PolygonCorners(rect, n, startSide, scratchCorners_);
  for (std::int32_t k = 0; k < n; ++k) {
    const glm::vec2 &p = scratchCorners_[static_cast<std::size_t>(k)];
    const glm::vec2 &prev = scratchCorners_[static_cast<std::size_t>((k + n - 1) % n)];
    // Both ends are pulled towards the middle of the edge by inset, which leaves the corners open.
    // An edge from 0 to 100 with an inset of 10 is drawn from 10 to 90. The pass for k = 0 draws
    // the closing edge from the last corner to the first.
    DrawLine(prev + inset * Unit(p - prev), p + inset * Unit(prev - p), thickness / 2, color, 2);
  }
}

// --- triangle -----------------------------------------------------------------------

void Graphics2D::FillTriangle(const glm::vec2 &q0, const glm::vec2 &q1, const glm::vec2 &q2,
                              const glm::vec4 &color) {
  const glm::vec2 p0 = q0 + origin_, p1 = q1 + origin_, p2 = q2 + origin_;
  const float px = inversePixelScale_;
  auto normal = [&](const glm::vec2 &a, const glm::vec2 &b) {
    const glm::vec2 d = b - a;
    return px * Unit({-d.y, d.x});
  };
  glm::vec2 n01 = normal(p0, p1), n12 = normal(p1, p2), n20 = normal(p2, p0);
  // The sign of this cross product tells which way the points wind, and so on which side the
  // normals fall. For (0,0), (10,0), (0,10) it is 100 and the first normal points down into the
  // triangle, so all three are flipped. Callers may therefore give the points in either order.
  if ((p2.y - p0.y) * (p1.x - p0.x) - (p2.x - p0.x) * (p1.y - p0.y) > 0) {
    n01 = -n01;
    n12 = -n12;
    n20 = -n20;
  }
  glm::vec2 f1, f2, f0;
  // Each fringe corner is where two neighbouring edges meet after being moved out by one pixel.
  // Moving the corners themselves would make the fringe uneven in width. f1 belongs to p1, f2 to
  // p2 and f0 to p0, so they become vertices 3, 4 and 5 in that order.
  IntersectLines(p0 + n01, p1 + n01, p1 + n12, p2 + n12, f1);
  IntersectLines(p1 + n12, p2 + n12, p2 + n20, p0 + n20, f2);
  IntersectLines(p2 + n20, p0 + n20, p0 + n01, p1 + n01, f0);
  std::uint8_t c[4];
  PackColor(color, c);
  const Vertex v[6] = {Solid(p0, c), Solid(p1, c), Solid(p2, c),
                       Faded(f1, c), Faded(f2, c), Faded(f0, c)};
  // One triangle for the body, then two for each edge's fringe, which makes seven.
  static constexpr std::uint16_t kIndices[21] = {0, 1, 2, 0, 3, 1, 3, 4, 1, 1, 4,
                                                 2, 4, 5, 2, 2, 5, 0, 5, 3, 0};
  Emit(v, 6, kIndices, 21);
}

// --- marching ants ------------------------------------------------------------------

void Graphics2D::DrawMarchingAnts(const glm::vec4 &rect, float t, const glm::vec4 &color,
                                  const glm::vec4 &dashColor) {
  // The base outline goes down first, and the dashes are painted over it in the same bands of
  // thickness t.
  DrawRect(rect, t, color);
  // Dashes of 5 every 10 units, moving 10 units per 500 ms.
  const double ms = GetElapsedMilliseconds();
  const double phase = ms * 0.002;
  // Only the fractional part of the phase is kept, and it is taken in double because a float would
  // lose it once the elapsed time grows large. At 1250 ms the phase is 2.5, so f is 0.5 * 10 - 5 =
  // 0. f runs from -5 up to 5, so a new dash slides in from outside the edge.
  const auto f = static_cast<float>((phase - std::floor(phase)) * 10.0 - 5.0);
  const float w = rect.z, h = rect.w;
  // The dashes are placed relative to the rectangle's corner, so the origin moves there for both
  // loops. The PopOrigin at the end must stay paired with this call, or later shapes would be
  // shifted.
  PushOrigin();
  Translate({rect.x, rect.y});
  for (float l = f; l < w; l += 10.0f) {
    const float from = std::clamp(l, 0.0f, w);
    // Dashes are cut at both ends of the edge. One starting at -3 is drawn from 0 with length 2,
    // and on an edge of 52 the dash at 50 is also 2 long. Opposite edges use the same offsets, so
    // top and bottom both move right, and left and right both move down.
    const float length = l < 0.0f ? l + 5.0f : std::min(5.0f, w - l);
    FillRect({from, 0.0f, length, t}, dashColor);
    FillRect({from, h - t, length, t}, dashColor);
  }
  for (float l = f; l < h; l += 10.0f) {
    const float from = std::clamp(l, 0.0f, h);
    const float length = l < 0.0f ? l + 5.0f : std::min(5.0f, h - l);
    FillRect({0.0f, from, t, length}, dashColor);
    FillRect({w - t, from, t, length}, dashColor);
  }
  PopOrigin();
}

} // namespace v

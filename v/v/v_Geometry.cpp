/*
 * Solves both intersections from one set of cross products: each numerator over the determinant
 * gives the position along one line, 0 at its first point and 1 at its second. The segment form
 * also demands that both positions lie in 0..1.
 */
#include "v/v_Geometry.h"

namespace v {

namespace {

constexpr float kEpsilon = 1e-6f;

bool NearZero(float v) {
  return -kEpsilon <= v && v <= kEpsilon;
}

// The determinant and the two numerators of the crossing parameters.
struct Crossing {
  float d, na, nb;
};

Crossing Cross(const glm::vec2 &p1, const glm::vec2 &p2, const glm::vec2 &p3, const glm::vec2 &p4) {
  return {(p2.x - p1.x) * (p4.y - p3.y) - (p2.y - p1.y) * (p4.x - p3.x),
          (p1.y - p3.y) * (p4.x - p3.x) - (p1.x - p3.x) * (p4.y - p3.y),
          (p1.y - p3.y) * (p2.x - p1.x) - (p1.x - p3.x) * (p2.y - p1.y)};
}

// Parallel lines: the midpoint of p1 and p2; true only when they coincide.
bool Parallel(const Crossing &c, const glm::vec2 &p1, const glm::vec2 &p2, glm::vec2 &out) {
  out = (p1 + p2) * 0.5f;
  return NearZero(c.na) && NearZero(c.nb);
}

} // namespace

bool IntersectLines(const glm::vec2 &p1, const glm::vec2 &p2, const glm::vec2 &p3,
                    const glm::vec2 &p4, glm::vec2 &out) {
  const Crossing c = Cross(p1, p2, p3, p4);
  // Tested before dividing, since parallel lines have a determinant of 0.
  if (NearZero(c.d))
    return Parallel(c, p1, p2, out);
  out = p1 + (p2 - p1) * (c.na / c.d);
  return true;
}

bool IntersectSegments(const glm::vec2 &p1, const glm::vec2 &p2, const glm::vec2 &p3,
                       const glm::vec2 &p4, glm::vec2 &out) {
  const Crossing c = Cross(p1, p2, p3, p4);
  if (NearZero(c.d))
    return Parallel(c, p1, p2, out);
  const float ua = c.na / c.d;
  const float ub = c.nb / c.d;
  if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f) {
    out = {0.0f, 0.0f};
    return false;
  }
  out = p1 + (p2 - p1) * ua;
  return true;
}

} // namespace v

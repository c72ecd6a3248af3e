#include "v/v_Geometry.h"

#include <cmath>

namespace v {

bool IntersectLines(const glm::vec2 &p1, const glm::vec2 &p2, const glm::vec2 &p3,
                    const glm::vec2 &p4, glm::vec2 &out) {
  constexpr float kEpsilon = 1e-6f;
  const float d = (p2.x - p1.x) * (p4.y - p3.y) - (p2.y - p1.y) * (p4.x - p3.x);
  const float n = (p1.y - p3.y) * (p4.x - p3.x) - (p1.x - p3.x) * (p4.y - p3.y);
  if (std::fabs(d) <= kEpsilon) {
    out = (p1 + p2) * 0.5f;
    const float m = (p1.y - p3.y) * (p2.x - p1.x) - (p1.x - p3.x) * (p2.y - p1.y);
    return std::fabs(n) <= kEpsilon && std::fabs(m) <= kEpsilon;
  }
  out = p1 + (p2 - p1) * (n / d);
  return true;
}

} // namespace v

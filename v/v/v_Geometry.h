#pragma once

#include <glm/vec2.hpp>

namespace v {

// The intersection of the line through p1 and p2 with the line through p3
// and p4. Parallel lines (determinant within 1e-6) give the midpoint of p1
// and p2, and true only when the lines coincide.
bool IntersectLines(const glm::vec2 &p1, const glm::vec2 &p2, const glm::vec2 &p3,
                    const glm::vec2 &p4, glm::vec2 &out);

} // namespace v

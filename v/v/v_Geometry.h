#pragma once

#include <glm/vec2.hpp>

namespace v {

// Intersections in the plane with a fixed tolerance of 1e-6 on the
// determinant and numerators. Both helpers treat the two lines alike when
// they are parallel: coincident lines give the midpoint of p1 and p2 and
// true, distinct parallel lines the same midpoint and false.

// The intersection of the line through p1 and p2 with the line through p3
// and p4; the point may lie outside both segments.
bool IntersectLines(const glm::vec2 &p1, const glm::vec2 &p2, const glm::vec2 &p3,
                    const glm::vec2 &p4, glm::vec2 &out);

// The intersection of the segments p1-p2 and p3-p4 (ends included); when the
// lines cross outside either segment, (0, 0) and false.
bool IntersectSegments(const glm::vec2 &p1, const glm::vec2 &p2, const glm::vec2 &p3,
                       const glm::vec2 &p4, glm::vec2 &out);

} // namespace v

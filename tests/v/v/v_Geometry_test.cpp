#include "v/v_Geometry.h"

#include <gtest/gtest.h>

#include <cctype>

#include <ostream>
#include <string>

namespace {

struct Case {
  std::string what;
  glm::vec2 p1, p2, p3, p4;
  bool linesHit;
  glm::vec2 linesOut;
  bool segmentsHit;
  glm::vec2 segmentsOut;
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << c.what;
}

class Intersect : public ::testing::TestWithParam<Case> {};

TEST_P(Intersect, LinesAndSegments) {
  const Case &c = GetParam();
  glm::vec2 out{-99.0f, -99.0f};
  EXPECT_EQ(v::IntersectLines(c.p1, c.p2, c.p3, c.p4, out), c.linesHit);
  EXPECT_NEAR(out.x, c.linesOut.x, 1e-5f);
  EXPECT_NEAR(out.y, c.linesOut.y, 1e-5f);

  out = {-99.0f, -99.0f};
  EXPECT_EQ(v::IntersectSegments(c.p1, c.p2, c.p3, c.p4, out), c.segmentsHit);
  EXPECT_NEAR(out.x, c.segmentsOut.x, 1e-5f);
  EXPECT_NEAR(out.y, c.segmentsOut.y, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Intersect,
    ::testing::Values(
        Case{"crossing diagonals", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}, true, {1, 1}},
        // Parallel and coincident lines both answer with the midpoint of p1-p2.
        Case{"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {0.5f, 0}, false, {0.5f, 0}},
        Case{"coincident", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true, {1, 0}, true, {1, 0}},
        // The lines meet beyond the end of the first segment.
        Case{"crossing past the segment", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, {2, 0}, false,
             {0, 0}},
        // A segment end counts as on the segment.
        Case{"touching at an end", {0, 0}, {2, 0}, {2, -1}, {2, 1}, true, {2, 0}, true, {2, 0}},
        // The crossing is on the first segment but past the end of the second.
        Case{"past the second segment", {0, 0}, {4, 0}, {2, 1}, {2, 3}, true, {2, 0}, false,
             {0, 0}}),
    [](const ::testing::TestParamInfo<Case> &info) {
      std::string name;
      for (char ch : info.param.what)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

} // namespace

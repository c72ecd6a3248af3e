#include "v/v_SkylinePacker.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using v::SkylinePacker;
using Region = SkylinePacker::Region;

struct Size {
  int w, h;
};

// The skyline covers the columns 1 .. width - 2 exactly, in order, and no
// two neighbours share a y.
void ExpectSkylineWellFormed(const SkylinePacker &packer) {
  const auto &nodes = packer.GetSkyline();
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes.front().x, 1);
  int next = 1;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].x, next) << "node " << i;
    EXPECT_GT(nodes[i].width, 0) << "node " << i;
    next = nodes[i].x + nodes[i].width;
    if (i + 1 < nodes.size()) {
      EXPECT_NE(nodes[i].y, nodes[i + 1].y) << "nodes " << i << " and " << i + 1;
    }
  }
  EXPECT_EQ(next, packer.GetWidth() - 1);
}

// Each case inserts its rectangles in order; the last one must land at the
// expected region (or fail with -1 when `fits` is false).
struct PlacementCase {
  const char *name;
  int width, height;
  std::vector<Size> inserts;
  bool fits;
  Region last;
};

void PrintTo(const PlacementCase &c, std::ostream *os) {
  *os << c.name;
}

class SkylinePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SkylinePlacement, LastRectangleLandsWhereExpected) {
  const PlacementCase &c = GetParam();
  SkylinePacker packer(c.width, c.height);
  std::int32_t index = -1;
  for (std::size_t i = 0; i < c.inserts.size(); ++i) {
    index = packer.Insert(c.inserts[i].w, c.inserts[i].h);
    if (i + 1 < c.inserts.size()) {
      ASSERT_GE(index, 0) << "setup insert " << i;
    }
  }
  if (!c.fits) {
    EXPECT_EQ(index, -1);
    return;
  }
  ASSERT_EQ(index, static_cast<std::int32_t>(c.inserts.size() - 1));
  EXPECT_EQ(packer.GetRegion(static_cast<std::size_t>(index)), c.last);
  ExpectSkylineWellFormed(packer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkylinePlacement,
    ::testing::Values(
        PlacementCase{"FirstAtOneOne", 16, 16, {{5, 5}}, true, {1, 1, 5, 5}},
        PlacementCase{"ExactWidthFits", 16, 16, {{14, 3}}, true, {1, 1, 14, 3}},
        PlacementCase{"OneTooWideNeverFits", 16, 16, {{15, 1}}, false, {}},
        PlacementCase{"ExactHeightFits", 16, 16, {{3, 14}}, true, {1, 1, 3, 14}},
        PlacementCase{"OneTooHighNeverFits", 16, 16, {{1, 15}}, false, {}},
        PlacementCase{"SecondBesideFirst", 16, 16, {{5, 5}, {5, 5}}, true, {6, 1, 5, 5}},
        PlacementCase{"RowFullGoesOnTop", 16, 16, {{7, 4}, {7, 4}, {7, 4}}, true, {1, 5, 7, 4}},
        // Two resting places end at the same level: the narrower node wins
        // though it lies to the right.
        PlacementCase{"TieNarrowerWins",
                      20,
                      20,
                      {{8, 2}, {4, 5}, {6, 2}, {2, 1}},
                      true,
                      {13, 3, 2, 1}},
        // Same level and same width: the leftmost stays.
        PlacementCase{"TieEqualWidthLeftmostWins",
                      20,
                      20,
                      {{6, 2}, {6, 5}, {6, 2}, {2, 1}},
                      true,
                      {1, 3, 2, 1}},
        // Spanning a lower and a higher node rests on the higher one.
        PlacementCase{"RestsOnHighestSpannedNode", 16, 16, {{4, 6}, {12, 2}}, true,
                      {1, 7, 12, 2}},
        PlacementCase{"NoRoomLeft", 8, 8, {{6, 6}, {1, 1}}, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SkylinePacker, NeighboursOfEqualHeightMerge) {
  SkylinePacker packer(16, 16);
  ASSERT_EQ(packer.Insert(4, 3), 0);
  ASSERT_EQ(packer.Insert(4, 3), 1);
  // Two nodes at y 4 joined, then the rest of the row at y 1.
  EXPECT_EQ(packer.GetSkyline(),
            (std::vector<SkylinePacker::Node>{{1, 4, 8}, {9, 1, 6}}));
  ASSERT_EQ(packer.Insert(6, 3), 2);
  EXPECT_EQ(packer.GetSkyline(), (std::vector<SkylinePacker::Node>{{1, 4, 14}}));
}

TEST(SkylinePacker, FailedInsertChangesNothing) {
  SkylinePacker packer(16, 16);
  ASSERT_EQ(packer.Insert(10, 10), 0);
  const auto skyline = packer.GetSkyline();
  const auto used = packer.GetUsedArea();
  EXPECT_EQ(packer.Insert(10, 10), -1);
  EXPECT_EQ(packer.GetSkyline(), skyline);
  EXPECT_EQ(packer.GetUsedArea(), used);
  EXPECT_EQ(packer.GetRegionCount(), 1u);
}

TEST(SkylinePacker, ResetStartsAgainAtIndexZeroAndOneOne) {
  SkylinePacker packer(32, 32);
  ASSERT_EQ(packer.Insert(5, 5), 0);
  ASSERT_EQ(packer.Insert(7, 3), 1);
  packer.Reset();
  EXPECT_EQ(packer.GetUsedArea(), 0);
  EXPECT_EQ(packer.GetSkyline(), (std::vector<SkylinePacker::Node>{{1, 1, 30}}));
  ASSERT_EQ(packer.Insert(2, 2), 0);
  EXPECT_EQ(packer.GetRegion(0), (Region{1, 1, 2, 2}));
}

TEST(SkylinePacker, FitReportsRestingRowOrRefusal) {
  SkylinePacker packer(16, 16);
  ASSERT_EQ(packer.Insert(4, 6), 0); // nodes {1,7,4} {5,1,10}
  EXPECT_EQ(packer.Fit(0, 4, 2), 7);
  EXPECT_EQ(packer.Fit(1, 10, 2), 1);
  EXPECT_EQ(packer.Fit(1, 11, 2), -1); // crosses the right border
  EXPECT_EQ(packer.Fit(0, 4, 8), 7);
  EXPECT_EQ(packer.Fit(0, 4, 9), -1); // crosses the bottom border
}

// Many random rectangles: the border rows and columns stay free, no two
// regions overlap, the used area adds up and the skyline stays well formed.
TEST(SkylinePacker, RandomFillKeepsBordersAndNeverOverlaps) {
  constexpr int kSide = 64;
  SkylinePacker packer(kSide, kSide);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> size(1, 9);
  std::vector<std::vector<int>> owner(kSide, std::vector<int>(kSide, -1));
  std::int64_t area = 0;
  int placed = 0;
  for (int i = 0; i < 400; ++i) {
    const int w = size(random);
    const int h = size(random);
    const std::int32_t index = packer.Insert(w, h);
    if (index < 0)
      continue;
    ++placed;
    area += static_cast<std::int64_t>(w) * h;
    const Region r = packer.GetRegion(static_cast<std::size_t>(index));
    ASSERT_GE(r.x, 1);
    ASSERT_GE(r.y, 1);
    ASSERT_LE(r.x + r.width, kSide - 1);
    ASSERT_LE(r.y + r.height, kSide - 1);
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) {
        ASSERT_EQ(owner[y][x], -1) << "pixel " << x << "," << y << " of region " << index
                                   << " already belongs to " << owner[y][x];
        owner[y][x] = index;
      }
    ExpectSkylineWellFormed(packer);
  }
  EXPECT_GT(placed, 40);
  EXPECT_EQ(packer.GetUsedArea(), area);
}

TEST(SkylinePacker, RegionUVIsTheRegionOverTheSize) {
  SkylinePacker packer(16, 32);
  ASSERT_EQ(packer.Insert(4, 8), 0);
  const auto uv = packer.GetRegionUV(0);
  EXPECT_FLOAT_EQ(uv[0], 1.0f / 16);
  EXPECT_FLOAT_EQ(uv[1], 1.0f / 32);
  EXPECT_FLOAT_EQ(uv[2], 4.0f / 16);
  EXPECT_FLOAT_EQ(uv[3], 8.0f / 32);
}

} // namespace

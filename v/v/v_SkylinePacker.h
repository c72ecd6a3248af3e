#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace v {

// Places rectangles in a width x height area by the skyline bottom-left rule:
// each rectangle goes where the skyline it rests on ends lowest, the narrower
// resting node breaking ties, the leftmost breaking the rest. The outermost
// row and column on every edge are never handed out.
//
// Regions are only added; Reset forgets them all and restarts the indexes at
// 0. A rectangle that fits nowhere gives -1 and changes nothing.
class SkylinePacker {
public:
  struct Region {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Region &) const = default;
  };

  // In the columns x .. x + width - 1 the rows above y are taken and row y is
  // the first free one. The nodes cover the columns 1 .. width - 2 in order,
  // without gap or overlap, and no two neighbours share a y.
  struct Node {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    bool operator==(const Node &) const = default;
  };

  SkylinePacker(std::int32_t width, std::int32_t height);

  // No regions, used area 0, one node {1, 1, width - 2}.
  void Reset();

  // The new region's index, or -1 when the rectangle fits nowhere.
  std::int32_t Insert(std::int32_t width, std::int32_t height);

  // The row on which a rectangle placed at node i's x would rest, or -1 when
  // it would cross the right or bottom border there.
  std::int32_t Fit(std::size_t nodeIndex, std::int32_t width, std::int32_t height) const;

  // Joins neighbouring nodes of equal y.
  void Merge();

  // The region of an index that Insert returned since the last Reset.
  const Region &GetRegion(std::size_t index) const { return regions_[index]; }
  // {x / width, y / height, region width / width, region height / height}.
  std::array<float, 4> GetRegionUV(std::size_t index) const;

  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  // Sum of the inserted rectangles' areas since the last Reset.
  std::int64_t GetUsedArea() const { return usedArea_; }
  std::size_t GetRegionCount() const { return regions_.size(); }
  const std::vector<Node> &GetSkyline() const { return skyline_; }

private:
  std::int32_t width_;
  std::int32_t height_;
  std::int64_t usedArea_ = 0;
  std::vector<Region> regions_;
  std::vector<Node> skyline_;
};

} // namespace v

/*
 * Packs rectangles into a fixed area by keeping the outline of what is placed as a list of nodes
 * ordered by x. Insert asks Fit for the resting row at each node, takes the best, records the
 * region, raises the outline there, trims the nodes now covered and lets Merge join level
 * neighbours. A region's index is its position in the region list.
 */
#include "v/v_SkylinePacker.h"

#include <algorithm>
#include <limits>

namespace v {

SkylinePacker::SkylinePacker(std::int32_t width, std::int32_t height)
    : width_(width), height_(height) {
  Reset();
}

void SkylinePacker::Reset() {
  regions_.clear();
  skyline_.clear();
  usedArea_ = 0;
  skyline_.push_back({1, 1, width_ - 2});
}

std::int32_t SkylinePacker::Fit(std::size_t nodeIndex, std::int32_t width,
                                std::int32_t height) const {
  if (nodeIndex >= skyline_.size())
    return -1;
  const Node &node = skyline_[nodeIndex];
  // 64-bit sums: a caller's huge size must not wrap into a fit.
  if (static_cast<std::int64_t>(node.x) + width > width_ - 1)
    return -1;
  std::int32_t y = node.y;
  std::int64_t remaining = width;
  for (std::size_t i = nodeIndex; remaining > 0; ++i) {
    if (i >= skyline_.size())
      return -1;
    // The furthest node under the rectangle decides its row. With nodes of y 1, width 10 and y 5,
    // width 20, a width of 15 from the first rests at 5.
    y = std::max(y, skyline_[i].y);
    // Equality is allowed: the last row used is then height_ - 2, which leaves the border row
    // free.
    if (static_cast<std::int64_t>(y) + height > height_ - 1)
      return -1;
    remaining -= skyline_[i].width;
  }
  return y;
}

std::int32_t SkylinePacker::Insert(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0)
    return -1;
  std::int64_t bestLevel = std::numeric_limits<std::int32_t>::max();
  std::int32_t bestNodeWidth = std::numeric_limits<std::int32_t>::max();
  std::int64_t bestIndex = -1;
  Region region;
  for (std::size_t i = 0; i < skyline_.size(); ++i) {
    const std::int32_t y = Fit(i, width, height);
    if (y < 0)
      continue;
    const std::int64_t level = static_cast<std::int64_t>(y) + height;
    const Node &node = skyline_[i];
    if (level < bestLevel || (level == bestLevel && node.width < bestNodeWidth)) {
      bestIndex = static_cast<std::int64_t>(i);
      bestLevel = level;
      bestNodeWidth = node.width;
      region = {node.x, y, width, height};
    }
  }
  if (bestIndex < 0)
    return -1;

  regions_.push_back(region);
  const auto at = static_cast<std::size_t>(bestIndex);
  // Goes in before the node it rests on, which moves to at + 1 and is the first one trimmed.
  skyline_.insert(skyline_.begin() + static_cast<std::ptrdiff_t>(at),
                  Node{region.x, region.y + height, width});

  // The new node covers the start of the nodes after it: shorten them, and
  // drop those it covers whole.
  const std::int32_t right = region.x + width;
  for (std::size_t i = at + 1; i < skyline_.size();) {
    Node &next = skyline_[i];
    if (next.x >= right)
      break;
    // With right = 11, a node at x 1 of width 4 drops to -6 and is erased; the next, at x 5 of
    // width 20, shrinks by 6 and keeps 14 columns from x 11.
    const std::int32_t shrink = right - next.x;
    next.x += shrink;
    next.width -= shrink;
    if (next.width > 0)
      break;
    skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  Merge();
  usedArea_ += static_cast<std::int64_t>(width) * height;
  return static_cast<std::int32_t>(regions_.size() - 1);
}

void SkylinePacker::Merge() {
  for (std::size_t i = 0; i + 1 < skyline_.size();) {
    // The index stays put after a join, so a run of three equal nodes collapses in one pass.
    if (skyline_[i].y == skyline_[i + 1].y) {
      skyline_[i].width += skyline_[i + 1].width;
      skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      ++i;
    }
  }
}

// The index is not checked here and must be below GetRegionCount.
std::array<float, 4> SkylinePacker::GetRegionUV(std::size_t index) const {
  const Region &r = regions_[index];
  const float iw = 1.0f / static_cast<float>(width_);
  const float ih = 1.0f / static_cast<float>(height_);
  return {static_cast<float>(r.x) * iw, static_cast<float>(r.y) * ih,
          static_cast<float>(r.width) * iw, static_cast<float>(r.height) * ih};
}

} // namespace v

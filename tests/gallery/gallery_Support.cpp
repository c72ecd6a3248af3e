/*
 * Turns drawn frames into facts a test can assert, and holds the fixture that draws them. Ink
 * reduces an area of a snapshot to a grid of set and unset pixels by their distance from a
 * background colour, and its queries measure shape on that grid. LegibleText and EndsInEllipsis
 * combine those queries into verdicts with a readable failure message, while LumaRange and Luma
 * judge contrast straight from the snapshot. GalleryTest builds the device, context, resources and
 * GUI in that order for each test, and Frame renders that GUI into a snapshot.
 */
#include "gallery_Support.h"

#include "v/v_BuiltInResources.h"
#include "v/v_Graphics2D.h"
#include "v/v_Resource.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "qvtest_Env.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace gallery {

// The area's size is cut to whole pixels and a negative size becomes 0, giving an empty grid. Each
// cell is sampled at its pixel's centre, and all later coordinates count from the area's corner.
Ink::Ink(const qvtest::ViewSnapshot &shot, const glm::vec4 &area, const glm::vec4 &background)
    : width_(std::max(0, static_cast<int>(area.z))), height_(std::max(0, static_cast<int>(area.w))),
      ink_(static_cast<std::size_t>(width_) * height_, false) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const glm::vec4 c =
          shot.At(area.x + static_cast<float>(x) + 0.5f, area.y + static_cast<float>(y) + 0.5f);
      // The largest difference in one channel decides, so coloured ink of the background's
      // brightness still counts. On black, a grey of 0.3 is ink and one of 0.2, such as a faint
      // antialiased edge, is not.
      const float d = std::max({std::fabs(c.r - background.r), std::fabs(c.g - background.g),
                                std::fabs(c.b - background.b)});
      ink_[static_cast<std::size_t>(y) * width_ + x] = d > 0.25f;
    }
}

int Ink::Count() const {
  return static_cast<int>(std::count(ink_.begin(), ink_.end(), true));
}

glm::ivec4 Ink::Bounds() const {
  // Starts inside out, so a grid without ink returns x > z; Holes and MassOffset test for that.
  // Otherwise both corners are inclusive.
  glm::ivec4 b{width_, height_, -1, -1};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (At(x, y))
        b = {std::min(b.x, x), std::min(b.y, y), std::max(b.z, x), std::max(b.w, y)};
  return b;
}

// Counts background regions that ink closes off within the bounds: an "o" gives 1, a "B" gives 2,
// a "c" none. Regions join only across pixel sides, so strokes that meet diagonally still close a
// hole.
int Ink::Holes() const {
  const glm::ivec4 b = Bounds();
  if (b.x > b.z)
    return 0;
  const int w = b.z - b.x + 1;
  const int h = b.w - b.y + 1;
  // 0 unvisited background, 1 ink, 2 visited.
  std::vector<int> mark(static_cast<std::size_t>(w) * h, 0);
  const auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      mark[index(x, y)] = At(b.x + x, b.y + y) ? 1 : 0;
  // Fills the background region from a pixel; whether it touched the edge.
  const auto fill = [&](int sx, int sy) {
    bool edge = false;
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    // Marked when pushed, not when popped, so no pixel enters the stack twice.
    mark[index(sx, sy)] = 2;
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      // Touching the edge is noted but the fill goes on; stopping early would leave parts of the
      // outside unvisited, to be counted later as holes.
      edge = edge || x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto &[nx, ny] : next)
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && mark[index(nx, ny)] == 0) {
          mark[index(nx, ny)] = 2;
          stack.emplace_back(nx, ny);
        }
    }
    return edge;
  };
  int holes = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mark[index(x, y)] == 0 && !fill(x, y))
        ++holes;
  return holes;
}

// Counts groups of neighbouring columns that hold ink, parted by blank columns. Letters that touch
// or overhang one another count as one group, so this is a lower bound on glyphs.
int Ink::ColumnRuns() const {
  int runs = 0;
  bool previous = false;
  for (int x = 0; x < width_; ++x) {
    bool column = false;
    for (int y = 0; y < height_ && !column; ++y)
      column = At(x, y);
    runs += column && !previous;
    previous = column;
  }
  return runs;
}

// Mean ink position relative to the middle of the bounds, as a fraction of their size, so it does
// not depend on scale. Ink at columns 0, 2 and 3 of one row has mean 1.67 against a middle of 1.5,
// giving x = 0.17 / 4 = 0.04. Positive means right or down; no ink gives zero.
glm::vec2 Ink::MassOffset() const {
  const glm::ivec4 b = Bounds();
  if (b.x > b.z)
    return {0.0f, 0.0f};
  glm::vec2 sum{0.0f, 0.0f};
  int count = 0;
  for (int y = b.y; y <= b.w; ++y)
    for (int x = b.x; x <= b.z; ++x)
      if (At(x, y)) {
        sum += glm::vec2(static_cast<float>(x), static_cast<float>(y));
        ++count;
      }
  const glm::vec2 centre{0.5f * static_cast<float>(b.x + b.z), 0.5f * static_cast<float>(b.y + b.w)};
  const glm::vec2 size{static_cast<float>(b.z - b.x + 1), static_cast<float>(b.w - b.y + 1)};
  return (sum / static_cast<float>(count) - centre) / size;
}

// First and last ink column of the row, both inclusive and blind to gaps between; {-1, -1} for a
// blank row or one outside the grid.
glm::ivec2 Ink::RowExtent(int row) const {
  glm::ivec2 extent{-1, -1};
  if (row < 0 || row >= height_)
    return extent;
  for (int x = 0; x < width_; ++x)
    if (At(x, row)) {
      if (extent.x < 0)
        extent.x = x;
      extent.y = x;
    }
  return extent;
}

// First and last row with ink in columns x0 to x1, inclusive. The columns are clamped to the grid,
// and {-1, -1} means none of them has ink.
glm::ivec2 Ink::ColumnsExtent(int x0, int x1) const {
  glm::ivec2 extent{-1, -1};
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_ - 1);
  for (int y = 0; y < height_; ++y)
    for (int x = x0; x <= x1; ++x)
      if (At(x, y)) {
        if (extent.x < 0)
          extent.x = y;
        extent.y = y;
        break;
      }
  return extent;
}

// Lengths of the row's first and last unbroken runs: 1101110 gives {2, 3}. A single run is
// reported at both ends, a blank row as {0, 0}.
glm::ivec2 Ink::RowEndRuns(int row) const {
  glm::ivec2 ends{0, 0};
  if (row < 0 || row >= height_)
    return ends;
  std::vector<int> runs;
  for (int x = 0; x < width_; ++x) {
    if (!At(x, row))
      continue;
    if (x == 0 || !At(x - 1, row))
      runs.push_back(0);
    ++runs.back();
  }
  if (!runs.empty())
    ends = {runs.front(), runs.back()};
  return ends;
}

::testing::AssertionResult LegibleText(const qvtest::ViewSnapshot &shot, const glm::vec4 &area,
                                       const glm::vec4 &background, int holes, int runs) {
  const Ink ink(shot, area, background);
  if (ink.Count() == 0)
    return ::testing::AssertionFailure() << "no ink in the area";
  // Both figures are minimums, so extra holes or groups pass.
  if (ink.Holes() < holes || ink.ColumnRuns() < runs)
    return ::testing::AssertionFailure()
           << ink.Holes() << " holes and " << ink.ColumnRuns() << " column runs; text with "
           << holes << " closed counters and " << runs << " glyph groups was expected (glyphs "
           << "drawn as boxes have no holes)";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EndsInEllipsis(const qvtest::ViewSnapshot &shot,
                                          const v::GUILabel &label, const glm::vec4 &background) {
  const glm::vec4 frame = RootRect(label);
  const glm::vec4 rect{frame.x + label.padding.left, frame.y + label.padding.top,
                       frame.z - label.padding.left - label.padding.right,
                       frame.w - label.padding.top - label.padding.bottom};
  const Ink ink(shot, rect, background);
  const int columns = static_cast<int>(rect.z);
  // Walks left from the edge past blank columns to the last ink.
  int right = columns - 1;
  while (right >= 0 && ink.ColumnsExtent(right, right).x < 0)
    --right;
  if (right < 0)
    return ::testing::AssertionFailure() << "no ink in the text rectangle";
  // Ink in the very last column is taken for text cut off by the edge.
  if (right >= columns - 1)
    return ::testing::AssertionFailure() << "the ink reaches the right edge at column " << right;
  // Widens to the whole last group of columns, which for an ellipsis is its final dot.
  int left = right;
  while (left > 0 && ink.ColumnsExtent(left - 1, left - 1).x >= 0)
    --left;
  const glm::ivec2 last = ink.ColumnsExtent(left, right);
  const glm::ivec2 all = ink.ColumnsExtent(0, columns - 1);
  const float size = static_cast<float>(label.textSize);
  const int width = right - left + 1;
  const int height = last.y - last.x + 1;
  // A dot is small and low. At text size 16 it may be at most 4 by 4 pixels and must start at
  // least 6.4 rows below the highest ink, so an "l" fails by its height.
  if (width > 0.25f * size || height > 0.25f * size || last.x - all.x < 0.4f * size)
    return ::testing::AssertionFailure()
           << "the last ink is " << width << " by " << height << " pixels, " << last.x - all.x
           << " rows below the letters' top: a cut letter, not a dot (text size " << label.textSize
           << ")";
  return ::testing::AssertionSuccess();
}

// Source-over blending with straight alpha, for expected colours: yellow at alpha 0.33 over black
// gives (0.33, 0.33, 0). The result is set opaque, so the colour beneath is taken as opaque too.
glm::vec4 Over(const glm::vec4 &under, const glm::vec4 &over) {
  glm::vec4 out = under * (1.0f - over.a) + over * over.a;
  out.a = 1.0f;
  return out;
}

float Luma(const glm::vec4 &color) {
  return 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
}

glm::vec4 RootRect(const v::GUIView &view) {
  const glm::vec2 origin = view.ConvertPointToRoot({view.frame.x, view.frame.y});
  return {origin.x, origin.y, view.frame.z, view.frame.w};
}

// Samples one unit inside each edge: a rectangle at y 20, 24 high, is read from 21 to 42. One too
// small to sample returns {1, 0}, whose negative spread fails a contrast check.
std::pair<float, float> LumaRange(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect) {
  float low = 1.0f;
  float high = 0.0f;
  for (float y = rect.y + 1; y < rect.y + rect.w - 1; y += 1.0f)
    for (float x = rect.x + 1; x < rect.x + rect.z - 1; x += 1.0f) {
      const float l = Luma(shot.At(x, y));
      low = std::min(low, l);
      high = std::max(high, l);
    }
  return {low, high};
}

// Each step needs the one before it, and a failed assertion returns at once with the later members
// unset. Derived fixtures therefore check for failure or a skip before building on this.
void GalleryTest::SetUp() {
  QVTEST_REQUIRE_DISPLAY();
  ASSERT_TRUE(qvtest::InitWindowLibrary());
  ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
  device_ = v::RenderDevice::CreateDefaultRenderDevice("GL3");
  ASSERT_NE(device_, nullptr);
  context_.reset(device_->CreateRenderContext({}));
  ASSERT_NE(context_, nullptr);
  ASSERT_TRUE(context_->BeginGPUFrame());
  v::LoadBuiltInResources();
  display_ = std::make_unique<qvtest::FakeDisplay>(kWidth, kHeight);
  display_->SetCurrent();
  gui_ = display_->GetGUI();
  gui_->backgroundColor = kBlack;
}

// Undoes SetUp backwards: the display and the resources go while the context still exists, the
// device after its context. It also runs after a SetUp that stopped halfway, hence the test of
// device_.
void GalleryTest::TearDown() {
  // The GUI lets go of the hovered view when it goes.
  display_.reset();
  v::Resources::GetInstance().ReleaseAll();
  context_.reset();
  if (device_)
    v::RenderDevice::DestroyDefaultRenderDevice();
  glfwTerminate();
}

qvtest::ViewSnapshot GalleryTest::Frame(const std::string &name) {
  return qvtest::SnapshotGUI(*gui_, kWidth, kHeight, *context_, "gallery_" + name);
}

} // namespace gallery

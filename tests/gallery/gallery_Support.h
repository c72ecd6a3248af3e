#pragma once

// The gallery: the toolkit's widgets laid out in a GUI root, drawn for real
// on OpenGL 3 (llvmpipe under the virtual X server) and probed pixel by
// pixel. Each frame is also written as a PNG artifact
// (test-artifacts/gallery_<name>.png) for a person to look at.
//
// A gallery test derives its fixture from GalleryTest, places its views
// with Place, drives input through Display() where it needs a state (a
// press, a hover, an open popup, a modal view) and calls Frame.

#include "v/v_GUI.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIView.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"

#include "qvtest_FakeDisplay.h"
#include "qvtest_ViewSnapshot.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace gallery {

// Opaque colours that probes look for.
inline constexpr glm::vec4 kRed{1, 0, 0, 1};
inline constexpr glm::vec4 kGreen{0, 1, 0, 1};
inline constexpr glm::vec4 kBlue{0, 0, 1, 1};
inline constexpr glm::vec4 kWhite{1, 1, 1, 1};
inline constexpr glm::vec4 kBlack{0, 0, 0, 1};

// A colour drawn over an opaque one with the renderer's blending.
glm::vec4 Over(const glm::vec4 &under, const glm::vec4 &over);

// --- legibility: probes that a glyph drawn as a solid box cannot pass ---
//
// Ink is a pixel that differs from the background colour by more than a
// quarter in some channel. A rectangle is in root (GUI) coordinates.
class Ink {
public:
  Ink(const qvtest::ViewSnapshot &shot, const glm::vec4 &area, const glm::vec4 &background);

  int Count() const;
  // Background pixels inside the ink's bounding box that no path of
  // background pixels (four neighbours) joins to that box's edge, counted
  // as separate holes: the counters of "O", "8", "e", "a". Boxes have none.
  int Holes() const;
  // Runs of columns holding ink, separated by columns without: one per
  // glyph or per touching group of glyphs; a smear of colour gives one.
  int ColumnRuns() const;
  // The centre of the ink's mass minus the centre of its bounding box, in
  // fractions of the box's width and height (x right, y down): a triangle
  // pointing right has its mass towards the left.
  glm::vec2 MassOffset() const;
  // Leftmost and rightmost ink column of one row of the area (from 0 at its
  // top), as offsets from the area's left edge; {-1, -1} without ink there.
  glm::ivec2 RowExtent(int row) const;
  // The topmost and bottommost row holding ink in columns x0 to x1
  // (inclusive); {-1, -1} without ink there.
  glm::ivec2 ColumnsExtent(int x0, int x1) const;
  // The width of the first and of the last ink run of a row.
  glm::ivec2 RowEndRuns(int row) const;

private:
  bool At(int x, int y) const { return ink_[static_cast<std::size_t>(y) * width_ + x]; }
  glm::ivec4 Bounds() const; // x0, y0, x1, y1 inclusive; x0 > x1 without ink

  int width_;
  int height_;
  std::vector<bool> ink_;
};

// Text in the area reads as text: ink, at least `holes` holes and at least
// `runs` separate column runs (pass the counts the area's text has, e.g. 2
// holes for "Open" in a font whose "O" and "p" are closed).
::testing::AssertionResult LegibleText(const qvtest::ViewSnapshot &shot, const glm::vec4 &area,
                                       const glm::vec4 &background, int holes, int runs);

// The label's text, too wide for its text rectangle, ends in "…" inside it
// rather than in a letter cut at an edge: the rightmost group of ink
// columns is a dot (small both ways, low on the line, where the stem or bowl
// of a cut letter is tall) and it keeps clear of the rectangle's right edge.
// `background` is the colour behind the text.
::testing::AssertionResult EndsInEllipsis(const qvtest::ViewSnapshot &shot,
                                          const v::GUILabel &label, const glm::vec4 &background);

// Brightness as the eye weighs the channels.
float Luma(const glm::vec4 &color);
// A laid-out view's rectangle in GUI coordinates.
glm::vec4 RootRect(const v::GUIView &view);
// The darkest and brightest luma inside a rectangle, its one-pixel border
// left out: text shows as a wide spread over its background.
std::pair<float, float> LumaRange(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect);
inline float LumaSpread(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect) {
  const auto [low, high] = LumaRange(shot, rect);
  return high - low;
}

class GalleryTest : public ::testing::Test {
protected:
  // The window's size in GUI units.
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 320;

  // A GL 3 context on a hidden window, the built-in resources (shaders and
  // the default fonts), a fake display of kWidth x kHeight and its GUI with
  // an opaque black background.
  void SetUp() override;
  void TearDown() override;

  v::GUI &GUI() { return *gui_; }
  qvtest::FakeDisplay &Display() { return *display_; }
  v::RenderContext &Context() { return *context_; }

  // Adds the view to the GUI root at `frame`; the root holds it from then
  // on (the creation reference is released).
  template <class View> View *Place(View *view, const glm::vec4 &frame) {
    view->SetFrame(frame);
    gui_->AddView(view);
    view->Release();
    return view;
  }

  // Draws one frame of the GUI (tree, modal view, popups) and reads it back.
  qvtest::ViewSnapshot Frame(const std::string &name);

private:
  v::RenderDevice *device_ = nullptr;
  std::unique_ptr<v::RenderContext> context_;
  std::unique_ptr<qvtest::FakeDisplay> display_;
  v::GUI *gui_ = nullptr;
};

} // namespace gallery

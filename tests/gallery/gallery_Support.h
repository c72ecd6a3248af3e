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
#include "v/v_GUIView.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"

#include "qvtest_FakeDisplay.h"
#include "qvtest_ViewSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>

namespace gallery {

// Opaque colours that probes look for.
inline constexpr glm::vec4 kRed{1, 0, 0, 1};
inline constexpr glm::vec4 kGreen{0, 1, 0, 1};
inline constexpr glm::vec4 kBlue{0, 0, 1, 1};
inline constexpr glm::vec4 kWhite{1, 1, 1, 1};
inline constexpr glm::vec4 kBlack{0, 0, 0, 1};

// A colour drawn over an opaque one with the renderer's blending.
glm::vec4 Over(const glm::vec4 &under, const glm::vec4 &over);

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

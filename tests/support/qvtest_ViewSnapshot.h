#pragma once

// A view drawn for real and probed pixel by pixel: GUIView::RenderToTexture
// into a fresh RGBA8 texture that starts transparent black, read back through
// the render context, with GUI coordinates (x right, y down from the view's
// top-left) mapped to read-back rows. Probes compare within a tolerance in
// every channel; there are no whole-image goldens. Each snapshot is also
// written as a PNG to the artifact folder for a person to look at:
// $QV_TEST_ARTIFACT_DIR when set, else "test-artifacts/" below the working
// folder (under ctest, build/<type>/tests/test-artifacts/).

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace v {
class GUI;
class GUIView;
class Graphics2D;
class RenderContext;
} // namespace v

namespace qvtest {

class ViewSnapshot {
public:
  // One step of an 8-bit channel, and then some: drivers round either way.
  static constexpr float kTolerance = 2.0f / 255.0f;

  // Draws the view into a width x height texture on `context` (which must be
  // current) with `renderer`; with `resize` the view is drawn as a root of
  // the texture's size. Adds a test failure when nothing could be read back.
  ViewSnapshot(v::GUIView &view, int width, int height, v::RenderContext &context,
               v::Graphics2D &renderer, const std::string &name, bool resize = true);

  bool IsValid() const { return !pixels_.empty(); }
  // The colour under a GUI point, channels 0..1; (-1, -1, -1, -1) outside
  // the image or without a read-back.
  glm::vec4 At(float x, float y) const;
  // Success when the colour under the point is within `tolerance` of
  // `expected` in each of the four channels.
  ::testing::AssertionResult Probe(float x, float y, const glm::vec4 &expected,
                                   float tolerance = kTolerance) const;
  const std::string &GetArtifactPath() const { return artifactPath_; }

private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_; // RGBA, rows from the top of the view
  std::string artifactPath_;
};

// One whole frame of a GUI root (its tree, modal view and popups) drawn and
// read back, `width` x `height` GUI units.
ViewSnapshot SnapshotGUI(v::GUI &gui, int width, int height, v::RenderContext &context,
                         const std::string &name);

} // namespace qvtest

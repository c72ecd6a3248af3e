#pragma once

// Shared by the widget tests: views held by a test, pointer batches, and the
// rectangles a widget drew on the fake-device renderer read back from its
// vertex buffer.

#include "v/v_Display.h"
#include "v/v_GUIView.h"
#include "v/v_Graphics2D.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace widgettest {

struct ViewDeleter {
  void operator()(v::GUIView *view) const {
    if (view)
      view->Release();
  }
};
// Holds the creation reference of a view built by the test.
template <class T> using Held = std::unique_ptr<T, ViewDeleter>;

inline v::Pointer MakePointer(int phase, float x, float y, int id = 0) {
  v::Pointer p;
  p.id = id;
  p.phase = phase;
  p.x = x;
  p.y = y;
  return p;
}

enum Phase : int { kHover = 0, kBegan = 1, kMoved = 2, kEnded = 3, kCancelled = 4 };

// One axis-aligned solid quad as FillRect / FillRectGradient wrote it:
// the rectangle from its first and last vertex, the colour of each corner.
struct Quad {
  glm::vec4 rect;
  glm::vec4 topLeft;
  glm::vec4 bottomLeft;
};

inline glm::vec4 Unpack(const std::uint8_t c[4]) {
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

// Every four vertices written since the last flush as one quad; only
// meaningful when everything drawn was a plain or gradient rectangle.
inline std::vector<Quad> Quads(const v::Graphics2D &g) {
  std::vector<Quad> out;
  const v::Graphics2D::Vertex *vs = g.GetVertices();
  for (int k = 0; k + 3 < g.GetVertexCount(); k += 4) {
    const auto &a = vs[k];
    const auto &d = vs[k + 3];
    out.push_back({{a.x, a.y, d.x - a.x, d.y - a.y}, Unpack(a.color), Unpack(vs[k + 2].color)});
  }
  return out;
}

inline ::testing::AssertionResult Near(const glm::vec4 &actual, const glm::vec4 &expected,
                                       float tolerance = 1e-3f) {
  for (int i = 0; i < 4; ++i) {
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure()
             << "{" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
             << "} is not {" << expected.x << ", " << expected.y << ", " << expected.z << ", "
             << expected.w << "}";
  }
  return ::testing::AssertionSuccess();
}

// A colour as it survives the renderer's 8-bit packing.
inline glm::vec4 Packed(const glm::vec4 &c) {
  std::uint8_t k[4];
  v::Graphics2D::PackColor(c, k);
  return Unpack(k);
}

} // namespace widgettest

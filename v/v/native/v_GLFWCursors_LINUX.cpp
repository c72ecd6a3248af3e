#include "v/native/v_GLFWCursors_LINUX.h"

#include <cstdlib>

namespace v {

namespace {

constexpr int kSize = 17; // odd, so the hot spot is a pixel centre
constexpr int kLast = kSize - 1;
constexpr int kHeadLegs = 7; // arrow heads are right triangles in the corners

// Whether pixel (x, y) is part of the top-left to bottom-right double arrow.
bool InArrow(int x, int y) {
  if (x < 1 || y < 1 || x > kLast - 1 || y > kLast - 1)
    return false;
  const bool head = x + y <= kHeadLegs + 1 || (kLast - x) + (kLast - y) <= kHeadLegs + 1;
  const bool shaft = std::abs(x - y) <= 1;
  return head || shaft;
}

} // namespace

GLFWCursors::Image GLFWCursors::MakeImage(int shape) {
  Image image;
  if (shape != RESIZE_NWSE_CURSOR && shape != RESIZE_NESW_CURSOR)
    return image;
  const bool mirror = shape == RESIZE_NESW_CURSOR;
  image.width = kSize;
  image.height = kSize;
  image.hotX = kSize / 2;
  image.hotY = kSize / 2;
  image.pixels.assign(static_cast<std::size_t>(kSize * kSize * 4), 0);
  auto arrow = [&](int x, int y) { return InArrow(mirror ? kLast - x : x, y); };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      std::uint8_t *px = &image.pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
      if (arrow(x, y)) {
        px[3] = 255; // black
        continue;
      }
      // A white outline where any of the eight neighbours is black keeps the
      // arrow visible on dark and light backgrounds alike.
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx)
          edge = arrow(x + dx, y + dy);
      if (edge)
        px[0] = px[1] = px[2] = px[3] = 255;
    }
  }
  return image;
}

GLFWcursor *GLFWCursors::CreateStandardCursor(int shape) {
  Image image = MakeImage(shape);
  if (image.pixels.empty())
    return glfwCreateStandardCursor(shape);
  const GLFWimage glfwImage{image.width, image.height, image.pixels.data()};
  return glfwCreateCursor(&glfwImage, image.hotX, image.hotY);
}

} // namespace v

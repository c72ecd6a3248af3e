#pragma once

#include <GLFW/glfw3.h>

#include <cstdint>
#include <vector>

namespace v {

// Standard cursor shapes of the window library by its shape numbers,
// including the two diagonal resize shapes that the installed library cannot
// make: those are drawn here as small images of our own.
class GLFWCursors {
public:
  // Shape numbers of the diagonal resize cursors in the window library's
  // numbering (0x36007 and 0x36008 follow its vertical resize cursor).
  static constexpr int RESIZE_NWSE_CURSOR = 0x00036007; // top-left to bottom-right
  static constexpr int RESIZE_NESW_CURSOR = 0x00036008; // top-right to bottom-left

  // A new cursor of the shape; the caller owns it (glfwDestroyCursor, or the
  // library frees it when it terminates). Shapes the library knows go to
  // glfwCreateStandardCursor, which also reports unknown shapes as errors and
  // answers none for them.
  static GLFWcursor *CreateStandardCursor(int shape);

  // The image of a diagonal resize cursor: a black double arrow with a white
  // outline on transparency, hot spot at its centre. Empty for other shapes.
  struct Image {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint8_t> pixels; // RGBA, rows top to bottom
  };
  static Image MakeImage(int shape);
};

} // namespace v

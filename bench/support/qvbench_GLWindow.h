#pragma once

#include <GLFW/glfw3.h>

namespace qvbench {

// A hidden window with an OpenGL 3.3 core context of its own, for the
// reference programs that draw with the window library and OpenGL alone;
// null when none can be made (no X server).
inline GLFWwindow *CreateHiddenCoreWindow(int width, int height, const char *title) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  return glfwCreateWindow(width, height, title, nullptr, nullptr);
}

} // namespace qvbench

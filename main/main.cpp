// Process entry. For now it opens the main window and clears it each frame
// until the window is closed.
#include "qv_Version.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", QV_PRODUCT_NAME, QV_VERSION_STRING);
      return 0;
    }
  }
  if (glfwInit() != GLFW_TRUE) {
    std::fprintf(stderr, "ERROR: glfwInit() failed!\n");
    return 1;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  GLFWwindow *window = glfwCreateWindow(1280, 720, QV_PRODUCT_NAME, nullptr, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "Failed to initialize renderer!\n");
    glfwTerminate();
    return 1;
  }
  glfwSetWindowPos(window, 100, 50);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned);
  auto clearColor = reinterpret_cast<ClearColor>(glfwGetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<Clear>(glfwGetProcAddress("glClear"));
  while (!glfwWindowShouldClose(window)) {
    clearColor(0.1f, 0.1f, 0.1f, 1.0f);
    clear(0x4000 /*GL_COLOR_BUFFER_BIT*/);
    glfwSwapBuffers(window);
    glfwPollEvents();
  }
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

// The reference of the start-up benchmark: the least a program that shows
// an OpenGL picture does. It opens a 1280 × 720 window with an OpenGL 3.3
// core context, clears it to a colour, presents that frame and then only
// waits for events until it is closed or terminated, drawing the frame again
// when the X server asks (a frame presented before the window was mapped is
// not kept by a server without backing store, and the window would stay
// black).

#include <GLFW/glfw3.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t gQuit = 0;

void OnQuit(int) {
  gQuit = 1;
}

using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned int);
ClearColor gClearColor = nullptr;
Clear gClear = nullptr;

void DrawFrame(GLFWwindow *window) {
  gClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  gClear(0x00004000); // GL_COLOR_BUFFER_BIT
  glfwSwapBuffers(window);
}

} // namespace

int main() {
  std::signal(SIGTERM, &OnQuit);
  std::signal(SIGINT, &OnQuit);
  if (glfwInit() != GLFW_TRUE)
    return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  GLFWwindow *window = glfwCreateWindow(1280, 720, "Quorvane reference", nullptr, nullptr);
  if (window == nullptr) {
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);
  gClearColor = reinterpret_cast<ClearColor>(glfwGetProcAddress("glClearColor"));
  gClear = reinterpret_cast<Clear>(glfwGetProcAddress("glClear"));
  glfwSetWindowRefreshCallback(window, &DrawFrame);
  DrawFrame(window);
  while (gQuit == 0 && glfwWindowShouldClose(window) == GLFW_FALSE)
    glfwWaitEventsTimeout(0.05);
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

// The reference of the start-up benchmark: the least a program that shows
// an OpenGL picture does. It opens a 1280 × 720 window with an OpenGL 3.3
// core context, clears it to a colour, presents that one frame and then only
// waits for events until it is closed or terminated.

#include <GLFW/glfw3.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t gQuit = 0;

void OnQuit(int) {
  gQuit = 1;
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
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned int);
  const auto clearColor = reinterpret_cast<ClearColor>(glfwGetProcAddress("glClearColor"));
  const auto clear = reinterpret_cast<Clear>(glfwGetProcAddress("glClear"));
  clearColor(0.2f, 0.4f, 0.6f, 1.0f);
  clear(0x00004000); // GL_COLOR_BUFFER_BIT
  glfwSwapBuffers(window);
  while (gQuit == 0 && glfwWindowShouldClose(window) == GLFW_FALSE)
    glfwWaitEventsTimeout(0.05);
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

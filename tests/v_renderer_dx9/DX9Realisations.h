#pragma once

// The two Direct3D 9 realisations the back-end's outcome tests run on, as
// the type parameter of typed tests: the recording fake, and the layer on
// OpenGL. Each installs itself for the life of the test and offers what a
// test needs beyond the subset: a device without a window, a device loss,
// the framebuffer size of a window, the misuse it noticed.

#include "DX9TestSupport.h"
#include "d3d9rec_Recorder.h"
#include "qvtest_D3D9GL.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>
#include <vector>

namespace dx9test {

struct RecordedD3D9 {
  static constexpr const char *kName = "d3d9rec";
  d3d9rec::Recorder recorder;

  void LoseDevice() { recorder.LoseDevice(); }
  // The recorder reports the size it was told, not the window's.
  void Resize(GLFWwindow *window, int width, int height) {
    recorder.SetFramebufferSize(window, width, height);
  }
  std::vector<std::string> Faults() const { return recorder.Faults(); }
};

struct LayerD3D9 {
  static constexpr const char *kName = "d3d9gl";
  qvtest::D3D9GLInstallation installation;

  void LoseDevice() { v::d3d9gl::InjectDeviceLoss(); }
  // The window's own size, once the X server has taken it.
  void Resize(GLFWwindow *window, int width, int height) {
    glfwSetWindowSize(window, width, height);
    for (int i = 0; i < 100; ++i) {
      glfwPollEvents();
      int w = 0;
      int h = 0;
      glfwGetFramebufferSize(window, &w, &h);
      if (w == width && h == height)
        return;
      glfwWaitEventsTimeout(0.01);
    }
  }
  std::vector<std::string> Faults() const { return {}; }
};

struct RealisationNames {
  template <class T> static std::string GetName(int) { return T::kName; }
};

} // namespace dx9test

#pragma once

// Shared by the tests that compile built-in shader sets with the real
// driver: the context a GL back-end would run on and the shading version
// its device would report.

#include "qvtest_GLShaderApi.h"

#include <GLFW/glfw3.h>

#include <optional>

namespace builtintest {

struct Backend {
  const char *device;
  int api;
  int major, minor;
  int profile;
  // The device's "shadingversion": none, the driver's, or a fixed one.
  enum { kNone, kDriver, kFixed } versionFrom;
  int version;
};

// A hidden size x size window with the back-end's kind of context, made
// current; null when the driver offers none.
inline GLFWwindow *OpenContext(const Backend &b, int size) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CLIENT_API, b.api);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, b.major);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, b.minor);
  if (b.profile != 0)
    glfwWindowHint(GLFW_OPENGL_PROFILE, b.profile);
  GLFWwindow *window = glfwCreateWindow(size, size, "", nullptr, nullptr);
  if (window != nullptr)
    glfwMakeContextCurrent(window);
  return window;
}

// The "shadingversion" the back-end's device would report on this context.
inline std::optional<int> DeviceShadingVersion(const Backend &b, qvtest::GLShaderApi &api) {
  if (b.versionFrom == Backend::kDriver)
    return qvtest::ShadingVersion(api);
  if (b.versionFrom == Backend::kFixed)
    return b.version;
  return std::nullopt;
}

} // namespace builtintest

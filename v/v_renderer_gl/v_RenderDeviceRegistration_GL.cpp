#include "v/v_Log.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <string>

namespace v::VGL_NAMESPACE {

bool CheckAndRegisterRenderDevice(bool noProbe) {
  Poco::Logger &logger = GetFrameworkLogger();
  const std::string prefix =
      std::string("v.") + kBackend.space + ".CheckAndRegisterRenderDevice...";
  poco_information(logger, prefix);

  if (noProbe) {
    poco_information(logger, prefix + " Not probing!");
  } else {
    // Only whether a context opens at all; the device checks the rest.
    ResetContextHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, kBackend.clientApi);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, kBackend.probeVersion.major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, kBackend.probeVersion.minor);
    if (kBackend.profile >= 0)
      glfwWindowHint(GLFW_OPENGL_PROFILE, kBackend.profile);
    GLFWwindow *probe = glfwCreateWindow(2, 2, kBackend.probeTitle, nullptr, nullptr);
    if (probe == nullptr)
      return false;
    glfwDestroyWindow(probe);
  }

  // Entered again on every success, so that true always means "registered"
  // even when another factory took the name in between.
  RenderDeviceFactory &factory = detail::GetFactory();
  RenderDevice::RegisterFactory(factory.GetName(), &factory);
  poco_information(logger, prefix + " SUCCESS!");
  return true;
}

} // namespace v::VGL_NAMESPACE

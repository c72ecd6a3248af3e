#include "v/v_Log.h"
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <string>

namespace v::VGL_NAMESPACE {

namespace {

std::string LogPrefix() {
  return std::string("v.") + kBackend.space + ".CheckAndRegisterRenderDevice...";
}

// Whether a context of the back-end opens at all, in a hidden 2 × 2 window;
// the device checks the rest. When the device is made next (`creating`), the
// window is the one the device's own context would open, and it stays open
// for the device to take over. Logs the probe's start and, on success, its
// end.
bool Probe(bool creating) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_information(logger, LogPrefix());
  if (creating) {
    if (!PdrNativeRenderContext::OpenForDevice())
      return false;
    poco_information(logger, LogPrefix() + " SUCCESS!");
    return true;
  }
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
  poco_information(logger, LogPrefix() + " SUCCESS!");
  return true;
}

} // namespace

bool CheckAndRegisterRenderDevice(bool noProbe) {
  if (noProbe) {
    Poco::Logger &logger = GetFrameworkLogger();
    poco_information(logger, LogPrefix());
    poco_information(logger, LogPrefix() + " Not probing!");
    poco_information(logger, LogPrefix() + " SUCCESS!");
  } else if (!Probe(false)) {
    return false;
  }
  // Entered again on every success, so that true always means "registered"
  // even when another factory took the name in between.
  RenderDeviceFactory &factory = detail::GetFactory();
  RenderDevice::RegisterFactory(factory.GetName(), &factory);
  return true;
}

void RegisterRenderDeviceToProbe() {
  RenderDeviceFactory &factory = detail::GetFactory();
  RenderDevice::RegisterFactoryToProbe(factory.GetName(), &factory, &Probe);
}

} // namespace v::VGL_NAMESPACE

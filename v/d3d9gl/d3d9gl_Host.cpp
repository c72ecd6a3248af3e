/*
 * Keeps the one Host of an installation, from Create to Destroy. Open brings up the hidden window,
 * loads the GL functions and records the context's limits, in that order. Uncontained objects
 * enter the registry through Adopt and leave it through Forget, and the destructor deletes those
 * that remain while the context still exists.
 */
#include "d3d9gl/d3d9gl_Host.h"

#include "d3d9gl/d3d9gl_Device.h"
#include "d3d9gl/d3d9gl_Direct3D.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Object.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

#include <algorithm>

namespace v::d3d9gl {

namespace {

Host *gHost = nullptr;

} // namespace

Host &Host::Get() {
  poco_assert(gHost != nullptr);
  return *gHost;
}

bool Host::Exists() {
  return gHost != nullptr;
}

void Host::Create() {
  if (gHost == nullptr)
    gHost = new Host;
}

void Host::Destroy() {
  // The pointer is cleared only after the delete, because object destructors run inside it and
  // call Host::Get().Forget; clearing it first would trip the assertion in Get.
  delete gHost;
  gHost = nullptr;
}

Host::Host() : logger_(Log::GetLogger("v.d3d9gl")) {}

Host::~Host() {
  if (window_ != nullptr)
    MakeCurrent();
  // Devices let go of what they have bound, which frees what nothing
  // else held.
  // What was freed leaves the registry on the way.
  for (Object *object : std::vector<Object *>(objects_.begin(), objects_.end())) {
    // The loop walks a copy because dropping bindings can erase entries from objects_. A pointer
    // in the copy may thus be dead, so it is looked up by value before the cast reads the object.
    if (objects_.count(object) == 0)
      continue;
    if (auto *device = dynamic_cast<Device *>(object))
      device->DropBindings();
  }
  // Resources (they may still tell their device), then devices, then the
  // interface objects.
  const auto rank = [](Object *object) {
    if (dynamic_cast<Direct3D *>(object) != nullptr)
      return 2;
    return dynamic_cast<Device *>(object) != nullptr ? 1 : 0;
  };
  // One pass for each rank, 0 to 2. The registry lookup must stay ahead of rank, whose casts would
  // read an object already freed by an earlier delete.
  for (int pass = 0; pass < 3; ++pass) {
    for (Object *object : std::vector<Object *>(objects_.begin(), objects_.end())) {
      if (objects_.count(object) != 0 && rank(object) == pass)
        delete object;
    }
  }
  if (window_ != nullptr) {
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window_);
  }
}

// GLFW keeps hints until they are changed, so these also apply to windows created later.
void Host::SetWindowHints() {
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
}

bool Host::Open() {
  // openTried_ makes a first failure final: later calls return false without trying again.
  if (window_ != nullptr || openTried_)
    return window_ != nullptr;
  openTried_ = true;
  if (glfwInit() != GLFW_TRUE) {
    poco_error(logger_, "The window library does not start: no OpenGL for Direct3D 9");
    return false;
  }
  SetWindowHints();
  window_ = glfwCreateWindow(1, 1, "d3d9gl", nullptr, nullptr);
  if (window_ == nullptr) {
    poco_error(logger_, "No OpenGL 4.5 core context: Direct3D 9 is not available");
    return false;
  }
  // Loading needs a current context, so this comes before LoadFunctions.
  glfwMakeContextCurrent(window_);
  if (!gl::sys::LoadFunctions()) {
    poco_error(logger_, "OpenGL entry point not found: " + gl::sys::GetMissingFunction());
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window_);
    // Back to null, so that IsOpen stays false and the destructor does not destroy the window
    // twice.
    window_ = nullptr;
    return false;
  }
  const auto *renderer = reinterpret_cast<const char *>(gl::GetString(GL_RENDERER));
  renderer_ = renderer != nullptr ? renderer : "";
  // Zeroed before each query, so a query that writes nothing yields 0 and not the previous limit;
  // the first two limits are then raised to at least 1.
  GLint value = 0;
  gl::GetIntegerv(GL_MAX_DRAW_BUFFERS, &value);
  maxDrawBuffers_ = std::max(value, 1);
  value = 0;
  gl::GetIntegerv(GL_MAX_SAMPLES, &value);
  maxSamples_ = std::max(value, 1);
  value = 0;
  gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  maxTextureSize_ = value;
  s3tc_ = gl::sys::HasExtension(gl::Ext::EXT_texture_compression_s3tc);
  // Direct3D's conventions: the window origin at the top left, depth from 0
  // to 1 in clip space.
  gl::ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  poco_information(logger_,
                   Poco::format("Direct3D 9 on OpenGL %d.%d (%s)", gl::sys::GetMajorVersion(),
                                gl::sys::GetMinorVersion(), renderer_));
  return true;
}

void Host::MakeCurrent() const {
  if (window_ != nullptr && glfwGetCurrentContext() != window_)
    glfwMakeContextCurrent(window_);
}

void Host::Adopt(Object *object) {
  objects_.insert(object);
}

void Host::Forget(Object *object) {
  objects_.erase(object);
}

// Contained objects are not registered, so a texture counts once whatever its levels. Objects kept
// alive by bindings alone have no references and are left out.
int Host::CountHeldDefaultPool() const {
  int count = 0;
  for (const Object *object : objects_) {
    if (object->InDefaultPool() && object->Refs() > 0)
      ++count;
  }
  return count;
}

// True means the reset has to fail: after FailNextResets(2), two calls return true and the third
// returns false.
bool Host::TakeResetFailure() {
  if (failingResets_ <= 0)
    return false;
  --failingResets_;
  return true;
}

d3d9::HRESULT Refuse(const char *call, const std::string &reason, d3d9::HRESULT result) {
  // Without a host there is no logger and Get would assert; the result is returned either way.
  if (Host::Exists()) {
    poco_debug(Host::Get().Logger(), Poco::format("%s refused: %s", std::string(call), reason));
  }
  return result;
}

} // namespace v::d3d9gl

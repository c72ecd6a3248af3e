#pragma once

// The GL side of an installation of the layer: the hidden window whose GL
// 4.5 core context does all the drawing (every window a swap chain presents
// into shares its objects), what the context reports, the registry of live
// objects, and the injected device loss. One per installation; main thread
// only. Internal to the layer.

#include "v_renderer_dx9/d3d9_subset.h"

#include <Poco/Logger.h>

#include <set>
#include <string>
#include <vector>

struct GLFWwindow;

namespace v::d3d9gl {

class Device;
class Direct3D;
class Object;

class Host {
public:
  // The installation's host. Only valid while the layer is installed.
  static Host &Get();
  static bool Exists();
  // Made by the installation; the destructor frees every object still
  // registered (contained objects with their containers), the devices and
  // interface objects after the rest, the hidden window last.
  static void Create();
  static void Destroy();

  // Makes the hidden window and its context and loads the GL table, once.
  // False (logged) when the window library has no GL 4.5 core context or
  // the table does not load; later calls answer the same.
  bool Open();
  bool IsOpen() const { return window_ != nullptr; }
  GLFWwindow *GetWindow() const { return window_; }
  // Makes the drawing context current on the calling thread unless it is.
  void MakeCurrent() const;
  // The window hints of every window of the layer: a GL 4.5 core context,
  // no depth, stencil or samples of its own (the layer draws into its own
  // framebuffers), hidden. Decoration is the caller's.
  static void SetWindowHints();

  // What the context reports (after Open).
  const std::string &GetRenderer() const { return renderer_; }
  int GetMaxDrawBuffers() const { return maxDrawBuffers_; }
  int GetMaxSamples() const { return maxSamples_; }
  int GetMaxTextureSize() const { return maxTextureSize_; }
  bool HasS3TC() const { return s3tc_; }

  // --- objects ---------------------------------------------------------------------
  void Adopt(Object *object);
  void Forget(Object *object);
  // Default-pool objects the application still holds.
  int CountHeldDefaultPool() const;

  // --- device loss -----------------------------------------------------------------
  // GL never loses its device; a test asks for a loss.
  void LoseDevice() { lost_ = true; }
  bool IsDeviceLost() const { return lost_; }
  void FailNextResets(int count) { failingResets_ = count; }
  // A reset asks: false while a failure was asked for (and one is used).
  bool TakeResetFailure();
  void EndLoss() { lost_ = false; }

  Poco::Logger &Logger() const { return logger_; }

private:
  Host();
  ~Host();

  GLFWwindow *window_ = nullptr;
  bool openTried_ = false;
  std::string renderer_;
  int maxDrawBuffers_ = 1;
  int maxSamples_ = 1;
  int maxTextureSize_ = 0;
  bool s3tc_ = false;
  std::set<Object *> objects_;
  bool lost_ = false;
  int failingResets_ = 0;
  Poco::Logger &logger_;
};

// A call the layer refuses: one debug line naming the call and the reason,
// and the Direct3D result to hand back.
d3d9::HRESULT Refuse(const char *call, const std::string &reason,
                     d3d9::HRESULT result = d3d9::D3DERR_INVALIDCALL);

} // namespace v::d3d9gl

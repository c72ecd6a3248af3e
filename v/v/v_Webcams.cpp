/*
 * Keeps the process-wide camera registry behind an atomic pointer. GetInstance reads it without a
 * lock and takes the lock just to create the platform's registry on demand, while SetInstance
 * replaces the pointer directly.
 */
#include "v/v_Webcams.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"
#include "v/native/v_Webcams_V4L2.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace v {

namespace {
std::atomic<Webcams *> installed{nullptr};
std::mutex creationLock;
} // namespace

Webcams *Webcams::GetInstance(bool create) {
  if (Webcams *webcams = installed.load(); webcams || !create) {
    return webcams;
  }
  std::lock_guard<std::mutex> guard(creationLock);
  // Checked again under the lock, as another thread may have installed a registry since the first
  // load.
  if (Webcams *webcams = installed.load()) {
    return webcams;
  }
  // The platform's registry, kept until the process ends.
  static std::unique_ptr<Webcams> platform;
  platform = std::make_unique<Webcams_V4L2>();
  installed.store(platform.get());
  return platform.get();
}

void Webcams::SetInstance(Webcams *webcams) {
  installed.store(webcams);
}

Webcams::Webcams() {
  if (App *app = App::GetInstance()) {
    DeviceAdded.SetEventQueue(&app->GetEventQueue());
    DeviceRemoved.SetEventQueue(&app->GetEventQueue());
  }
}

Webcams::~Webcams() {
  // The exchange succeeds only while the pointer still names this registry, so a replaced one does
  // not remove its successor.
  Webcams *self = this;
  installed.compare_exchange_strong(self, nullptr);
}

std::vector<WebcamDevice> Webcams::GetDevices() const {
  return {};
}

} // namespace v

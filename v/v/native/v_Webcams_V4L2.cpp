/*
 * Listens to the shared monitor for as long as the registry lives; the destructor removes the
 * listener before letting the monitor go, because the callback captures this.
 */
#include "v/native/v_Webcams_V4L2.h"

#include "v/native/v_WebcamDeviceMonitor_V4L2.h"

namespace v {

Webcams_V4L2::Webcams_V4L2() : monitor_(WebcamDeviceMonitor_V4L2::GetShared()) {
  listenerId_ = monitor_->AddListener([this](const WebcamDevice &device, bool connected) {
    (connected ? DeviceAdded : DeviceRemoved).Notify(this, device);
  });
}

Webcams_V4L2::~Webcams_V4L2() {
  monitor_->RemoveListener(listenerId_);
  monitor_.reset();
}

std::vector<WebcamDevice> Webcams_V4L2::GetDevices() const {
  return monitor_->GetDevices();
}

} // namespace v

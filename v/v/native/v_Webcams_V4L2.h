#pragma once

#include "v/v_Webcams.h"

#include <cstdint>
#include <memory>

namespace v {

class WebcamDeviceMonitor_V4L2;

// The camera registry on the shared camera monitor: its list is the
// monitor's, and the monitor's connects and disconnects become DeviceAdded
// and DeviceRemoved, delivered on the main thread.
class Webcams_V4L2 : public Webcams {
public:
  // Takes the shared monitor, starting it when none runs.
  Webcams_V4L2();
  ~Webcams_V4L2() override;

  std::vector<WebcamDevice> GetDevices() const override;

private:
  std::shared_ptr<WebcamDeviceMonitor_V4L2> monitor_;
  std::int32_t listenerId_ = -1;
};

} // namespace v

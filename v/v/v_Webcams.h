#pragma once

#include "v/v_Event.h"
#include "v/v_WebcamDevice.h"

#include <vector>

namespace v {

// The camera registry: the current cameras and two events announcing
// cameras that appear and disappear, each delivered on the main thread
// through the application's event queue (sender: the registry). The
// platform's registry (video4linux) derives from it; this base knows no
// camera.
class Webcams {
public:
  // The process-wide registry. With create set and none installed, the
  // platform's registry is made and installed; it lives until the process
  // ends. Without create, none until one exists.
  static Webcams *GetInstance(bool create);
  // Installs a registry (none removes it). A registry removes itself when
  // it is destroyed.
  static void SetInstance(Webcams *webcams);

  Webcams();
  virtual ~Webcams();
  Webcams(const Webcams &) = delete;
  Webcams &operator=(const Webcams &) = delete;

  // A copy of the current device list.
  virtual std::vector<WebcamDevice> GetDevices() const;

  Event<WebcamDevice> DeviceAdded;
  Event<WebcamDevice> DeviceRemoved;
};

} // namespace v

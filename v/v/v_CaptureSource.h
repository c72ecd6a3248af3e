#pragma once

#include "v/v_CaptureDevice.h"
#include "v/v_WebcamDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace Poco {
class Logger;
}

namespace v {

// The cameras of the platform: which are plugged in, opening one, and a
// signal that the set may have changed. The camera monitor is its only
// user and calls it on its own thread, except OpenDevice, which capture
// workers call on theirs.
class CaptureSource {
public:
  virtual ~CaptureSource();

  // The cameras present, in enumeration order: 0, or a negative error number
  // when they cannot be listed (the list is then empty). Devices that cannot
  // be looked at are logged on the logger and left out.
  virtual int ListDevices(std::vector<WebcamDevice> &devices, Poco::Logger &logger) = 0;
  // Opens the camera of that id: 0 and the device, or a negative error
  // number. Only ids of the last listing are opened.
  virtual int OpenDevice(const std::string &id, std::unique_ptr<CaptureDevice> &device) = 0;

  // A descriptor that turns readable when cameras may have come or gone; -1
  // when changes cannot be watched.
  virtual int GetChangeDescriptor() = 0;
  // Consumes what made the descriptor readable.
  virtual void DrainChanges() = 0;
};

} // namespace v

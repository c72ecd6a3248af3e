#pragma once

#include <string>

namespace v {

// One camera. Two devices are the same when their ids are equal byte for
// byte; project files store the id.
struct WebcamDevice {
  std::string id;
  std::string name;
};

} // namespace v

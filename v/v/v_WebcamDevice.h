#pragma once

#include "v/v_WebcamFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {

// One camera. Two devices are the same when their ids are equal byte for
// byte; project files store the id.
struct WebcamDevice {
  std::string id;
  std::string name;

  // The index of the entry that matches the request best, -1 for an empty
  // list. Size counts first when the request gives a width or a height,
  // else the rate; of two equal entries the earlier wins.
  static std::int32_t FindBestFormat(const std::vector<WebcamFormat> &formats,
                                     const WebcamFormat &requested);
};

} // namespace v

#pragma once

#include <cstdint>

namespace v {

// A capture format of a camera. All three 0 or less: no preference.
struct WebcamFormat {
  std::int32_t width = 0;
  std::int32_t height = 0;
  float frameRate = 0.0f;
};

} // namespace v

#pragma once

#include "v/v_Link.h"

namespace v {

// The device-independent texture that draws bind. Shader parameters hold it
// through weak links, which empty themselves when the texture dies.
//
// Only the link target is here so far; format, kind, sampler state and the
// linked texture resources join it with the texture classes.
class Texture : public LinkTarget<Texture> {
public:
  Texture() = default;
  ~Texture() override = default;

  Texture(const Texture &) = delete;
  Texture &operator=(const Texture &) = delete;
};

} // namespace v

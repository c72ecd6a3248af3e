#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace v::share {

// Moves RGBA8 pixels between a 2D texture and memory on the OpenGL context
// current on the calling thread. The software rasteriser exports no buffers
// to other processes, so shared frames travel through memory. The calls
// leave the context as they found it: the texture binding of the active
// unit, the pixel-buffer bindings and the row-layout settings they use.
class ShareGLCalls;

class ShareGL {
public:
  ShareGL();
  ~ShareGL();
  ShareGL(const ShareGL &) = delete;
  ShareGL &operator=(const ShareGL &) = delete;

  // Reads level 0 of the texture, rows bottom row first as OpenGL keeps
  // them. False with the reason in *why when no context is current or the
  // texture is not width × height.
  bool ReadTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                   std::uint8_t *pixels, std::string *why);
  // Replaces level 0 of a width × height texture, rows bottom row first.
  bool WriteTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                    const std::uint8_t *pixels, std::string *why);

private:
  // The entry points, looked up on the first call; the GL headers stay out
  // of this one.
  std::unique_ptr<ShareGLCalls> gl_;
};

} // namespace v::share

#pragma once

#include <cstdint>
#include <string>

namespace v::share {

// Moves RGBA8 pixels between a 2D texture and memory on the OpenGL context
// current on the calling thread. The software rasteriser exports no buffers
// to other processes, so shared frames travel through memory. The calls
// leave the context as they found it: the texture binding of the active
// unit, the pixel-buffer bindings and the row-layout settings they use.
class ShareGL {
public:
  // Reads level 0 of the texture, rows bottom row first as OpenGL keeps
  // them. False with the reason in *why when no context is current or the
  // texture is not width × height.
  bool ReadTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                   std::uint8_t *pixels, std::string *why);
  // Replaces level 0 of a width × height texture, rows bottom row first.
  bool WriteTexture(unsigned texture, std::uint32_t width, std::uint32_t height,
                    const std::uint8_t *pixels, std::string *why);

private:
  bool Load(std::string *why);
  bool CheckSize(std::uint32_t width, std::uint32_t height, std::string *why);

  bool loaded_ = false;
  void *getIntegerv_ = nullptr;
  void *bindTexture_ = nullptr;
  void *getTexLevelParameteriv_ = nullptr;
  void *getTexImage_ = nullptr;
  void *texSubImage2D_ = nullptr;
  void *pixelStorei_ = nullptr;
  void *bindBuffer_ = nullptr;
};

} // namespace v::share

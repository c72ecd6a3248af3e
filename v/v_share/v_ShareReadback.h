#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v::share {

// Reads 2D textures back into memory without stalling the thread that
// renders: Start copies level 0 into a pixel buffer of the GPU's and sets
// a fence behind the copy; TakeFinished hands over the pixels of the oldest
// read once its fence has passed, never waiting. So only whole images
// leave the GPU: what the frame drew before Start, nothing half-written.
//
// Every call needs the OpenGL context current on the calling thread that
// the buffers were made on (the same thread each time). Contexts without
// fences or pixel buffers read at once in Start instead. The calls leave
// the texture binding, the pixel-pack buffer binding and the pack layout as
// they found them.
class ShareGLCalls;

class ShareReadback {
public:
  // Reads in flight at most; Start refuses a further one.
  static constexpr std::size_t kSlots = 3;

  ShareReadback();
  // Forgets the GPU objects without calling OpenGL: call Release first while
  // the context is current.
  ~ShareReadback();
  ShareReadback(const ShareReadback &) = delete;
  ShareReadback &operator=(const ShareReadback &) = delete;

  // Starts reading the texture of width × height as RGBA8. False with the
  // reason in *why when no context is current, the texture is not that
  // size, or every slot is still in flight (*why then stays empty).
  bool Start(unsigned texture, std::uint32_t width, std::uint32_t height, std::string *why);
  // The oldest read whose fence has passed, rows bottom row first as
  // OpenGL keeps them: copied into pixels (capacity bytes), with its size.
  // False when none has finished or it does not fit (that read is dropped).
  bool TakeFinished(std::uint8_t *pixels, std::size_t capacity, std::uint32_t &width,
                    std::uint32_t &height);
  // Reads in flight.
  std::size_t Pending() const { return pending_; }
  // Deletes the buffers and fences; needs their context current, and
  // without one only forgets them.
  void Release();

private:
  struct Slot {
    unsigned buffer = 0;
    void *fence = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool busy = false;
  };
  bool Load(std::string *why);

  std::array<Slot, kSlots> slots_{};
  std::size_t next_ = 0;   // the slot Start uses next
  std::size_t oldest_ = 0; // the slot TakeFinished looks at
  std::size_t pending_ = 0;
  bool asynchronous_ = false;
  // The entry points, looked up on the first call; the GL headers stay out
  // of this one.
  std::unique_ptr<ShareGLCalls> gl_;
  // The copy of a context without fences.
  std::array<std::vector<std::uint8_t>, kSlots> immediate_{};
};

} // namespace v::share

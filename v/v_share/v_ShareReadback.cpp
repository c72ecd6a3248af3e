/*
 * Runs a ring of texture reads that never makes the rendering thread wait. Start fills the slot at
 * next_, either with a GPU copy into a pixel buffer followed by a fence or, where the context
 * lacks those, with a direct read into memory. TakeFinished polls the slot at oldest_ and hands
 * its pixels over, so reads come out in the order they were started. Both indices wrap at kSlots,
 * and pending_ counts the slots between them.
 */
#include "v_share/v_ShareReadback.h"

#include "v_share/v_ShareTransferState.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstring>

namespace v::share {

ShareReadback::ShareReadback() : gl_(std::make_unique<ShareGLCalls>()) {}

ShareReadback::~ShareReadback() = default;

bool ShareReadback::Load(std::string *why) {
  if (!gl_->Load(why)) {
    return false;
  }
  asynchronous_ = gl_->CanReadAsynchronously();
  return true;
}

bool ShareReadback::Start(unsigned texture, std::uint32_t width, std::uint32_t height,
                          std::string *why) {
  if (why) {
    why->clear();
  }
  if (!Load(why)) {
    return false;
  }
  Slot &slot = slots_[next_];
  // Slots are freed in the order they were filled, so a busy slot here means that the whole ring
  // is in flight.
  if (slot.busy) {
    return false;
  }
  const std::size_t bytes = std::size_t(width) * height * 4;
  ShareTransferState state(*gl_, true, texture);
  // Read-back writes the whole level, so its size must be exactly ours.
  if (!gl_->HasSize(width, height, why)) {
    return false;
  }
  if (asynchronous_) {
    if (slot.buffer == 0) {
      gl_->genBuffers(1, &slot.buffer);
    }
    gl_->bindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    // The buffer keeps its storage between reads and is allocated anew when either dimension
    // differs from the slot's last read. A fresh slot holds 0 × 0, so its first read allocates.
    if (slot.width != width || slot.height != height) {
      gl_->bufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                      GL_STREAM_READ);
    }
    // With a pack buffer bound the pointer is an offset into it.
    gl_->getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    slot.fence = gl_->fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The fence must reach the GPU, or a wait without flushing never ends.
    gl_->flush();
    gl_->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  } else {
    immediate_[next_].resize(bytes);
    gl_->getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, immediate_[next_].data());
  }
  slot.width = width;
  slot.height = height;
  slot.busy = true;
  next_ = (next_ + 1) % kSlots;
  ++pending_;
  return true;
}

bool ShareReadback::TakeFinished(std::uint8_t *pixels, std::size_t capacity, std::uint32_t &width,
                                 std::uint32_t &height) {
  if (pending_ == 0 || !Load(nullptr)) {
    return false;
  }
  Slot &slot = slots_[oldest_];
  const std::size_t bytes = std::size_t(slot.width) * slot.height * 4;
  bool copied = false;
  if (asynchronous_) {
    auto fence = static_cast<GLsync>(slot.fence);
    // A timeout of 0 makes this a poll: it reports the fence's state at once.
    const GLenum state = gl_->clientWaitSync(fence, 0, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) {
      // Still on its way (or the wait failed: then the read is dropped).
      if (state != GL_WAIT_FAILED) {
        return false;
      }
    } else if (bytes <= capacity) {
      ShareTransferState binding(*gl_, true, 0, slot.buffer);
      auto *mapped = static_cast<const std::uint8_t *>(gl_->mapBufferRange(
          GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT));
      if (mapped) {
        std::memcpy(pixels, mapped, bytes);
        copied = true;
      }
      gl_->unmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    gl_->deleteSync(fence);
    slot.fence = nullptr;
  } else if (bytes <= capacity) {
    std::memcpy(pixels, immediate_[oldest_].data(), bytes);
    copied = true;
  }
  // A read that failed or did not fit also gives up its slot; otherwise it would block the later
  // reads behind it.
  slot.busy = false;
  oldest_ = (oldest_ + 1) % kSlots;
  --pending_;
  if (copied) {
    width = slot.width;
    height = slot.height;
  }
  return copied;
}

void ShareReadback::Release() {
  // Immediate reads leave nothing on the GPU, so there is nothing to delete without asynchronous_.
  const bool current = asynchronous_ && glfwGetCurrentContext() != nullptr;
  for (Slot &slot : slots_) {
    if (current) {
      if (slot.fence) {
        gl_->deleteSync(static_cast<GLsync>(slot.fence));
      }
      if (slot.buffer != 0) {
        gl_->deleteBuffers(1, &slot.buffer);
      }
    }
    slot = Slot{};
  }
  for (auto &copy : immediate_) {
    copy.clear();
    copy.shrink_to_fit();
  }
  next_ = oldest_ = pending_ = 0;
}

} // namespace v::share

#include "v_share/v_ShareReadback.h"

#include <GL/glcorearb.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstring>

namespace v::share {

namespace {

template <class F> F As(void *p) {
  return reinterpret_cast<F>(p);
}

void Because(std::string *why, const char *reason) {
  if (why) {
    *why = reason;
  }
}

// The pack side of one transfer: the texture bound, a pixel-pack buffer
// (or none) bound and the row layout tight; the destructor puts back what
// it changed, so the render context's own record of the state stays true.
class PackState {
public:
  PackState(void *getIntegerv, void *bindTexture, void *pixelStorei, void *bindBuffer,
            unsigned texture, unsigned buffer)
      : getIntegerv_(As<PFNGLGETINTEGERVPROC>(getIntegerv)),
        bindTexture_(As<PFNGLBINDTEXTUREPROC>(bindTexture)),
        pixelStorei_(As<PFNGLPIXELSTOREIPROC>(pixelStorei)),
        bindBuffer_(As<PFNGLBINDBUFFERPROC>(bindBuffer)) {
    getIntegerv_(GL_TEXTURE_BINDING_2D, &texture_);
    if (texture != 0) {
      bindTexture_(GL_TEXTURE_2D, texture);
    }
    if (bindBuffer_) {
      getIntegerv_(GL_PIXEL_PACK_BUFFER_BINDING, &buffer_);
      if (static_cast<GLint>(buffer) != buffer_) {
        bindBuffer_(GL_PIXEL_PACK_BUFFER, buffer);
      }
      wantedBuffer_ = static_cast<GLint>(buffer);
    }
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
      getIntegerv_(kSettings[i], &saved_[i]);
      if (saved_[i] != kWanted[i]) {
        pixelStorei_(kSettings[i], kWanted[i]);
      }
    }
  }
  ~PackState() {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
      if (saved_[i] != kWanted[i]) {
        pixelStorei_(kSettings[i], saved_[i]);
      }
    }
    if (bindBuffer_ && buffer_ != wantedBuffer_) {
      bindBuffer_(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(buffer_));
    }
    bindTexture_(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
  }
  PackState(const PackState &) = delete;
  PackState &operator=(const PackState &) = delete;

private:
  static constexpr std::array<GLenum, 4> kSettings = {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                                      GL_PACK_SKIP_PIXELS, GL_PACK_ALIGNMENT};
  static constexpr std::array<GLint, 4> kWanted = {0, 0, 0, 4};
  PFNGLGETINTEGERVPROC getIntegerv_;
  PFNGLBINDTEXTUREPROC bindTexture_;
  PFNGLPIXELSTOREIPROC pixelStorei_;
  PFNGLBINDBUFFERPROC bindBuffer_;
  GLint texture_ = 0;
  GLint buffer_ = 0;
  GLint wantedBuffer_ = 0;
  std::array<GLint, 4> saved_{};
};

} // namespace

bool ShareReadback::Load(std::string *why) {
  if (!glfwGetCurrentContext()) {
    Because(why, "no OpenGL context is current on this thread");
    return false;
  }
  if (loaded_) {
    return true;
  }
  const auto get = [](const char *name) {
    return reinterpret_cast<void *>(glfwGetProcAddress(name));
  };
  getIntegerv_ = get("glGetIntegerv");
  bindTexture_ = get("glBindTexture");
  getTexLevelParameteriv_ = get("glGetTexLevelParameteriv");
  getTexImage_ = get("glGetTexImage");
  pixelStorei_ = get("glPixelStorei");
  if (!getIntegerv_ || !bindTexture_ || !getTexLevelParameteriv_ || !getTexImage_ ||
      !pixelStorei_) {
    Because(why, "the OpenGL context lacks texture read-back (glGetTexImage)");
    return false;
  }
  genBuffers_ = get("glGenBuffers");
  deleteBuffers_ = get("glDeleteBuffers");
  bindBuffer_ = get("glBindBuffer");
  bufferData_ = get("glBufferData");
  mapBufferRange_ = get("glMapBufferRange");
  unmapBuffer_ = get("glUnmapBuffer");
  fenceSync_ = get("glFenceSync");
  clientWaitSync_ = get("glClientWaitSync");
  deleteSync_ = get("glDeleteSync");
  flush_ = get("glFlush");
  asynchronous_ = genBuffers_ && deleteBuffers_ && bindBuffer_ && bufferData_ && mapBufferRange_ &&
                  unmapBuffer_ && fenceSync_ && clientWaitSync_ && deleteSync_ && flush_;
  loaded_ = true;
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
  if (slot.busy) {
    return false;
  }
  const std::size_t bytes = std::size_t(width) * height * 4;
  PackState state(getIntegerv_, bindTexture_, pixelStorei_, asynchronous_ ? bindBuffer_ : nullptr,
                  texture, 0);
  // Read-back writes the whole level, so its size must be exactly ours.
  GLint w = 0;
  GLint h = 0;
  auto getLevel = As<PFNGLGETTEXLEVELPARAMETERIVPROC>(getTexLevelParameteriv_);
  getLevel(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  getLevel(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  if (width == 0 || height == 0 || w < 0 || h < 0 || std::uint32_t(w) != width ||
      std::uint32_t(h) != height) {
    Because(why, "the texture's size differs from the size given");
    return false;
  }
  auto getImage = As<PFNGLGETTEXIMAGEPROC>(getTexImage_);
  if (asynchronous_) {
    auto bindBuffer = As<PFNGLBINDBUFFERPROC>(bindBuffer_);
    if (slot.buffer == 0) {
      As<PFNGLGENBUFFERSPROC>(genBuffers_)(1, &slot.buffer);
    }
    bindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    if (slot.width != width || slot.height != height) {
      As<PFNGLBUFFERDATAPROC>(bufferData_)(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes),
                                           nullptr, GL_STREAM_READ);
    }
    // With a pack buffer bound the pointer is an offset into it.
    getImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    slot.fence = As<PFNGLFENCESYNCPROC>(fenceSync_)(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The fence must reach the GPU, or a wait without flushing never ends.
    As<PFNGLFLUSHPROC>(flush_)();
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  } else {
    immediate_[next_].resize(bytes);
    getImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, immediate_[next_].data());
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
    const GLenum state = As<PFNGLCLIENTWAITSYNCPROC>(clientWaitSync_)(fence, 0, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) {
      // Still on its way (or the wait failed: then the read is dropped).
      if (state != GL_WAIT_FAILED) {
        return false;
      }
    } else if (bytes <= capacity) {
      PackState binding(getIntegerv_, bindTexture_, pixelStorei_, bindBuffer_, 0, slot.buffer);
      auto *mapped = static_cast<const std::uint8_t *>(As<PFNGLMAPBUFFERRANGEPROC>(mapBufferRange_)(
          GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT));
      if (mapped) {
        std::memcpy(pixels, mapped, bytes);
        copied = true;
      }
      As<PFNGLUNMAPBUFFERPROC>(unmapBuffer_)(GL_PIXEL_PACK_BUFFER);
    }
    As<PFNGLDELETESYNCPROC>(deleteSync_)(fence);
    slot.fence = nullptr;
  } else if (bytes <= capacity) {
    std::memcpy(pixels, immediate_[oldest_].data(), bytes);
    copied = true;
  }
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
  const bool current = loaded_ && glfwGetCurrentContext() != nullptr;
  for (Slot &slot : slots_) {
    if (current && asynchronous_) {
      if (slot.fence) {
        As<PFNGLDELETESYNCPROC>(deleteSync_)(static_cast<GLsync>(slot.fence));
      }
      if (slot.buffer != 0) {
        As<PFNGLDELETEBUFFERSPROC>(deleteBuffers_)(1, &slot.buffer);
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

#include "v_renderer_gl/v_Buffer_GL.h"

#include "v/v_Buffer.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <algorithm>
#include <atomic>

namespace v::VGL_NAMESPACE {

namespace {

GLenum ToGLUsage(std::int32_t usage) {
  return usage == Buffer::DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

// Starts at 1 so that 0 matches no storage in a context's shadows.
std::uint64_t NextStorageId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

PdrBuffer::PdrBuffer(PdrRenderDevice &device, const Buffer &buffer)
    : device_(device), storage_(NextStorageId()), size_(buffer.GetSize()) {
  gl::GenBuffers(1, &name_);
}

PdrBuffer::~PdrBuffer() {
  gl::DeleteBuffers(1, &name_);
}

void PdrBuffer::Upload(Buffer &buffer, GLenum target) {
  if (filled_ && !buffer.IsModified())
    return;
  // The size is fixed at creation; never read past the CPU copy should it be
  // smaller.
  const auto size = static_cast<GLsizeiptr>(std::min(size_, buffer.GetSize()));
  const void *data = buffer.GetData();

#if VGL_GL3
  if (device_.GetCaps().BUFFER_STORAGE && gl::BufferStorage && gl::InvalidateBufferData &&
      size > 0) {
    const bool dynamic = buffer.GetUsage() == Buffer::DYNAMIC;
    if (filled_ && immutableStatic_) {
      // A static buffer's storage cannot be written again: give the copy new
      // storage under a new name, bound where the old one was, rather than
      // have GL reject the new contents. Attribute pointers set up on the
      // old storage still read it, in this context and in every other one
      // that shares it; the new storage id tells each context to set them
      // again.
      gl::DeleteBuffers(1, &name_);
      gl::GenBuffers(1, &name_);
      storage_ = NextStorageId();
      gl::BindBuffer(target, name_);
      filled_ = false;
    }
    if (!filled_) {
      gl::BufferStorage(target, size, data, dynamic ? GL_DYNAMIC_STORAGE_BIT : 0);
      immutableStatic_ = !dynamic;
    } else {
      gl::InvalidateBufferData(name_);
      gl::BufferSubData(target, 0, size, data);
    }
    filled_ = true;
    buffer.SetModified(false);
    return;
  }
#endif

  const GLenum usage = ToGLUsage(buffer.GetUsage());
  gl::BufferData(target, size, nullptr, usage);
  gl::BufferData(target, size, data, usage);
  filled_ = true;
  buffer.SetModified(false);
}

} // namespace v::VGL_NAMESPACE

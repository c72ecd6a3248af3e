#pragma once

// The GL buffer object behind one copy of a framework vertex or index
// buffer, in the GL back-end this library is built for. Internal to the
// back-end libraries and their tests.

#include "v_renderer_gl/v_GLFunctions.h"

#include <cstdint>

namespace v {
class Buffer;
}

namespace v::VGL_NAMESPACE {

class PdrRenderDevice;

class PdrBuffer {
public:
  // Generates the GL name and records the buffer's byte size; no storage
  // yet.
  PdrBuffer(PdrRenderDevice &device, const Buffer &buffer);
  ~PdrBuffer();

  PdrBuffer(const PdrBuffer &) = delete;
  PdrBuffer &operator=(const PdrBuffer &) = delete;

  // Fills the GL buffer from the framework buffer's CPU copy when the copy
  // was never filled or the buffer is marked modified, then clears the mark.
  // The caller has bound this object's name to `target` (GL_ARRAY_BUFFER or
  // GL_ELEMENT_ARRAY_BUFFER) on the current context. Every refill detaches
  // the old storage first: by orphaning it, or, on OpenGL 3 with buffer
  // storage, by invalidating it.
  void Upload(Buffer &buffer, GLenum target);

  GLuint GetName() const { return name_; }
  // Names the GL storage this object has now: unique in the process and
  // new whenever a fill replaced the storage under a new GL name (a static
  // buffer refilled on immutable storage). Contexts key their binding and
  // attribute shadows on it rather than on the object or its GL name:
  // attribute pointers set up on replaced storage still read it, and GL may
  // hand the deleted name out again.
  std::uint64_t GetStorageId() const { return storage_; }
  std::uint64_t GetSize() const { return size_; }
  bool IsFilled() const { return filled_; }

private:
  PdrRenderDevice &device_;
  GLuint name_ = 0;
  std::uint64_t storage_;
  std::uint64_t size_;
  bool filled_ = false;
  // Immutable storage that GL will not let us write again (a static buffer's).
  bool immutableStatic_ = false;
};

} // namespace v::VGL_NAMESPACE

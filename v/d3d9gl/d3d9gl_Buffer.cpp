/*
 * Keeps the content of a vertex or index buffer twice, as bytes in memory and as a GL buffer, and
 * carries changes from the first to the second. Lock hands out a pointer into the bytes and
 * records range and flags; Unlock reads that record to decide what to upload, and a read-only lock
 * uploads nothing. GL calls need the host's context, so MakeCurrent precedes them.
 */
#include "d3d9gl/d3d9gl_Buffer.h"

#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"

#include <Poco/Format.h>

namespace v::d3d9gl {

using namespace d3d9;

namespace {

GLenum GLUsage(DWORD usage) {
  return (usage & D3DUSAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

} // namespace

template <class I>
Buffer<I>::Buffer(UINT length, DWORD usage, D3DPOOL pool)
    : Unknown<I>(pool == D3DPOOL_DEFAULT), usage_(usage), bytes_(length, 0) {
  Host::Get().MakeCurrent();
  gl::CreateBuffers(1, &name_);
  gl::NamedBufferData(name_, static_cast<GLsizeiptr>(length), bytes_.data(), GLUsage(usage));
}

template <class I> Buffer<I>::~Buffer() {
  Host::Get().MakeCurrent();
  gl::DeleteBuffers(1, &name_);
}

template <class I>
HRESULT Buffer<I>::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) {
  if (ppbData == nullptr)
    return Refuse("Lock", "no output");
  *ppbData = nullptr;
  if (locked_)
    return Refuse("Lock", "the buffer is locked already");
  const auto length = static_cast<UINT>(bytes_.size());
  const UINT size = SizeToLock == 0 && OffsetToLock == 0 ? length : SizeToLock;
  // Testing the offset first keeps the subtraction from wrapping: of 100 bytes, 40 + 60 passes and
  // 40 + 61 is refused.
  if (OffsetToLock > length || size > length - OffsetToLock || size == 0)
    return Refuse("Lock",
                  Poco::format("range %u + %u outside the %u bytes", OffsetToLock, size, length));
  locked_ = true;
  lockOffset_ = OffsetToLock;
  lockSize_ = size;
  lockFlags_ = Flags;
  *ppbData = bytes_.data() + OffsetToLock;
  return D3D_OK;
}

template <class I> HRESULT Buffer<I>::Unlock() {
  if (!locked_)
    return Refuse("Unlock", "the buffer is not locked");
  locked_ = false;
  if ((lockFlags_ & D3DLOCK_READONLY) != 0)
    return D3D_OK;
  Host::Get().MakeCurrent();
  if ((lockFlags_ & D3DLOCK_DISCARD) != 0)
    gl::NamedBufferData(name_, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
                        GLUsage(usage_));
  else
    gl::NamedBufferSubData(name_, static_cast<GLintptr>(lockOffset_),
                           static_cast<GLsizeiptr>(lockSize_), bytes_.data() + lockOffset_);
  return D3D_OK;
}

// The template's bodies are visible only in this file, so both interfaces are instantiated here.
template class Buffer<IDirect3DVertexBuffer9>;
template class Buffer<IDirect3DIndexBuffer9>;

} // namespace v::d3d9gl

/*
 * Puts a framework index buffer's CPU copy into a native Direct3D 9 buffer sized once at
 * construction, and refreshes it whole when the source is marked modified.
 */
#include "v_renderer_dx9/v_IndexBuffer_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v_renderer_dx9/v_BufferUpload_DX9.h"

namespace v::dx9 {

using namespace d3d9;

PdrIndexBuffer::PdrIndexBuffer(RenderDevice &device, IndexBuffer &buffer)
    : length_(buffer.GetSize()) {
  IDirect3DDevice9 *d3dDevice = GetD3DDevice(device);
  const D3DFORMAT format = buffer.GetElementSize() == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
  // The length check runs before the cast to UINT, which would wrap a length above 4294967295.
  if (d3dDevice == nullptr || !FitsBufferLength(length_) ||
      FAILED(d3dDevice->CreateIndexBuffer(static_cast<UINT>(length_),
                                          BufferUsage(buffer.GetUsage()), format, D3DPOOL_DEFAULT,
                                          &native_, nullptr))) {
    native_ = nullptr;
    poco_information(GetFrameworkLogger(), "v.dx9.PdrIndexBuffer: CreateIndexBuffer failed!");
    return;
  }
  // This first fill also clears the modified mark, so an Update right after it copies nothing
  // unless the lock failed.
  UploadBuffer(native_, length_, buffer);
}

PdrIndexBuffer::~PdrIndexBuffer() {
  if (native_ != nullptr)
    native_->Release();
}

void PdrIndexBuffer::Update(IndexBuffer &buffer) {
  if (buffer.IsModified())
    UploadBuffer(native_, length_, buffer);
}

} // namespace v::dx9

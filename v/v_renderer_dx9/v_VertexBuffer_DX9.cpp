/*
 * Keeps a Direct3D vertex buffer in step with a framework vertex buffer. The constructor creates
 * it at the framework buffer's size and uploads at once; later Update calls upload again only when
 * the buffer reports a modification.
 */
#include "v_renderer_dx9/v_VertexBuffer_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v_renderer_dx9/v_BufferUpload_DX9.h"

namespace v::dx9 {

using namespace d3d9;

PdrVertexBuffer::PdrVertexBuffer(RenderDevice &device, VertexBuffer &buffer)
    : length_(buffer.GetSize()) {
  IDirect3DDevice9 *d3dDevice = GetD3DDevice(device);
  // The length is checked before it is narrowed to UINT for the call.
  if (d3dDevice == nullptr || !FitsBufferLength(length_) ||
      FAILED(d3dDevice->CreateVertexBuffer(static_cast<UINT>(length_),
                                           BufferUsage(buffer.GetUsage()), 0, D3DPOOL_DEFAULT,
                                           &native_, nullptr))) {
    native_ = nullptr;
    poco_information(GetFrameworkLogger(), "v.dx9.PdrVertexBuffer: CreateVertexBuffer failed!");
    return;
  }
  UploadBuffer(native_, length_, buffer);
}

PdrVertexBuffer::~PdrVertexBuffer() {
  if (native_ != nullptr)
    native_->Release();
}

void PdrVertexBuffer::Update(VertexBuffer &buffer) {
  // The length is still the one taken at construction, since the Direct3D buffer is not recreated
  // here.
  if (buffer.IsModified())
    UploadBuffer(native_, length_, buffer);
}

} // namespace v::dx9

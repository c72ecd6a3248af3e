#pragma once

// A surface of the layer: a swap chain's back buffer, a depth-stencil
// surface, an off-screen surface in system memory, or (made by a texture) a
// level or cube face of a texture. GPU surfaces are GL textures (a
// multisampled one a GL render buffer) stored top row first; a lockable one
// keeps a CPU copy that a lock hands out and its unlock writes back.
// Internal to the layer.

#include "d3d9gl/d3d9gl_Format.h"
#include "d3d9gl/d3d9gl_Object.h"

#include <cstdint>
#include <vector>

namespace v::d3d9gl {

class Device;

class Surface : public Unknown<d3d9::IDirect3DSurface9> {
public:
  enum class Storage { kMemory, kTexture, kRenderbuffer };

  // A render target or depth-stencil surface with its own GL storage (a
  // render buffer when multisampled), cleared to zero; `container` is its
  // swap chain or null. Null (logged) when GL cannot make it.
  static Surface *CreateTarget(Device &device, Object *container, d3d9::UINT width,
                               d3d9::UINT height, const Format &format, d3d9::DWORD usage,
                               int samples);
  // A surface in system memory, zeroed.
  static Surface *CreateMemory(Device &device, d3d9::UINT width, d3d9::UINT height,
                               const Format &format);
  // A level (layer -1) or cube face of a texture's GL storage, which the
  // texture owns; lockable when the texture's pool is.
  Surface(Device &device, Object *container, std::uint32_t texture, int layer, d3d9::UINT width,
          d3d9::UINT height, const Format &format, d3d9::DWORD usage, d3d9::D3DPOOL pool);
  ~Surface() override;

  // The whole surface (null rectangle) or a rectangle inside it; one lock
  // at a time. READONLY writes nothing back at the unlock.
  d3d9::HRESULT LockRect(d3d9::D3DLOCKED_RECT *pLockedRect, const d3d9::RECT *pRect,
                         d3d9::DWORD Flags) override;
  d3d9::HRESULT UnlockRect() override;

  // --- the layer's side ---------------------------------------------------------------
  Storage GetStorage() const { return storage_; }
  d3d9::UINT GetWidth() const { return width_; }
  d3d9::UINT GetHeight() const { return height_; }
  const Format &GetFormat() const { return *format_; }
  d3d9::DWORD GetUsage() const { return usage_; }
  d3d9::D3DPOOL GetPool() const { return pool_; }
  int GetSamples() const { return samples_; }
  bool IsRenderTarget() const { return (usage_ & d3d9::D3DUSAGE_RENDERTARGET) != 0; }
  bool IsDepthStencil() const { return (usage_ & d3d9::D3DUSAGE_DEPTHSTENCIL) != 0; }
  // The GL texture and its layer (-1: a 2D texture), or the render buffer.
  std::uint32_t GetTexture() const { return texture_; }
  int GetLayer() const { return layer_; }
  std::uint32_t GetRenderbuffer() const { return renderbuffer_; }

  // Attaches the storage to a framebuffer at the attachment point.
  void Attach(std::uint32_t framebuffer, std::uint32_t attachment) const;
  // Copies the pixels of this GPU surface into a system-memory surface of the
  // same size and format, top row first.
  void ReadInto(Surface &memory) const;
  // The bytes of a system-memory surface (rows of GetPitch()).
  std::uint8_t *GetBytes() { return bytes_.data(); }
  int GetPitch() const { return pitch_; }

private:
  Surface(Device &device, Object *container, Storage storage, d3d9::UINT width, d3d9::UINT height,
          const Format &format, d3d9::DWORD usage, d3d9::D3DPOOL pool);
  bool Lockable() const;
  // Writes the locked rectangle of the CPU copy to the GL storage.
  void Upload() const;

  Device &device_;
  Storage storage_;
  d3d9::UINT width_;
  d3d9::UINT height_;
  const Format *format_;
  d3d9::DWORD usage_;
  d3d9::D3DPOOL pool_;
  int samples_ = 0;
  std::uint32_t texture_ = 0;
  int layer_ = -1;
  std::uint32_t renderbuffer_ = 0;
  bool ownsStorage_ = false;
  int pitch_;
  // System memory: the pixels; a lockable GPU surface: its CPU copy, made at
  // the first lock (the GL storage starts zeroed, as the copy does).
  std::vector<std::uint8_t> bytes_;
  bool locked_ = false;
  d3d9::RECT lockedRect_{};
  d3d9::DWORD lockFlags_ = 0;
};

} // namespace v::d3d9gl

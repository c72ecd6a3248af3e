#pragma once

// 2D and cube textures of one level: GL textures (stored top row first)
// whose level or faces are the layer's surfaces, so a lock, a render target
// or a depth-stencil binding of a level is a surface's. Internal to the
// layer.

#include "d3d9gl/d3d9gl_Format.h"
#include "d3d9gl/d3d9gl_Object.h"

#include <array>
#include <cstdint>
#include <memory>

namespace v::d3d9gl {

class Device;
class Surface;

// What SetTexture binds, whatever the kind.
class Sampleable {
public:
  virtual ~Sampleable() = default;
  virtual std::uint32_t GetGLTexture() const = 0;
};

// The checks both kinds share; the refusal's result or D3D_OK.
d3d9::HRESULT CheckTextureCreation(const char *call, d3d9::UINT width, d3d9::UINT height,
                                   d3d9::UINT levels, d3d9::DWORD usage, d3d9::D3DFORMAT format,
                                   d3d9::D3DPOOL pool);

class Texture : public Unknown<d3d9::IDirect3DTexture9>, public Sampleable {
public:
  // After CheckTextureCreation passed.
  Texture(Device &device, d3d9::UINT width, d3d9::UINT height, d3d9::DWORD usage,
          const Format &format, d3d9::D3DPOOL pool);
  ~Texture() override;

  d3d9::HRESULT GetSurfaceLevel(d3d9::UINT Level,
                                d3d9::IDirect3DSurface9 **ppSurfaceLevel) override;
  d3d9::HRESULT LockRect(d3d9::UINT Level, d3d9::D3DLOCKED_RECT *pLockedRect,
                         const d3d9::RECT *pRect, d3d9::DWORD Flags) override;
  d3d9::HRESULT UnlockRect(d3d9::UINT Level) override;

  std::uint32_t GetGLTexture() const override { return name_; }

private:
  std::uint32_t name_ = 0;
  std::unique_ptr<Surface> level_;
};

class CubeTexture : public Unknown<d3d9::IDirect3DCubeTexture9>, public Sampleable {
public:
  CubeTexture(Device &device, d3d9::UINT edge, d3d9::DWORD usage, const Format &format,
              d3d9::D3DPOOL pool);
  ~CubeTexture() override;

  // Direct3D's face order, which is GL's layer order.
  d3d9::HRESULT GetCubeMapSurface(d3d9::D3DCUBEMAP_FACES FaceType, d3d9::UINT Level,
                                  d3d9::IDirect3DSurface9 **ppCubeMapSurface) override;

  std::uint32_t GetGLTexture() const override { return name_; }

private:
  std::uint32_t name_ = 0;
  std::array<std::unique_ptr<Surface>, 6> faces_;
};

} // namespace v::d3d9gl

#pragma once

// The layer's device: Direct3D 9's state machine kept as Direct3D 9 records
// it, turned into GL state only when a draw or clear needs it, and only
// what changed since (each Set call compares first, so the back-end's
// habit of setting every state before every draw costs no GL call).
// Internal to the layer.

#include "d3d9gl/d3d9gl_Object.h"
#include "d3d9gl/d3d9gl_Shader.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace v::d3d9gl {

class CubeTexture;
class Surface;
class Texture;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
struct Program;

class Device : public Unknown<d3d9::IDirect3DDevice9> {
public:
  explicit Device(const d3d9::D3DPRESENT_PARAMETERS &parameters);
  ~Device() override;

  // --- IDirect3DDevice9 ------------------------------------------------------------------
  d3d9::HRESULT Reset(d3d9::D3DPRESENT_PARAMETERS *pPresentationParameters) override;
  d3d9::HRESULT CreateAdditionalSwapChain(d3d9::D3DPRESENT_PARAMETERS *pPresentationParameters,
                                          d3d9::IDirect3DSwapChain9 **ppSwapChain) override;
  d3d9::HRESULT CreateDepthStencilSurface(d3d9::UINT Width, d3d9::UINT Height,
                                          d3d9::D3DFORMAT Format,
                                          d3d9::D3DMULTISAMPLE_TYPE MultiSample,
                                          d3d9::DWORD MultisampleQuality, d3d9::BOOL Discard,
                                          d3d9::IDirect3DSurface9 **ppSurface,
                                          d3d9::HANDLE *pSharedHandle) override;
  d3d9::HRESULT CreateOffscreenPlainSurface(d3d9::UINT Width, d3d9::UINT Height,
                                            d3d9::D3DFORMAT Format, d3d9::D3DPOOL Pool,
                                            d3d9::IDirect3DSurface9 **ppSurface,
                                            d3d9::HANDLE *pSharedHandle) override;
  d3d9::HRESULT GetRenderTargetData(d3d9::IDirect3DSurface9 *pRenderTarget,
                                    d3d9::IDirect3DSurface9 *pDestSurface) override;
  d3d9::HRESULT BeginScene() override;
  d3d9::HRESULT EndScene() override;
  d3d9::HRESULT CreateVertexBuffer(d3d9::UINT Length, d3d9::DWORD Usage, d3d9::DWORD FVF,
                                   d3d9::D3DPOOL Pool,
                                   d3d9::IDirect3DVertexBuffer9 **ppVertexBuffer,
                                   d3d9::HANDLE *pSharedHandle) override;
  d3d9::HRESULT CreateIndexBuffer(d3d9::UINT Length, d3d9::DWORD Usage, d3d9::D3DFORMAT Format,
                                  d3d9::D3DPOOL Pool, d3d9::IDirect3DIndexBuffer9 **ppIndexBuffer,
                                  d3d9::HANDLE *pSharedHandle) override;
  d3d9::HRESULT CreateVertexDeclaration(const d3d9::D3DVERTEXELEMENT9 *pVertexElements,
                                        d3d9::IDirect3DVertexDeclaration9 **ppDecl) override;
  d3d9::HRESULT CreateTexture(d3d9::UINT Width, d3d9::UINT Height, d3d9::UINT Levels,
                              d3d9::DWORD Usage, d3d9::D3DFORMAT Format, d3d9::D3DPOOL Pool,
                              d3d9::IDirect3DTexture9 **ppTexture,
                              d3d9::HANDLE *pSharedHandle) override;
  d3d9::HRESULT CreateCubeTexture(d3d9::UINT EdgeLength, d3d9::UINT Levels, d3d9::DWORD Usage,
                                  d3d9::D3DFORMAT Format, d3d9::D3DPOOL Pool,
                                  d3d9::IDirect3DCubeTexture9 **ppCubeTexture,
                                  d3d9::HANDLE *pSharedHandle) override;
  d3d9::HRESULT CreateVertexShader(const d3d9::DWORD *pFunction,
                                   d3d9::IDirect3DVertexShader9 **ppShader) override;
  d3d9::HRESULT CreatePixelShader(const d3d9::DWORD *pFunction,
                                  d3d9::IDirect3DPixelShader9 **ppShader) override;
  d3d9::HRESULT SetVertexShaderConstantF(d3d9::UINT StartRegister, const float *pConstantData,
                                         d3d9::UINT Vector4fCount) override;
  d3d9::HRESULT SetVertexShaderConstantI(d3d9::UINT StartRegister, const d3d9::INT *pConstantData,
                                         d3d9::UINT Vector4iCount) override;
  d3d9::HRESULT SetPixelShaderConstantF(d3d9::UINT StartRegister, const float *pConstantData,
                                        d3d9::UINT Vector4fCount) override;
  d3d9::HRESULT SetPixelShaderConstantI(d3d9::UINT StartRegister, const d3d9::INT *pConstantData,
                                        d3d9::UINT Vector4iCount) override;
  d3d9::HRESULT SetRenderState(d3d9::D3DRENDERSTATETYPE State, d3d9::DWORD Value) override;
  d3d9::HRESULT SetSamplerState(d3d9::DWORD Sampler, d3d9::D3DSAMPLERSTATETYPE Type,
                                d3d9::DWORD Value) override;
  d3d9::HRESULT SetScissorRect(const d3d9::RECT *pRect) override;
  d3d9::HRESULT GetViewport(d3d9::D3DVIEWPORT9 *pViewport) override;
  d3d9::HRESULT SetViewport(const d3d9::D3DVIEWPORT9 *pViewport) override;
  d3d9::HRESULT SetRenderTarget(d3d9::DWORD RenderTargetIndex,
                                d3d9::IDirect3DSurface9 *pRenderTarget) override;
  d3d9::HRESULT SetDepthStencilSurface(d3d9::IDirect3DSurface9 *pNewZStencil) override;
  d3d9::HRESULT SetTexture(d3d9::DWORD Stage, d3d9::IDirect3DBaseTexture9 *pTexture) override;
  d3d9::HRESULT SetVertexDeclaration(d3d9::IDirect3DVertexDeclaration9 *pDecl) override;
  d3d9::HRESULT SetIndices(d3d9::IDirect3DIndexBuffer9 *pIndexData) override;
  d3d9::HRESULT SetVertexShader(d3d9::IDirect3DVertexShader9 *pShader) override;
  d3d9::HRESULT SetPixelShader(d3d9::IDirect3DPixelShader9 *pShader) override;
  d3d9::HRESULT SetStreamSource(d3d9::UINT StreamNumber, d3d9::IDirect3DVertexBuffer9 *pStreamData,
                                d3d9::UINT OffsetInBytes, d3d9::UINT Stride) override;
  d3d9::HRESULT DrawPrimitive(d3d9::D3DPRIMITIVETYPE PrimitiveType, d3d9::UINT StartVertex,
                              d3d9::UINT PrimitiveCount) override;
  d3d9::HRESULT DrawIndexedPrimitive(d3d9::D3DPRIMITIVETYPE PrimitiveType,
                                     d3d9::INT BaseVertexIndex, d3d9::UINT MinVertexIndex,
                                     d3d9::UINT NumVertices, d3d9::UINT startIndex,
                                     d3d9::UINT primCount) override;
  d3d9::HRESULT Clear(d3d9::DWORD Count, const d3d9::D3DRECT *pRects, d3d9::DWORD Flags,
                      d3d9::D3DCOLOR Color, float Z, d3d9::DWORD Stencil) override;

  // --- the layer's side ---------------------------------------------------------------
  // Lets go of every binding, without touching GL; at uninstallation.
  void DropBindings();
  // The objects' destructors tell the device, which drops what it derived
  // from them (framebuffers, linked programs).
  void OnSurfaceGone(const Surface &surface);
  void OnShaderGone(std::uint64_t serial);
  // Before another context reads what this one drew.
  void FlushForPresent();

  static constexpr int kStreams = 16;
  static constexpr int kSamplers = 16;
  static constexpr int kRenderTargets = 4;
  static constexpr int kRenderStates = 256;
  static constexpr int kSamplerStates = 14;

private:
  // State that reaches GL in groups, marked when a Set call changes it.
  enum Dirty : std::uint32_t {
    kFramebuffer = 1u << 0,
    kViewport = 1u << 1,
    kScissor = 1u << 2,
    kBlend = 1u << 3,
    kDepth = 1u << 4,
    kCull = 1u << 5,
    kColorMask = 1u << 6,
    kDepthBias = 1u << 7,
    kPointSize = 1u << 8,
    kAll = 0x1FFu,
  };
  struct Stream {
    VertexBuffer *buffer = nullptr;
    d3d9::UINT offset = 0;
    d3d9::UINT stride = 0;
  };
  // A bound texture of either kind.
  struct Sampler {
    Object *object = nullptr;
    std::uint32_t name = 0;
    bool dirtyTexture = true;
    bool dirtyState = true;
    std::array<d3d9::DWORD, kSamplerStates> states{};
  };

  // The GL state a render state decides; 0 for one no draw reads.
  static std::uint32_t GroupOf(d3d9::D3DRENDERSTATETYPE state);
  // The state a new or reset device starts with; every binding dropped.
  void ResetState();
  void MakeImplicitBackBuffer();
  // Binds the new object before letting go of the old one, which may then
  // be destroyed.
  template <class T> void Rebind(T *&slot, T *value) {
    if (slot == value)
      return;
    if (value != nullptr)
      value->Bind();
    T *old = slot;
    slot = value;
    if (old != nullptr)
      old->Unbind();
  }

  // Draw and clear: the framebuffer and the fixed-function state.
  void ApplyFramebuffer();
  void ApplyState(std::uint32_t groups);
  // A draw's program, constants, textures and vertex inputs; the refusal's
  // result, or D3D_OK.
  d3d9::HRESULT PrepareDraw(const char *call, bool indexed);
  Program *GetProgram();
  void ApplyConstants(Program &program);
  void ApplyTextures();
  // The area Direct3D clears or draws into: viewport within the scissor.
  d3d9::RECT ClipToViewport(const d3d9::RECT &rect) const;

  d3d9::D3DPRESENT_PARAMETERS parameters_;
  Surface *implicitBackBuffer_ = nullptr;
  bool inScene_ = false;

  // --- Direct3D's records -------------------------------------------------------------
  std::array<d3d9::DWORD, kRenderStates> renderStates_{};
  std::array<Sampler, kSamplers> samplers_{};
  std::array<Stream, kStreams> streams_{};
  IndexBuffer *indices_ = nullptr;
  VertexDeclaration *declaration_ = nullptr;
  VertexShader *vertexShader_ = nullptr;
  PixelShader *pixelShader_ = nullptr;
  std::array<Surface *, kRenderTargets> renderTargets_{};
  Surface *depthStencil_ = nullptr;
  d3d9::D3DVIEWPORT9 viewport_{};
  d3d9::RECT scissor_{};
  std::vector<float> vertexFloats_;
  std::vector<float> pixelFloats_;
  std::vector<d3d9::INT> vertexInts_;
  std::vector<d3d9::INT> pixelInts_;
  std::uint32_t dirty_ = kAll;

  // --- GL ------------------------------------------------------------------------------
  std::array<std::uint32_t, kSamplers> glSamplers_{};
  // Framebuffers by the serials of their four targets and depth surface.
  std::map<std::array<std::uint64_t, kRenderTargets + 1>, std::uint32_t> framebuffers_;
  std::uint32_t framebuffer_ = 0;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::unique_ptr<Program>> programs_;
  Program *program_ = nullptr;
  std::uint64_t boundArraySerial_ = 0;
  std::array<std::uint32_t, 2> boundBlocks_{};
  d3d9::RECT appliedScissor_{};
};

} // namespace v::d3d9gl

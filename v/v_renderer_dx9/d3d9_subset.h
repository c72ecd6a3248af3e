#pragma once

// The part of the Direct3D 9 programming interface that the DX9 back-end
// calls, declared here as plain abstract C++ classes so the back-end builds
// and runs on a platform without Direct3D 9. Names and numeric values follow
// Direct3D 9 (checked against its public documentation); the layout is ours
// and makes no claim to binary compatibility with any Windows component.
//
// An implementation of these classes installs itself as the process's
// runtime (see "Runtime" at the end): the recording fake of the tests, or a
// realisation on top of another graphics API. Everything the back-end needs
// goes through this header; nothing else of Direct3D is assumed.
//
// Reference counting follows Direct3D: an object comes back from a Create or
// Get call holding one reference for the caller, who gives it back with
// Release.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct GLFWwindow;

namespace d3d9 {

// --- basic types -------------------------------------------------------------------

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using SIZE_T = std::size_t;
using D3DCOLOR = DWORD;
using HANDLE = void *;

// A window that a swap chain presents into. On this platform it is the
// window library's window (a GLFWwindow) behind an opaque type.
struct HWND__;
using HWND = HWND__ *;
inline HWND ToHWND(GLFWwindow *window) {
  return reinterpret_cast<HWND>(window);
}
inline GLFWwindow *ToGLFWwindow(HWND window) {
  return reinterpret_cast<GLFWwindow *>(window);
}

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct RGNDATA;

// --- result codes ------------------------------------------------------------------

constexpr HRESULT MakeD3DError(DWORD code) {
  return static_cast<HRESULT>(0x88760000u | code);
}
constexpr HRESULT S_OK = 0;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DError(380);
constexpr HRESULT D3DERR_DEVICELOST = MakeD3DError(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DError(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DError(2154);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DError(2156);

constexpr bool FAILED(HRESULT hr) {
  return hr < 0;
}
constexpr bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}

// --- constants ---------------------------------------------------------------------

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

enum D3DDEVTYPE : DWORD {
  D3DDEVTYPE_HAL = 1,
};

enum D3DFORMAT : DWORD {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_A8 = 28,
  D3DFMT_G16R16 = 34,
  D3DFMT_A8L8 = 51,
  D3DFMT_D32 = 71,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_R16F = 111,
  D3DFMT_G16R16F = 112,
  D3DFMT_A16B16G16R16F = 113,
  D3DFMT_R32F = 114,
  D3DFMT_G32R32F = 115,
  D3DFMT_A32B32G32R32F = 116,
  // Four-character codes, first character in the low byte.
  D3DFMT_DXT1 = 0x31545844, // "DXT1"
  D3DFMT_DXT3 = 0x33545844, // "DXT3"
  D3DFMT_DXT5 = 0x35545844, // "DXT5"
};

// 0 none, 2 to 16 that many samples.
enum D3DMULTISAMPLE_TYPE : DWORD {
  D3DMULTISAMPLE_NONE = 0,
};

enum D3DSWAPEFFECT : DWORD {
  D3DSWAPEFFECT_DISCARD = 1,
};

constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;

enum D3DBACKBUFFER_TYPE : DWORD {
  D3DBACKBUFFER_TYPE_MONO = 0,
};

enum D3DPOOL : DWORD {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
};

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

enum D3DCUBEMAP_FACES : DWORD {
  D3DCUBEMAP_FACE_POSITIVE_X = 0,
  D3DCUBEMAP_FACE_NEGATIVE_X = 1,
  D3DCUBEMAP_FACE_POSITIVE_Y = 2,
  D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
  D3DCUBEMAP_FACE_POSITIVE_Z = 4,
  D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

enum D3DRENDERSTATETYPE : DWORD {
  D3DRS_ZENABLE = 7,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_LIGHTING = 137,
  D3DRS_POINTSIZE = 154, // a float, passed as its bits
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_SLOPESCALEDEPTHBIAS = 175, // a float, passed as its bits
  D3DRS_DEPTHBIAS = 195,           // a float, passed as its bits
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
};

// The bits of a float render-state value.
inline DWORD FloatToDWORD(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline float DWORDToFloat(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
};

enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

enum D3DCULL : DWORD {
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,
  D3DCULL_CCW = 3,
};

constexpr DWORD D3DCOLORWRITEENABLE_RED = 1u << 0;
constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 1u << 1;
constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 1u << 2;
constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 1u << 3;

enum D3DSAMPLERSTATETYPE : DWORD {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
};

enum D3DTEXTUREFILTERTYPE : DWORD {
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
};

enum D3DTEXTUREADDRESS : DWORD {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_CLAMP = 3,
};

enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

enum D3DDECLTYPE : BYTE {
  D3DDECLTYPE_FLOAT1 = 0,
  D3DDECLTYPE_FLOAT2 = 1,
  D3DDECLTYPE_FLOAT3 = 2,
  D3DDECLTYPE_FLOAT4 = 3,
  D3DDECLTYPE_UBYTE4 = 5,
  D3DDECLTYPE_SHORT2 = 6,
  D3DDECLTYPE_SHORT4 = 7,
  D3DDECLTYPE_UBYTE4N = 8,
  D3DDECLTYPE_SHORT2N = 9,
  D3DDECLTYPE_SHORT4N = 10,
  D3DDECLTYPE_USHORT2N = 11,
  D3DDECLTYPE_USHORT4N = 12,
  D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : BYTE {
  D3DDECLMETHOD_DEFAULT = 0,
};

enum D3DDECLUSAGE : BYTE {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_PSIZE = 4,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_TESSFACTOR = 8,
  D3DDECLUSAGE_COLOR = 10,
};

// The stream number of the element that ends a declaration.
constexpr WORD D3DDECL_END_STREAM = 0xFF;

// --- records -----------------------------------------------------------------------

// The fields of the device capabilities that the back-end reads.
struct D3DCAPS9 {
  DWORD MaxSimultaneousTextures;
  DWORD NumSimultaneousRTs;
  // 0xFFFE0000 (vertex) or 0xFFFF0000 (pixel) | major << 8 | minor.
  DWORD VertexShaderVersion;
  DWORD PixelShaderVersion;
};

constexpr DWORD D3DSHADER_VERSION_MAJOR(DWORD version) {
  return (version >> 8) & 0xFF;
}
constexpr DWORD D3DSHADER_VERSION_MINOR(DWORD version) {
  return version & 0xFF;
}

constexpr std::size_t MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER9 {
  char Description[MAX_DEVICE_IDENTIFIER_STRING];
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

struct D3DVIEWPORT9 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
};

struct D3DRECT {
  LONG x1;
  LONG y1;
  LONG x2;
  LONG y2;
};

struct D3DLOCKED_RECT {
  INT Pitch;
  void *pBits;
};

struct D3DVERTEXELEMENT9 {
  WORD Stream;
  WORD Offset;
  BYTE Type;
  BYTE Method;
  BYTE Usage;
  BYTE UsageIndex;
};

// --- interfaces --------------------------------------------------------------------

class IUnknown {
public:
  virtual ULONG AddRef() = 0;
  // Gives one reference back; the object goes when the last one does.
  virtual ULONG Release() = 0;

protected:
  ~IUnknown() = default;
};

class IDirect3DResource9 : public IUnknown {
protected:
  ~IDirect3DResource9() = default;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
  // Null rect: the whole surface.
  virtual HRESULT LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect() = 0;

protected:
  ~IDirect3DSurface9() = default;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
protected:
  ~IDirect3DBaseTexture9() = default;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
  virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel) = 0;
  virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                           DWORD Flags) = 0;
  virtual HRESULT UnlockRect(UINT Level) = 0;

protected:
  ~IDirect3DTexture9() = default;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                    IDirect3DSurface9 **ppCubeMapSurface) = 0;

protected:
  ~IDirect3DCubeTexture9() = default;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
  // Size 0 with offset 0: the whole buffer.
  virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) = 0;
  virtual HRESULT Unlock() = 0;

protected:
  ~IDirect3DVertexBuffer9() = default;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
  virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) = 0;
  virtual HRESULT Unlock() = 0;

protected:
  ~IDirect3DIndexBuffer9() = default;
};

class IDirect3DVertexDeclaration9 : public IUnknown {
protected:
  ~IDirect3DVertexDeclaration9() = default;
};

class IDirect3DVertexShader9 : public IUnknown {
protected:
  ~IDirect3DVertexShader9() = default;
};

class IDirect3DPixelShader9 : public IUnknown {
protected:
  ~IDirect3DPixelShader9() = default;
};

class IDirect3DSwapChain9 : public IUnknown {
public:
  // Null rectangles and region: the whole back buffer into the whole window.
  virtual HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                          const RGNDATA *pDirtyRegion, DWORD dwFlags) = 0;
  virtual HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                IDirect3DSurface9 **ppBackBuffer) = 0;

protected:
  ~IDirect3DSwapChain9() = default;
};

class IDirect3DDevice9 : public IUnknown {
public:
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) = 0;
  virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS *pPresentationParameters,
                                            IDirect3DSwapChain9 **ppSwapChain) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                            D3DMULTISAMPLE_TYPE MultiSample,
                                            DWORD MultisampleQuality, BOOL Discard,
                                            IDirect3DSurface9 **ppSurface,
                                            HANDLE *pSharedHandle) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                              D3DPOOL Pool, IDirect3DSurface9 **ppSurface,
                                              HANDLE *pSharedHandle) = 0;
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9 *pRenderTarget,
                                      IDirect3DSurface9 *pDestSurface) = 0;

  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;

  virtual HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                     IDirect3DVertexBuffer9 **ppVertexBuffer,
                                     HANDLE *pSharedHandle) = 0;
  virtual HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                    IDirect3DIndexBuffer9 **ppIndexBuffer,
                                    HANDLE *pSharedHandle) = 0;
  // The array ends with an element of stream D3DDECL_END_STREAM.
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9 *pVertexElements,
                                          IDirect3DVertexDeclaration9 **ppDecl) = 0;
  virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DTexture9 **ppTexture,
                                HANDLE *pSharedHandle) = 0;
  virtual HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                    D3DPOOL Pool, IDirect3DCubeTexture9 **ppCubeTexture,
                                    HANDLE *pSharedHandle) = 0;
  // pFunction is shader bytecode: a version token, instructions and
  // comments, an end token.
  virtual HRESULT CreateVertexShader(const DWORD *pFunction, IDirect3DVertexShader9 **ppShader) = 0;
  virtual HRESULT CreatePixelShader(const DWORD *pFunction, IDirect3DPixelShader9 **ppShader) = 0;

  virtual HRESULT SetVertexShaderConstantF(UINT StartRegister, const float *pConstantData,
                                           UINT Vector4fCount) = 0;
  virtual HRESULT SetVertexShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                           UINT Vector4iCount) = 0;
  virtual HRESULT SetPixelShaderConstantF(UINT StartRegister, const float *pConstantData,
                                          UINT Vector4fCount) = 0;
  virtual HRESULT SetPixelShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                          UINT Vector4iCount) = 0;

  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT SetScissorRect(const RECT *pRect) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9 *pViewport) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9 *pViewport) = 0;
  virtual HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 *pRenderTarget) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9 *pNewZStencil) = 0;
  virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture) = 0;
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9 *pDecl) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9 *pIndexData) = 0;
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9 *pShader) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9 *pShader) = 0;
  virtual HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                                  UINT OffsetInBytes, UINT Stride) = 0;

  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                UINT PrimitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                       UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                       UINT primCount) = 0;
  // No rectangles (Count 0): the whole viewport.
  virtual HRESULT Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z,
                        DWORD Stencil) = 0;

protected:
  ~IDirect3DDevice9() = default;
};

class IDirect3D9 : public IUnknown {
public:
  virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps) = 0;
  virtual HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                       D3DADAPTER_IDENTIFIER9 *pIdentifier) = 0;
  // D3D_OK when the adapter renders `MultiSampleType` samples into the format.
  virtual HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType,
                                             D3DFORMAT SurfaceFormat, BOOL Windowed,
                                             D3DMULTISAMPLE_TYPE MultiSampleType,
                                             DWORD *pQualityLevels) = 0;
  virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                               DWORD BehaviorFlags, D3DPRESENT_PARAMETERS *pPresentationParameters,
                               IDirect3DDevice9 **ppReturnedDeviceInterface) = 0;

protected:
  ~IDirect3D9() = default;
};

// --- the run-time shader compiler --------------------------------------------------

class ID3DBlob : public IUnknown {
public:
  virtual void *GetBufferPointer() = 0;
  virtual SIZE_T GetBufferSize() = 0;

protected:
  ~ID3DBlob() = default;
};

struct D3D_SHADER_MACRO {
  const char *Name;
  const char *Definition;
};
class ID3DInclude;

using PFN_D3DCOMPILE = HRESULT (*)(const void *pSrcData, SIZE_T SrcDataSize,
                                   const char *pSourceName, const D3D_SHADER_MACRO *pDefines,
                                   ID3DInclude *pInclude, const char *pEntrypoint,
                                   const char *pTarget, UINT Flags1, UINT Flags2, ID3DBlob **ppCode,
                                   ID3DBlob **ppErrorMsgs);

// --- runtime -----------------------------------------------------------------------

// What provides Direct3D 9 in this process. Installed once at start-up by
// the realisation that serves it (the tests install their own).
struct Runtime {
  // Direct3DCreate9: a new interface object, or null.
  IDirect3D9 *(*create)(UINT sdkVersion);
  // Creates a hidden window that swap chains can present into, after the
  // caller has set the window library's hints for decoration and
  // visibility; adds the hints the realisation needs. Null when the window
  // library refuses.
  GLFWwindow *(*createWindow)(int width, int height, const char *title);
  // The size in pixels that a swap chain for the window takes (0 × 0 while
  // it is minimised).
  void (*framebufferSize)(GLFWwindow *window, int *width, int *height);
};

// Installs the runtime (null uninstalls). Every installation starts a new
// generation: objects made under an earlier one are no longer valid.
void InstallRuntime(const Runtime *runtime);
const Runtime *GetRuntime();
// Counts installations; 0 before the first.
unsigned GetRuntimeGeneration();

// The installed runtime's create call; null without a runtime.
IDirect3D9 *Direct3DCreate9(UINT sdkVersion);

// The library that provides the run-time compiler's D3DCompile. Null
// uninstalls; lookups then find nothing. Every installation starts a new
// generation, so what was looked up before is looked up again. `name` says
// in the log what was loaded (a text that lives as long as the process,
// such as a literal); null for none.
void InstallCompiler(PFN_D3DCOMPILE compile, const char *name = nullptr);
// The installed D3DCompile, or null when no compiler library is present.
PFN_D3DCOMPILE FindCompiler();
// The name installed with it; null when none was given.
const char *GetCompilerName();
unsigned GetCompilerGeneration();

} // namespace d3d9

#pragma once

// d3d9rec: a Direct3D 9 implementation for the tests of the DX9 back-end.
// It draws nothing. It records every call as one line of text, keeps the
// bytes of buffers and surfaces in memory (so uploads, locks, clears and
// read-backs can be checked byte by byte), tracks the device's state and
// the reference counts of what it handed out, and fails any call or loses
// the device on demand.
//
// A Recorder installs itself as the process's Direct3D 9 runtime and
// compiler while it lives; the interface object and the device that the
// back-end makes under it are its own and die with it. Windows are real
// windows of the window library (hidden, without a client API), so a test
// that makes render contexts needs an X server.
//
// Lines look like
//   device.SetRenderState(D3DRS_CULLMODE, 1)
//   device.CreateVertexBuffer(48, 0x8, 0, DEFAULT) -> vb#1
//   swapchain#2.Present(null, null, hwnd#1, null, 0) -> D3DERR_DEVICELOST
// with objects named by kind and order of creation, windows by order of
// first appearance, and " -> <result>" after a call that failed or that
// handed out an object or a count.

#include "v_renderer_dx9/d3d9_subset.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace d3d9rec {

using namespace d3d9;

class Recorder;

// Everything the fake hands out. The recorder owns the objects: a Release
// that drops the count to 0 only marks the object released, so a test can
// still look at it (and the recorder notices a use after release).
class Object {
public:
  Object(Recorder &recorder, std::string name, bool defaultPool);
  virtual ~Object();

  Object(const Object &) = delete;
  Object &operator=(const Object &) = delete;

  const std::string &Name() const { return name_; }
  int Refs() const { return refs_; }
  // In the default pool (or a swap chain): must be released before Reset.
  bool InDefaultPool() const { return defaultPool_; }
  // Held by the caller, or one of its parts is.
  virtual bool IsAlive() const { return refs_ > 0; }

  // A Get call handed out one more reference (recorded by the caller).
  void Hold() { ++refs_; }

protected:
  ULONG DoAddRef();
  ULONG DoRelease();

  Recorder &recorder_;
  int refs_ = 1;

private:
  std::string name_;
  bool defaultPool_;
};

// IUnknown of an interface on top of Object.
template <class I> class Unknown : public I, public Object {
public:
  using Object::Object;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }
};

// Bytes per pixel of the formats the fake keeps in memory (0: none kept).
int BytesPerPixel(D3DFORMAT format);
// The row pitch the fake hands out: deliberately wider than a row, so code
// that ignores the pitch writes to the wrong place.
int PitchFor(UINT width, D3DFORMAT format);

class Surface : public Unknown<IDirect3DSurface9> {
public:
  // A surface of a texture, cube or swap chain starts with no reference of
  // its own (its owner hands one out with each Get call); a surface the
  // device creates starts with the caller's.
  Surface(Recorder &recorder, std::string name, UINT width, UINT height, D3DFORMAT format,
          D3DPOOL pool, DWORD usage, bool owned);

  HRESULT LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  // The same as LockRect and UnlockRect but recorded under another name
  // (a texture's LockRect locks its level's surface).
  HRESULT Lock(const std::string &line, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
               DWORD Flags);
  HRESULT Unlock(const std::string &line);

  UINT width;
  UINT height;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD usage;
  // The texture, cube or swap chain the surface belongs to, or null.
  Object *owner = nullptr;
  int pitch;
  std::vector<std::uint8_t> bytes; // rows of `pitch` bytes
  bool locked = false;
  int locks = 0;
  DWORD lastLockFlags = 0;

  std::uint8_t *Pixel(UINT x, UINT y) {
    return bytes.data() + y * pitch + x * BytesPerPixel(format);
  }
  // Writes a 32-bit colour into every pixel of the rectangle (formats of 4
  // bytes only).
  void Fill(const RECT &rect, D3DCOLOR color);
};

template <class I> class BufferObject : public Unknown<I> {
public:
  BufferObject(Recorder &recorder, std::string name, UINT length, DWORD usage, D3DPOOL pool,
               D3DFORMAT format);

  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) override;
  HRESULT Unlock() override;

  DWORD usage;
  D3DPOOL pool;
  D3DFORMAT format; // index buffers
  std::vector<std::uint8_t> bytes;
  bool locked = false;
  int locks = 0;
  DWORD lastLockFlags = 0;
};
using VertexBuffer = BufferObject<IDirect3DVertexBuffer9>;
using IndexBuffer = BufferObject<IDirect3DIndexBuffer9>;

class VertexDeclaration : public Unknown<IDirect3DVertexDeclaration9> {
public:
  using Unknown::Unknown;
  std::vector<D3DVERTEXELEMENT9> elements; // end element not included
};

template <class I> class ShaderObject : public Unknown<I> {
public:
  using Unknown<I>::Unknown;
  std::vector<DWORD> tokens; // end token included
};
using VertexShader = ShaderObject<IDirect3DVertexShader9>;
using PixelShader = ShaderObject<IDirect3DPixelShader9>;

class Texture : public Unknown<IDirect3DTexture9> {
public:
  Texture(Recorder &recorder, std::string name, UINT width, UINT height, DWORD usage,
          D3DFORMAT format, D3DPOOL pool);

  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                   DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;
  bool IsAlive() const override;

  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  Surface *level0;
};

class CubeTexture : public Unknown<IDirect3DCubeTexture9> {
public:
  CubeTexture(Recorder &recorder, std::string name, UINT edge, DWORD usage, D3DFORMAT format,
              D3DPOOL pool);

  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                            IDirect3DSurface9 **ppCubeMapSurface) override;
  bool IsAlive() const override;

  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  std::array<Surface *, 6> faces{};
};

class SwapChain : public Unknown<IDirect3DSwapChain9> {
public:
  SwapChain(Recorder &recorder, std::string name, const D3DPRESENT_PARAMETERS &parameters);

  HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                  const RGNDATA *pDirtyRegion, DWORD dwFlags) override;
  HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9 **ppBackBuffer) override;
  bool IsAlive() const override;

  D3DPRESENT_PARAMETERS parameters;
  Surface *backBuffer;
  int presents = 0;
};

class Blob : public Unknown<ID3DBlob> {
public:
  Blob(Recorder &recorder, std::string name, std::vector<std::uint8_t> bytes);
  void *GetBufferPointer() override { return bytes.data(); }
  SIZE_T GetBufferSize() override { return bytes.size(); }
  std::vector<std::uint8_t> bytes;
};

// What the device has been told, for the tests to look at.
struct DeviceState {
  static constexpr int kSamplers = 16;
  static constexpr int kStreams = 16;
  static constexpr int kRenderTargets = 4;
  struct Stream {
    Object *buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
  };

  std::map<DWORD, DWORD> renderStates;
  std::array<std::map<DWORD, DWORD>, kSamplers> samplerStates;
  std::array<Object *, kSamplers> textures{};
  std::array<Stream, kStreams> streams{};
  Object *indices = nullptr;
  Object *declaration = nullptr;
  Object *vertexShader = nullptr;
  Object *pixelShader = nullptr;
  // Null in slot 0: the device's own back buffer.
  std::array<Surface *, kRenderTargets> renderTargets{};
  Surface *depthStencil = nullptr;
  D3DVIEWPORT9 viewport{};
  RECT scissor{};
  std::vector<float> vertexF = std::vector<float>(256 * 4, 0.0f);
  std::vector<float> pixelF = std::vector<float>(224 * 4, 0.0f);
  std::vector<INT> vertexI = std::vector<INT>(16 * 4, 0);
  std::vector<INT> pixelI = std::vector<INT>(16 * 4, 0);
  bool inScene = false;
  int scenes = 0;
};

class Device : public Unknown<IDirect3DDevice9> {
public:
  Device(Recorder &recorder, std::string name, const D3DPRESENT_PARAMETERS &parameters);

  HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) override;
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS *pPresentationParameters,
                                    IDirect3DSwapChain9 **ppSwapChain) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                    D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                    BOOL Discard, IDirect3DSurface9 **ppSurface,
                                    HANDLE *pSharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DSurface9 **ppSurface,
                                      HANDLE *pSharedHandle) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9 *pRenderTarget,
                              IDirect3DSurface9 *pDestSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer9 **ppVertexBuffer,
                             HANDLE *pSharedHandle) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer9 **ppIndexBuffer, HANDLE *pSharedHandle) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9 *pVertexElements,
                                  IDirect3DVertexDeclaration9 **ppDecl) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                        D3DPOOL Pool, IDirect3DTexture9 **ppTexture,
                        HANDLE *pSharedHandle) override;
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                            D3DPOOL Pool, IDirect3DCubeTexture9 **ppCubeTexture,
                            HANDLE *pSharedHandle) override;
  HRESULT CreateVertexShader(const DWORD *pFunction, IDirect3DVertexShader9 **ppShader) override;
  HRESULT CreatePixelShader(const DWORD *pFunction, IDirect3DPixelShader9 **ppShader) override;
  HRESULT SetVertexShaderConstantF(UINT StartRegister, const float *pConstantData,
                                   UINT Vector4fCount) override;
  HRESULT SetVertexShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                   UINT Vector4iCount) override;
  HRESULT SetPixelShaderConstantF(UINT StartRegister, const float *pConstantData,
                                  UINT Vector4fCount) override;
  HRESULT SetPixelShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                  UINT Vector4iCount) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
  HRESULT SetScissorRect(const RECT *pRect) override;
  HRESULT GetViewport(D3DVIEWPORT9 *pViewport) override;
  HRESULT SetViewport(const D3DVIEWPORT9 *pViewport) override;
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 *pRenderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9 *pNewZStencil) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9 *pDecl) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9 *pIndexData) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9 *pShader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9 *pShader) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                          UINT OffsetInBytes, UINT Stride) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                        UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                               UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                               UINT primCount) override;
  HRESULT Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z,
                DWORD Stencil) override;

  D3DPRESENT_PARAMETERS parameters;
  DeviceState state;

private:
  // The state a new or reset device starts with.
  void ResetState();
  // Faults for bound objects that were released before a draw.
  void CheckBindings(const std::string &call);
};

class Direct3D : public Unknown<IDirect3D9> {
public:
  using Unknown::Unknown;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps) override;
  HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                               D3DADAPTER_IDENTIFIER9 *pIdentifier) override;
  HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                     BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                     DWORD *pQualityLevels) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS *pPresentationParameters,
                       IDirect3DDevice9 **ppReturnedDeviceInterface) override;
};

// One call of D3DCompile as the compiler library received it.
struct CompileCall {
  std::string source; // the bytes passed, up to the first NUL
  SIZE_T length = 0;  // the length passed
  std::string sourceName;
  std::string entryPoint;
  std::string target;
  UINT flags1 = 0;
  UINT flags2 = 0;
  bool defines = false;
  bool include = false;
};

class Recorder {
public:
  // Answers a compile: the result, the bytecode and the error text (an
  // error blob is handed out when the text is not empty).
  using CompileScript = std::function<HRESULT(const CompileCall &, std::vector<std::uint8_t> &code,
                                              std::string &errors)>;

  // Installs itself as the runtime; the compiler library stays absent until
  // InstallCompiler.
  Recorder();
  // Uninstalls itself (runtime and compiler) and frees every object.
  ~Recorder();

  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  // The recorder installed now, or null.
  static Recorder *Current();

  // --- the call log -----------------------------------------------------------------
  const std::vector<std::string> &Calls() const { return calls_; }
  // Every line followed by a line break.
  std::string CallText() const;
  void ClearCalls() { calls_.clear(); }
  // The lines that contain the text, in order.
  std::vector<std::string> CallsContaining(const std::string &text) const;
  // How many lines contain the text.
  std::size_t Count(const std::string &text) const;
  void Record(const std::string &line) { calls_.push_back(line); }

  // Misuse the fake noticed: an object released more often than held, a
  // lock of a locked resource, an unlock without a lock, a use of a released
  // object, a Reset with default-pool objects still held. Empty when the
  // code under test kept the rules.
  const std::vector<std::string> &Faults() const { return faults_; }
  void Fault(const std::string &what) { faults_.push_back(what); }

  // --- the adapter (read when the back-end asks) -----------------------------------
  D3DCAPS9 caps{8, 4, 0xFFFE0300u, 0xFFFF0300u};
  std::string adapterDescription = "d3d9rec recording adapter";
  // Sample counts that CheckDeviceMultiSampleType accepts.
  std::set<DWORD> sampleCounts;

  // --- failures ---------------------------------------------------------------------
  // The next `times` calls of the method fail with `result` and do nothing
  // else. `method` is a method name ("CreateVertexBuffer"), optionally
  // qualified by an object's name ("vb#2.Lock").
  void FailNext(const std::string &method, HRESULT result = E_FAIL, int times = 1);
  // The device is lost: presents answer D3DERR_DEVICELOST and new swap
  // chains and depth-stencil surfaces are refused until a Reset succeeds.
  void LoseDevice() { lost_ = true; }
  bool IsDeviceLost() const { return lost_; }
  // Used by the objects: true (and the result set) when a failure was asked
  // for this call.
  bool Inject(const std::string &object, const char *method, HRESULT &result);

  // --- the compiler library ---------------------------------------------------------
  // Installs D3DCompile; without a script every compile succeeds with a
  // minimal bytecode of the target's version.
  void InstallCompiler(CompileScript script = nullptr);
  const std::vector<CompileCall> &CompileCalls() const { return compileCalls_; }

  // --- windows ----------------------------------------------------------------------
  // The size a window reports from now on, in place of the window library's
  // (0 × 0 stands for a minimised window).
  void SetFramebufferSize(GLFWwindow *window, int width, int height);
  // The size set for the window; false when none was.
  bool WindowSize(GLFWwindow *window, int *width, int *height) const;
  // "hwnd#N", numbered by first appearance; "null" for none.
  std::string WindowName(HWND window);

  // --- objects ----------------------------------------------------------------------
  Direct3D *GetDirect3D() const { return d3d_; }
  Device *GetDevice() const { return device_; }
  // The object of that name, or null.
  Object *Find(const std::string &name) const;
  template <class T> T *FindAs(const std::string &name) const {
    return dynamic_cast<T *>(Find(name));
  }
  // The names of the default-pool objects still held.
  std::vector<std::string> LiveDefaultPoolObjects() const;
  // The names of every object still held (the interface object and the
  // device excepted).
  std::vector<std::string> LiveObjects() const;

  // Creates and keeps an object; its name is `kind` and the next number of
  // that kind.
  template <class T, class... Args> T *Make(const std::string &kind, Args &&...args) {
    auto object = std::make_unique<T>(*this, NextName(kind), std::forward<Args>(args)...);
    T *raw = object.get();
    objects_.push_back(std::move(object));
    return raw;
  }
  // "null" or the object's name.
  static std::string NameOf(const void *iface);
  static Object *ObjectOf(IUnknown *iface);

  void SetDirect3D(Direct3D *d3d) { d3d_ = d3d; }
  void SetDevice(Device *device) { device_ = device; }
  void SetLost(bool lost) { lost_ = lost; }

  HRESULT Compile(const void *pSrcData, SIZE_T SrcDataSize, const char *pSourceName,
                  const D3D_SHADER_MACRO *pDefines, ID3DInclude *pInclude, const char *pEntrypoint,
                  const char *pTarget, UINT Flags1, UINT Flags2, ID3DBlob **ppCode,
                  ID3DBlob **ppErrorMsgs);

private:
  std::string NextName(const std::string &kind);

  Runtime runtime_{};
  std::vector<std::string> calls_;
  std::vector<std::string> faults_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::map<std::string, int> counters_;
  struct Failure {
    HRESULT result;
    int times;
  };
  std::map<std::string, Failure> failures_;
  bool lost_ = false;
  Direct3D *d3d_ = nullptr;
  Device *device_ = nullptr;
  CompileScript compileScript_;
  std::vector<CompileCall> compileCalls_;
  std::map<GLFWwindow *, std::pair<int, int>> sizes_;
  std::map<const void *, std::string> windows_;
};

// --- formatting shared by the objects --------------------------------------------------

std::string ResultName(HRESULT result);
std::string FormatName(D3DFORMAT format);
std::string PoolName(D3DPOOL pool);
std::string Hex(DWORD value);
std::string RectText(const RECT *rect);
std::string PresentText(Recorder &recorder, const D3DPRESENT_PARAMETERS *parameters);
// " -> X" for a failure, "" for success.
std::string Outcome(HRESULT result);

} // namespace d3d9rec

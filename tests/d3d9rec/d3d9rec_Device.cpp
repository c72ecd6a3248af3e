#include "d3d9rec_Recorder.h"

#include <Poco/Format.h>

#include <algorithm>
#include <sstream>

namespace d3d9rec {

namespace {

// Gives the log a symbolic name for the states that ResetState also lists. Other values still get
// a distinct text: 999 becomes "state(999)". A state added to ResetState should get a case here
// too, or its log lines show just the number.
std::string RenderStateName(D3DRENDERSTATETYPE state) {
  switch (state) {
  case D3DRS_ZENABLE:
    return "D3DRS_ZENABLE";
  case D3DRS_ZWRITEENABLE:
    return "D3DRS_ZWRITEENABLE";
  case D3DRS_SRCBLEND:
    return "D3DRS_SRCBLEND";
  case D3DRS_DESTBLEND:
    return "D3DRS_DESTBLEND";
  case D3DRS_CULLMODE:
    return "D3DRS_CULLMODE";
  case D3DRS_ZFUNC:
    return "D3DRS_ZFUNC";
  case D3DRS_ALPHABLENDENABLE:
    return "D3DRS_ALPHABLENDENABLE";
  case D3DRS_LIGHTING:
    return "D3DRS_LIGHTING";
  case D3DRS_POINTSIZE:
    return "D3DRS_POINTSIZE";
  case D3DRS_COLORWRITEENABLE:
    return "D3DRS_COLORWRITEENABLE";
  case D3DRS_SCISSORTESTENABLE:
    return "D3DRS_SCISSORTESTENABLE";
  case D3DRS_SLOPESCALEDEPTHBIAS:
    return "D3DRS_SLOPESCALEDEPTHBIAS";
  case D3DRS_DEPTHBIAS:
    return "D3DRS_DEPTHBIAS";
  case D3DRS_SEPARATEALPHABLENDENABLE:
    return "D3DRS_SEPARATEALPHABLENDENABLE";
  case D3DRS_SRCBLENDALPHA:
    return "D3DRS_SRCBLENDALPHA";
  case D3DRS_DESTBLENDALPHA:
    return "D3DRS_DESTBLENDALPHA";
  }
  // Poco::format checks the argument's exact type against the specifier, so the enum has to be
  // cast to unsigned for %u.
  return Poco::format("state(%u)", static_cast<unsigned>(state));
}

// Direct3D passes these states as the bit pattern of a float inside a DWORD. SetRenderState uses
// this test to log the float instead of a large, meaningless integer.
bool IsFloatState(D3DRENDERSTATETYPE state) {
  return state == D3DRS_POINTSIZE || state == D3DRS_DEPTHBIAS || state == D3DRS_SLOPESCALEDEPTHBIAS;
}

std::string SamplerStateName(D3DSAMPLERSTATETYPE type) {
  switch (type) {
  case D3DSAMP_ADDRESSU:
    return "D3DSAMP_ADDRESSU";
  case D3DSAMP_ADDRESSV:
    return "D3DSAMP_ADDRESSV";
  case D3DSAMP_MAGFILTER:
    return "D3DSAMP_MAGFILTER";
  case D3DSAMP_MINFILTER:
    return "D3DSAMP_MINFILTER";
  }
  return Poco::format("sampler(%u)", static_cast<unsigned>(type));
}

std::string PrimitiveName(D3DPRIMITIVETYPE type) {
  switch (type) {
  case D3DPT_POINTLIST:
    return "POINTLIST";
  case D3DPT_LINELIST:
    return "LINELIST";
  case D3DPT_LINESTRIP:
    return "LINESTRIP";
  case D3DPT_TRIANGLELIST:
    return "TRIANGLELIST";
  case D3DPT_TRIANGLESTRIP:
    return "TRIANGLESTRIP";
  case D3DPT_TRIANGLEFAN:
    return "TRIANGLEFAN";
  }
  return Poco::format("primitive(%u)", static_cast<unsigned>(type));
}

// The depth formats that CreateDepthStencilSurface accepts; a format missing here makes that call
// return D3DERR_INVALIDCALL.
bool IsDepthFormat(D3DFORMAT format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D32;
}

// Prints count registers of four components each, with a bar between registers. Two registers
// holding 1 to 8 give "[ 1 2 3 4 | 5 6 7 8 ]", and a count of 0 gives "[ ]". It reads count * 4
// values from data, which must not be null.
template <class T> std::string Registers(const T *data, UINT count) {
  std::ostringstream out;
  out << "[";
  for (UINT r = 0; r < count; ++r) {
    if (r > 0)
      out << " |";
    for (int c = 0; c < 4; ++c)
      out << " " << data[r * 4 + c];
  }
  out << " ]";
  return out.str();
}

// A shader's tokens up to and including the end token; empty when no end
// token comes within a generous bound.
std::vector<DWORD> ShaderTokens(const DWORD *function) {
  // Bounds the walk when the input has no end token. The function pointer carries no length, so
  // the end token is what normally stops the reading.
  constexpr std::size_t kMaxTokens = 1u << 20;
  std::vector<DWORD> tokens;
  if (function == nullptr)
    return tokens;
  for (std::size_t i = 0; i < kMaxTokens; ++i) {
    tokens.push_back(function[i]);
    // Index 0 is the version token, so neither this test nor the comment test below looks at it.
    if (i > 0 && function[i] == 0x0000FFFFu)
      return tokens;
    if (i > 0 && (function[i] & 0xFFFFu) == 0xFFFEu) {
      // The comment's length in words sits in bits 16 to 30, so 0x0004FFFE announces 4 words. They
      // are copied without being examined, because a payload word may equal the end token and
      // would otherwise cut the shader short.
      const DWORD words = (function[i] >> 16) & 0x7FFFu;
      // The increment inside the body leaves i on the last payload word, and the outer loop then
      // moves on to the next token.
      for (DWORD w = 0; w < words && i + 1 < kMaxTokens; ++w)
        tokens.push_back(function[++i]);
    }
  }
  // Reaching the bound drops what was collected, so callers see the same empty result as for a
  // null pointer and can test for both with empty().
  return {};
}

} // namespace

Device::Device(Recorder &recorder, std::string name, const D3DPRESENT_PARAMETERS &p)
    : Unknown(recorder, std::move(name), false), parameters(p) {
  // ResetState reads the back buffer size and the depth setting from parameters, so it has to run
  // after the initializer has copied them.
  ResetState();
}

// Brings the device to its state after creation or a successful Reset. It depends on parameters
// alone, so Reset has to store the new ones before calling it.
void Device::ResetState() {
  const bool depth = parameters.EnableAutoDepthStencil != 0;
  // Assigning a fresh DeviceState also discards bindings and shader constants, not just the states
  // refilled below.
  state = DeviceState{};
  // Direct3D's documented defaults. Depth testing starts enabled exactly when the device was asked
  // for an automatic depth buffer. Point size is stored as the bits of 1.0f, 0x3F800000, while the
  // two depth biases can be plain 0 because that is also the bit pattern of 0.0f.
  state.renderStates = {
      {D3DRS_ZENABLE, depth ? 1u : 0u},
      {D3DRS_ZWRITEENABLE, 1},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHABLENDENABLE, 0},
      {D3DRS_LIGHTING, 1},
      {D3DRS_POINTSIZE, FloatToDWORD(1.0f)},
      {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_SCISSORTESTENABLE, 0},
      {D3DRS_SLOPESCALEDEPTHBIAS, 0},
      {D3DRS_DEPTHBIAS, 0},
      {D3DRS_SEPARATEALPHABLENDENABLE, 0},
      {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
      {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
  };
  for (auto &sampler : state.samplerStates) {
    sampler = {{D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
               {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
               {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
               {D3DSAMP_MINFILTER, D3DTEXF_POINT}};
  }
  // Viewport and scissor both cover the whole back buffer, so a 640 by 480 device gets the scissor
  // {0, 0, 640, 480}.
  state.viewport =
      D3DVIEWPORT9{0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
  state.scissor = RECT{0, 0, static_cast<LONG>(parameters.BackBufferWidth),
                       static_cast<LONG>(parameters.BackBufferHeight)};
}

// Reports a fault for each slot that still refers to a released object; an object bound in two
// slots is reported twice. The draw call is not stopped and keeps its result. The check calls
// IsAlive and Name on the stored pointers, so a released object has to stay in memory for as long
// as it may be bound.
void Device::CheckBindings(const std::string &call) {
  auto check = [&](const Object *object) {
    if (object != nullptr && !object->IsAlive())
      recorder_.Fault(call + " with " + object->Name() + " bound after its release");
  };
  for (const Object *texture : state.textures)
    check(texture);
  for (const DeviceState::Stream &stream : state.streams)
    check(stream.buffer);
  check(state.indices);
  check(state.declaration);
  check(state.vertexShader);
  check(state.pixelShader);
  for (const Surface *target : state.renderTargets)
    check(target);
  check(state.depthStencil);
}

// --- presentation and reset -------------------------------------------------------------

HRESULT Device::Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) {
  // The three refusals, injected, null parameters and live default-pool objects, leave parameters
  // and state as they were. A lost device is no reason to refuse, as a successful Reset is what
  // ends the loss.
  HRESULT result = S_OK;
  const std::string line =
      Name() + ".Reset(" + PresentText(recorder_, pPresentationParameters) + ")";
  // Direct3D 9 requires default-pool resources to be released before Reset. The names are
  // collected so that the fault message tells which objects were still held.
  const std::vector<std::string> live = recorder_.LiveDefaultPoolObjects();
  if (recorder_.Inject(Name(), "Reset", result)) {
  } else if (pPresentationParameters == nullptr) {
    result = D3DERR_INVALIDCALL;
  } else if (!live.empty()) {
    std::string names;
    for (const std::string &name : live)
      names += " " + name;
    recorder_.Fault("Reset with default-pool objects held:" + names);
    result = D3DERR_INVALIDCALL;
  } else {
    // The lost flag is cleared only on this path, so after a refused Reset the create calls that
    // test it keep returning D3DERR_DEVICELOST.
    recorder_.SetLost(false);
    parameters = *pPresentationParameters;
    ResetState();
  }
  recorder_.Record(line + " -> " + ResultName(result));
  return result;
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS *pPresentationParameters,
                                          IDirect3DSwapChain9 **ppSwapChain) {
  HRESULT result = S_OK;
  std::string handed;
  // The text is built before the work and the result is appended at the end, so refused calls are
  // logged with their arguments too.
  const std::string line = Name() + ".CreateAdditionalSwapChain(" +
                           PresentText(recorder_, pPresentationParameters) + ")";
  if (recorder_.Inject(Name(), "CreateAdditionalSwapChain", result)) {
  } else if (recorder_.IsDeviceLost()) {
    // The loss test precedes the argument checks, so a lost device answers D3DERR_DEVICELOST even
    // when the arguments are also bad.
    result = D3DERR_DEVICELOST;
  } else if (pPresentationParameters == nullptr || ppSwapChain == nullptr ||
             pPresentationParameters->BackBufferWidth == 0 ||
             pPresentationParameters->BackBufferHeight == 0) {
    result = D3DERR_INVALIDCALL;
  } else {
    SwapChain *chain = recorder_.Make<SwapChain>("swapchain", *pPresentationParameters);
    *ppSwapChain = chain;
    handed = chain->Name();
  }
  // A failed create clears the caller's pointer, so no stale value from an earlier call is
  // mistaken for a new object. The other create calls follow the same rule.
  if (FAILED(result) && ppSwapChain != nullptr)
    *ppSwapChain = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                          D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                          BOOL Discard, IDirect3DSurface9 **ppSurface,
                                          HANDLE *pSharedHandle) {
  HRESULT result = S_OK;
  std::string handed;
  // Poco's %s expects a std::string, hence the wrapped literal for the shared handle. The handle,
  // the multisample values and Discard go into the log but do not shape the surface.
  const std::string line = Poco::format(
      "%s.CreateDepthStencilSurface(%u, %u, %s, %u, %u, %d, %s)", Name(), Width, Height,
      FormatName(Format), static_cast<unsigned>(MultiSample), MultisampleQuality, Discard,
      std::string(pSharedHandle != nullptr ? "handle" : "null"));
  if (recorder_.Inject(Name(), "CreateDepthStencilSurface", result)) {
  } else if (recorder_.IsDeviceLost()) {
    result = D3DERR_DEVICELOST;
  } else if (ppSurface == nullptr || Width == 0 || Height == 0 || !IsDepthFormat(Format)) {
    result = D3DERR_INVALIDCALL;
  } else {
    // The surface goes into the default pool, as the call has no pool argument. The depth usage is
    // what SetDepthStencilSurface later looks for before it accepts a surface.
    Surface *surface = recorder_.Make<Surface>("surface", Width, Height, Format, D3DPOOL_DEFAULT,
                                               D3DUSAGE_DEPTHSTENCIL, true);
    *ppSurface = surface;
    handed = surface->Name();
  }
  if (FAILED(result) && ppSurface != nullptr)
    *ppSurface = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9 **ppSurface, HANDLE *pSharedHandle) {
  HRESULT result = S_OK;
  std::string handed;
  const std::string line = Poco::format("%s.CreateOffscreenPlainSurface(%u, %u, %s, %s, %s)",
                                        Name(), Width, Height, FormatName(Format), PoolName(Pool),
                                        std::string(pSharedHandle != nullptr ? "handle" : "null"));
  // Unlike CreateDepthStencilSurface, this does not ask whether the device is lost. The managed
  // pool is refused because Direct3D 9 does not allow it for plain surfaces.
  if (recorder_.Inject(Name(), "CreateOffscreenPlainSurface", result)) {
  } else if (ppSurface == nullptr || Width == 0 || Height == 0 || Format == D3DFMT_UNKNOWN ||
             Pool == D3DPOOL_MANAGED) {
    result = D3DERR_INVALIDCALL;
  } else {
    // Usage 0 marks a surface that is neither a render target nor a depth buffer, so
    // SetRenderTarget and SetDepthStencilSurface turn it down.
    Surface *surface =
        recorder_.Make<Surface>("surface", Width, Height, Format, Pool, DWORD{0}, true);
    *ppSurface = surface;
    handed = surface->Name();
  }
  if (FAILED(result) && ppSurface != nullptr)
    *ppSurface = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9 *pRenderTarget,
                                    IDirect3DSurface9 *pDestSurface) {
  HRESULT result = S_OK;
  // The cast yields null for an object that is not a Surface, so the null test below covers wrong
  // types as well.
  auto *source = dynamic_cast<Surface *>(Recorder::ObjectOf(pRenderTarget));
  auto *target = dynamic_cast<Surface *>(Recorder::ObjectOf(pDestSurface));
  // The copy neither scales nor converts: source and destination must agree in width, height and
  // format, the source must be a render target and the destination must lie in system memory.
  if (recorder_.Inject(Name(), "GetRenderTargetData", result)) {
  } else if (source == nullptr || target == nullptr ||
             (source->usage & D3DUSAGE_RENDERTARGET) == 0 || target->pool != D3DPOOL_SYSTEMMEM ||
             source->width != target->width || source->height != target->height ||
             source->format != target->format) {
    result = D3DERR_INVALIDCALL;
  } else {
    // Only the pixels of a row are copied, without its padding, and each side advances by its own
    // pitch. A row of 3 pixels at 4 bytes copies 12 bytes even if the two pitches differ.
    const std::size_t row = static_cast<std::size_t>(source->width) * BytesPerPixel(source->format);
    for (UINT y = 0; y < source->height; ++y)
      std::copy_n(source->bytes.data() + y * source->pitch, row,
                  target->bytes.data() + y * target->pitch);
  }
  recorder_.Record(Poco::format("%s.GetRenderTargetData(%s, %s)", Name(),
                                Recorder::NameOf(pRenderTarget), Recorder::NameOf(pDestSurface)) +
                   Outcome(result));
  return result;
}

// Scenes do not nest: a second BeginScene before EndScene is refused and not counted. The counter
// therefore holds the scenes that were really opened since state was last replaced.
HRESULT Device::BeginScene() {
  HRESULT result = S_OK;
  if (recorder_.Inject(Name(), "BeginScene", result)) {
  } else if (state.inScene) {
    result = D3DERR_INVALIDCALL;
  } else {
    state.inScene = true;
    ++state.scenes;
  }
  recorder_.Record(Name() + ".BeginScene()" + Outcome(result));
  return result;
}

// Closes the scene that BeginScene opened. If an injected failure hits this call, the scene stays
// open and the next BeginScene is refused.
HRESULT Device::EndScene() {
  HRESULT result = S_OK;
  if (recorder_.Inject(Name(), "EndScene", result)) {
  } else if (!state.inScene) {
    result = D3DERR_INVALIDCALL;
  } else {
    state.inScene = false;
  }
  recorder_.Record(Name() + ".EndScene()" + Outcome(result));
  return result;
}

// --- resources --------------------------------------------------------------------------

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9 **ppVertexBuffer, HANDLE *pSharedHandle) {
  // FVF is logged but not stored. There is no test for a lost device here, so a caller can create
  // buffers before the Reset that ends the loss.
  HRESULT result = S_OK;
  std::string handed;
  const std::string line =
      Poco::format("%s.CreateVertexBuffer(%u, %s, %u, %s, %s)", Name(), Length, Hex(Usage), FVF,
                   PoolName(Pool), std::string(pSharedHandle != nullptr ? "handle" : "null"));
  if (recorder_.Inject(Name(), "CreateVertexBuffer", result)) {
  } else if (ppVertexBuffer == nullptr || Length == 0) {
    result = D3DERR_INVALIDCALL;
  } else {
    // Vertex buffers have no element format, so D3DFMT_UNKNOWN fills the place where
    // CreateIndexBuffer passes its index format.
    VertexBuffer *buffer = recorder_.Make<VertexBuffer>("vb", Length, Usage, Pool, D3DFMT_UNKNOWN);
    *ppVertexBuffer = buffer;
    handed = buffer->Name();
  }
  if (FAILED(result) && ppVertexBuffer != nullptr)
    *ppVertexBuffer = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9 **ppIndexBuffer, HANDLE *pSharedHandle) {
  HRESULT result = S_OK;
  std::string handed;
  const std::string line = Poco::format("%s.CreateIndexBuffer(%u, %s, %s, %s, %s)", Name(), Length,
                                        Hex(Usage), FormatName(Format), PoolName(Pool),
                                        std::string(pSharedHandle != nullptr ? "handle" : "null"));
  // An index buffer's format sets the width of its indices, so the 16-bit and 32-bit index formats
  // are the two that pass.
  if (recorder_.Inject(Name(), "CreateIndexBuffer", result)) {
  } else if (ppIndexBuffer == nullptr || Length == 0 ||
             (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32)) {
    result = D3DERR_INVALIDCALL;
  } else {
    IndexBuffer *buffer = recorder_.Make<IndexBuffer>("ib", Length, Usage, Pool, Format);
    *ppIndexBuffer = buffer;
    handed = buffer->Name();
  }
  if (FAILED(result) && ppIndexBuffer != nullptr)
    *ppIndexBuffer = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9 *pVertexElements,
                                        IDirect3DVertexDeclaration9 **ppDecl) {
  // Direct3D 9 takes at most 64 elements before the end element.
  constexpr int kMaxElements = 64;
  HRESULT result = S_OK;
  std::string handed;
  std::vector<D3DVERTEXELEMENT9> elements;
  bool ended = false;
  // The bound is inclusive so that the end element may follow 64 real ones, at index 64. If none
  // is found by then, or the pointer is null, ended stays false and the call is refused.
  for (int i = 0; pVertexElements != nullptr && i <= kMaxElements; ++i) {
    if (pVertexElements[i].Stream == D3DDECL_END_STREAM) {
      ended = true;
      break;
    }
    elements.push_back(pVertexElements[i]);
  }
  std::ostringstream text;
  text << Name() << ".CreateVertexDeclaration([";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const D3DVERTEXELEMENT9 &e = elements[i];
    // The byte-sized fields are cast to int because a stream would print them as characters. A
    // three-float position at the start of stream 0 reads "{0,0,2,0,0,0}".
    text << (i > 0 ? " " : "") << "{" << e.Stream << "," << e.Offset << "," << int(e.Type) << ","
         << int(e.Method) << "," << int(e.Usage) << "," << int(e.UsageIndex) << "}";
  }
  text << "])";
  if (recorder_.Inject(Name(), "CreateVertexDeclaration", result)) {
  } else if (ppDecl == nullptr || !ended) {
    result = D3DERR_INVALIDCALL;
  } else {
    VertexDeclaration *declaration = recorder_.Make<VertexDeclaration>("decl", false);
    // The end element is not part of the stored list, so its size is the number of real elements.
    declaration->elements = elements;
    *ppDecl = declaration;
    handed = declaration->Name();
  }
  if (FAILED(result) && ppDecl != nullptr)
    *ppDecl = nullptr;
  recorder_.Record(text.str() + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DTexture9 **ppTexture, HANDLE *pSharedHandle) {
  HRESULT result = S_OK;
  std::string handed;
  const std::string line =
      Poco::format("%s.CreateTexture(%u, %u, %u, %s, %s, %s, %s)", Name(), Width, Height, Levels,
                   Hex(Usage), FormatName(Format), PoolName(Pool),
                   std::string(pSharedHandle != nullptr ? "handle" : "null"));
  // Direct3D 9 allows render target and depth textures in the default pool only. A managed texture
  // with D3DUSAGE_RENDERTARGET therefore gets D3DERR_INVALIDCALL.
  const bool gpuOnly = (Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  if (recorder_.Inject(Name(), "CreateTexture", result)) {
  } else if (ppTexture == nullptr || Width == 0 || Height == 0 || Levels != 1 ||
             Format == D3DFMT_UNKNOWN || (gpuOnly && Pool != D3DPOOL_DEFAULT)) {
    result = D3DERR_INVALIDCALL;
  } else {
    Texture *texture = recorder_.Make<Texture>("tex", Width, Height, Usage, Format, Pool);
    *ppTexture = texture;
    handed = texture->Name();
  }
  if (FAILED(result) && ppTexture != nullptr)
    *ppTexture = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                  D3DPOOL Pool, IDirect3DCubeTexture9 **ppCubeTexture,
                                  HANDLE *pSharedHandle) {
  HRESULT result = S_OK;
  std::string handed;
  const std::string line =
      Poco::format("%s.CreateCubeTexture(%u, %u, %s, %s, %s, %s)", Name(), EdgeLength, Levels,
                   Hex(Usage), FormatName(Format), PoolName(Pool),
                   std::string(pSharedHandle != nullptr ? "handle" : "null"));
  // A single edge length serves as width and height, and as with CreateTexture the cube must have
  // exactly one level.
  if (recorder_.Inject(Name(), "CreateCubeTexture", result)) {
  } else if (ppCubeTexture == nullptr || EdgeLength == 0 || Levels != 1 ||
             Format == D3DFMT_UNKNOWN) {
    result = D3DERR_INVALIDCALL;
  } else {
    CubeTexture *cube = recorder_.Make<CubeTexture>("cube", EdgeLength, Usage, Format, Pool);
    *ppCubeTexture = cube;
    handed = cube->Name();
  }
  if (FAILED(result) && ppCubeTexture != nullptr)
    *ppCubeTexture = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

// Shared body of the two shader calls, which differ in the class made, the name prefix and the
// version they accept. As a free function it has no Name() or recorder_, so both are passed in.
template <class Shader, class Interface>
static HRESULT CreateShader(Recorder &recorder, const std::string &device, const char *method,
                            const char *kind, DWORD versionPrefix, const DWORD *pFunction,
                            Interface **ppShader) {
  HRESULT result = S_OK;
  std::string handed;
  std::vector<DWORD> tokens = ShaderTokens(pFunction);
  // The upper half of the first token tells the shader kind: 0xFFFE0300 shifted right by 16 is
  // 0xFFFE, a vertex shader. Empty tokens, from a null pointer or a missing end token, are caught
  // before tokens[0] is read.
  if (recorder.Inject(device, method, result)) {
  } else if (ppShader == nullptr || tokens.empty() || (tokens[0] >> 16) != versionPrefix) {
    result = D3DERR_INVALIDCALL;
  } else {
    Shader *shader = recorder.Make<Shader>(kind, false);
    shader->tokens = std::move(tokens);
    *ppShader = shader;
    handed = shader->Name();
  }
  if (FAILED(result) && ppShader != nullptr)
    *ppShader = nullptr;
  // The tokens are counted anew from pFunction because a successful create has moved the vector
  // into the shader.
  recorder.Record(Poco::format("%s.%s(%z tokens) -> %s", device, std::string(method),
                               ShaderTokens(pFunction).size(),
                               SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

// Supplies the vertex kind: a pixel shader's bytecode, whose version starts with 0xFFFF, fails the
// prefix test in CreateShader.
HRESULT Device::CreateVertexShader(const DWORD *pFunction, IDirect3DVertexShader9 **ppShader) {
  return CreateShader<VertexShader>(recorder_, Name(), "CreateVertexShader", "vs", 0xFFFEu,
                                    pFunction, ppShader);
}

HRESULT Device::CreatePixelShader(const DWORD *pFunction, IDirect3DPixelShader9 **ppShader) {
  return CreateShader<PixelShader>(recorder_, Name(), "CreatePixelShader", "ps", 0xFFFFu, pFunction,
                                   ppShader);
}

// --- constants --------------------------------------------------------------------------

template <class T>
static HRESULT SetConstants(Recorder &recorder, const std::string &line, std::vector<T> &file,
                            UINT start, const T *data, UINT count) {
  // The register file is a flat array with four values per register. With start 2 and count 3 the
  // call needs a file of at least 20 values and writes elements 8 to 19.
  HRESULT result = S_OK;
  if (data == nullptr || static_cast<std::size_t>(start + count) * 4 > file.size())
    result = D3DERR_INVALIDCALL;
  else
    std::copy_n(data, count * 4, file.begin() + static_cast<std::ptrdiff_t>(start) * 4);
  // The line arrives open, ending after the start register; here it gains the values, the count
  // and the closing bracket. Values are logged even when the range is refused, so a non-null data
  // must hold count * 4 of them in either case.
  recorder.Record(line + (data != nullptr ? Registers(data, count) : std::string("null")) +
                  Poco::format(", %u)", count) + Outcome(result));
  return result;
}

// The four constant setters differ only in the log prefix and the register file they hand on. One
// register at 4 is logged as "SetVertexShaderConstantF(4, [ 1 0 0 0 ], 1)" after the device name.
HRESULT Device::SetVertexShaderConstantF(UINT StartRegister, const float *pConstantData,
                                         UINT Vector4fCount) {
  return SetConstants(recorder_,
                      Poco::format("%s.SetVertexShaderConstantF(%u, ", Name(), StartRegister),
                      state.vertexF, StartRegister, pConstantData, Vector4fCount);
}

HRESULT Device::SetVertexShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                         UINT Vector4iCount) {
  return SetConstants(recorder_,
                      Poco::format("%s.SetVertexShaderConstantI(%u, ", Name(), StartRegister),
                      state.vertexI, StartRegister, pConstantData, Vector4iCount);
}

HRESULT Device::SetPixelShaderConstantF(UINT StartRegister, const float *pConstantData,
                                        UINT Vector4fCount) {
  return SetConstants(recorder_,
                      Poco::format("%s.SetPixelShaderConstantF(%u, ", Name(), StartRegister),
                      state.pixelF, StartRegister, pConstantData, Vector4fCount);
}

HRESULT Device::SetPixelShaderConstantI(UINT StartRegister, const INT *pConstantData,
                                        UINT Vector4iCount) {
  return SetConstants(recorder_,
                      Poco::format("%s.SetPixelShaderConstantI(%u, ", Name(), StartRegister),
                      state.pixelI, StartRegister, pConstantData, Vector4iCount);
}

// --- state ------------------------------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  // Any state and value is accepted and kept, including states that RenderStateName can show only
  // by number.
  state.renderStates[State] = Value;
  std::ostringstream value;
  // The stored value stays the raw DWORD; just the log text is decoded. A point size of 0x3F800000
  // is logged as "1f".
  if (IsFloatState(State))
    value << DWORDToFloat(Value) << "f";
  else
    value << Value;
  recorder_.Record(Name() + ".SetRenderState(" + RenderStateName(State) + ", " + value.str() + ")");
  return S_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  HRESULT result = S_OK;
  // The index is checked before the array access, so a sampler out of range changes nothing but is
  // still logged.
  if (Sampler >= static_cast<DWORD>(DeviceState::kSamplers))
    result = D3DERR_INVALIDCALL;
  else
    state.samplerStates[Sampler][Type] = Value;
  recorder_.Record(Poco::format("%s.SetSamplerState(%u, %s, %u)", Name(), Sampler,
                                SamplerStateName(Type), Value) +
                   Outcome(result));
  return result;
}

// The rectangle is kept as given, without clipping it to a target. Clear takes it into account
// only while D3DRS_SCISSORTESTENABLE is on.
HRESULT Device::SetScissorRect(const RECT *pRect) {
  HRESULT result = S_OK;
  if (pRect == nullptr)
    result = D3DERR_INVALIDCALL;
  else
    state.scissor = *pRect;
  recorder_.Record(Name() + ".SetScissorRect(" + RectText(pRect) + ")" + Outcome(result));
  return result;
}

HRESULT Device::GetViewport(D3DVIEWPORT9 *pViewport) {
  HRESULT result = S_OK;
  if (pViewport == nullptr)
    result = D3DERR_INVALIDCALL;
  else
    *pViewport = state.viewport;
  // Logs the stored viewport and not *pViewport, since the pointer may be null at this point.
  recorder_.Record(Poco::format("%s.GetViewport() -> {%u, %u, %u, %u}", Name(), state.viewport.X,
                                state.viewport.Y, state.viewport.Width, state.viewport.Height));
  return result;
}

// Replaces the whole viewport, depth range included. Clear fills the area set here, so this call
// decides which pixels change.
HRESULT Device::SetViewport(const D3DVIEWPORT9 *pViewport) {
  HRESULT result = S_OK;
  std::string text = "null";
  if (pViewport == nullptr) {
    result = D3DERR_INVALIDCALL;
  } else {
    state.viewport = *pViewport;
    std::ostringstream out;
    out << "{" << pViewport->X << ", " << pViewport->Y << ", " << pViewport->Width << ", "
        << pViewport->Height << ", " << pViewport->MinZ << ", " << pViewport->MaxZ << "}";
    text = out.str();
  }
  recorder_.Record(Name() + ".SetViewport(" + text + ")" + Outcome(result));
  return result;
}

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9 *pRenderTarget) {
  HRESULT result = S_OK;
  auto *surface = dynamic_cast<Surface *>(Recorder::ObjectOf(pRenderTarget));
  // A slot must lie within both the reported device caps and the array that holds the targets.
  // Slot 0 cannot be emptied, whereas null in a higher slot unbinds it.
  if (RenderTargetIndex >= recorder_.caps.NumSimultaneousRTs ||
      RenderTargetIndex >= static_cast<DWORD>(DeviceState::kRenderTargets) ||
      (RenderTargetIndex == 0 && surface == nullptr) ||
      (surface != nullptr && (surface->usage & D3DUSAGE_RENDERTARGET) == 0)) {
    result = D3DERR_INVALIDCALL;
  } else {
    // Binding a released surface is a test fault but not an error result: the surface is bound all
    // the same and the caller gets S_OK.
    if (surface != nullptr && !surface->IsAlive())
      recorder_.Fault("SetRenderTarget with " + surface->Name() + " after its release");
    state.renderTargets[RenderTargetIndex] = surface;
    // Callers must therefore set their own viewport and scissor after binding slot 0, not before.
    // Binding a 256 by 128 surface there gives the scissor {0, 0, 256, 128}; higher slots leave
    // both untouched.
    if (RenderTargetIndex == 0) {
      // A new first target resets the viewport and the scissor rectangle
      // to the whole of it.
      state.viewport = D3DVIEWPORT9{0, 0, surface->width, surface->height, 0.0f, 1.0f};
      state.scissor =
          RECT{0, 0, static_cast<LONG>(surface->width), static_cast<LONG>(surface->height)};
    }
  }
  recorder_.Record(Poco::format("%s.SetRenderTarget(%u, %s)", Name(), RenderTargetIndex,
                                Recorder::NameOf(pRenderTarget)) +
                   Outcome(result));
  return result;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9 *pNewZStencil) {
  HRESULT result = S_OK;
  auto *surface = dynamic_cast<Surface *>(Recorder::ObjectOf(pNewZStencil));
  // Null is valid and unbinds the depth buffer, after which Clear refuses the depth and stencil
  // flags.
  if (surface != nullptr && (surface->usage & D3DUSAGE_DEPTHSTENCIL) == 0)
    result = D3DERR_INVALIDCALL;
  else
    state.depthStencil = surface;
  recorder_.Record(Name() + ".SetDepthStencilSurface(" + Recorder::NameOf(pNewZStencil) + ")" +
                   Outcome(result));
  return result;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture) {
  HRESULT result = S_OK;
  if (Stage >= static_cast<DWORD>(DeviceState::kSamplers))
    result = D3DERR_INVALIDCALL;
  else
    state.textures[Stage] = Recorder::ObjectOf(pTexture);
  recorder_.Record(
      Poco::format("%s.SetTexture(%u, %s)", Name(), Stage, Recorder::NameOf(pTexture)) +
      Outcome(result));
  return result;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9 *pDecl) {
  state.declaration = Recorder::ObjectOf(pDecl);
  recorder_.Record(Name() + ".SetVertexDeclaration(" + Recorder::NameOf(pDecl) + ")");
  return S_OK;
}

// While no index buffer is bound, DrawIndexedPrimitive returns D3DERR_INVALIDCALL.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9 *pIndexData) {
  state.indices = Recorder::ObjectOf(pIndexData);
  recorder_.Record(Name() + ".SetIndices(" + Recorder::NameOf(pIndexData) + ")");
  return S_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9 *pShader) {
  state.vertexShader = Recorder::ObjectOf(pShader);
  recorder_.Record(Name() + ".SetVertexShader(" + Recorder::NameOf(pShader) + ")");
  return S_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9 *pShader) {
  state.pixelShader = Recorder::ObjectOf(pShader);
  recorder_.Record(Name() + ".SetPixelShader(" + Recorder::NameOf(pShader) + ")");
  return S_OK;
}

// Buffer, offset and stride are replaced together, so none of them carries over from the stream's
// previous binding. They are not compared with the vertex declaration or the buffer's length.
HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                                UINT OffsetInBytes, UINT Stride) {
  HRESULT result = S_OK;
  if (StreamNumber >= static_cast<UINT>(DeviceState::kStreams))
    result = D3DERR_INVALIDCALL;
  else
    state.streams[StreamNumber] = {Recorder::ObjectOf(pStreamData), OffsetInBytes, Stride};
  recorder_.Record(Poco::format("%s.SetStreamSource(%u, %s, %u, %u)", Name(), StreamNumber,
                                Recorder::NameOf(pStreamData), OffsetInBytes, Stride) +
                   Outcome(result));
  return result;
}

// --- drawing ----------------------------------------------------------------------------

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                              UINT PrimitiveCount) {
  HRESULT result = S_OK;
  const std::string line = Poco::format("%s.DrawPrimitive(%s, %u, %u)", Name(),
                                        PrimitiveName(PrimitiveType), StartVertex, PrimitiveCount);
  // The primitive types are consecutive values from point list to triangle fan, so two comparisons
  // cover them. A bad type is refused before the bindings are checked and so raises no binding
  // fault.
  if (recorder_.Inject(Name(), "DrawPrimitive", result)) {
  } else if (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN) {
    result = D3DERR_INVALIDCALL;
  } else {
    // Faults are raised before the call's own line is recorded.
    CheckBindings("DrawPrimitive");
  }
  recorder_.Record(line + Outcome(result));
  return result;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                     UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                     UINT primCount) {
  HRESULT result = S_OK;
  const std::string line = Poco::format("%s.DrawIndexedPrimitive(%s, %d, %u, %u, %u, %u)", Name(),
                                        PrimitiveName(PrimitiveType), BaseVertexIndex,
                                        MinVertexIndex, NumVertices, startIndex, primCount);
  // Beyond the rules of DrawPrimitive, an index buffer must be bound. The vertex and index ranges
  // are logged for the test to compare and are not checked against the buffers.
  if (recorder_.Inject(Name(), "DrawIndexedPrimitive", result)) {
  } else if (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN ||
             state.indices == nullptr) {
    result = D3DERR_INVALIDCALL;
  } else {
    CheckBindings("DrawIndexedPrimitive");
  }
  recorder_.Record(line + Outcome(result));
  return result;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z,
                      DWORD Stencil) {
  HRESULT result = S_OK;
  std::ostringstream line;
  line << Name() << ".Clear(" << Count << ", " << (pRects != nullptr ? "rects" : "null") << ", "
       << Hex(Flags) << ", " << Hex(Color) << ", " << Z << ", " << Stencil << ")";
  // Depth or stencil flags need a bound depth surface. Without one the whole call is refused, so a
  // combined clear does not touch the colour targets either.
  const bool depthAsked = (Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
  if (recorder_.Inject(Name(), "Clear", result)) {
  } else if ((Count > 0) != (pRects != nullptr) || (depthAsked && state.depthStencil == nullptr)) {
    result = D3DERR_INVALIDCALL;
  } else if (Flags & D3DCLEAR_TARGET) {
    // Turns the viewport's origin and size into edges, which can then be intersected with the
    // scissor rectangle edge by edge.
    RECT area{static_cast<LONG>(state.viewport.X), static_cast<LONG>(state.viewport.Y),
              static_cast<LONG>(state.viewport.X + state.viewport.Width),
              static_cast<LONG>(state.viewport.Y + state.viewport.Height)};
    // With a viewport of {0, 0, 100, 100} and a scissor of {20, 10, 200, 50}, the area becomes
    // {20, 10, 100, 50}.
    if (state.renderStates[D3DRS_SCISSORTESTENABLE] != 0) {
      area.left = std::max(area.left, state.scissor.left);
      area.top = std::max(area.top, state.scissor.top);
      area.right = std::min(area.right, state.scissor.right);
      area.bottom = std::min(area.bottom, state.scissor.bottom);
    }
    // One colour goes to every bound target, and the area comes from the single viewport even
    // where targets differ in size. Empty slots are skipped.
    for (Surface *target : state.renderTargets) {
      if (target != nullptr)
        target->Fill(area, Color);
    }
  }
  recorder_.Record(line.str() + Outcome(result));
  return result;
}

} // namespace d3d9rec

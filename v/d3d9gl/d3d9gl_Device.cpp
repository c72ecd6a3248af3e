// The layer's device, in sections (the state calls are in
// d3d9gl_Device_State.cpp, drawing and clearing in d3d9gl_Device_Draw.cpp):
//   construction   the initial state, the implicit back buffer, reset
//   scenes         begin and end
//   resources      swap chains, surfaces, buffers, declarations, textures,
//                  shaders, and the notices of their going

#include "d3d9gl/d3d9gl_Device.h"

#include "d3d9gl/d3d9gl_Buffer.h"
#include "d3d9gl/d3d9gl_Direct3D.h"
#include "d3d9gl/d3d9gl_Format.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"
#include "d3d9gl/d3d9gl_Program.h"
#include "d3d9gl/d3d9gl_Surface.h"
#include "d3d9gl/d3d9gl_SwapChain.h"
#include "d3d9gl/d3d9gl_Texture.h"
#include "d3d9gl/d3d9gl_VertexDeclaration.h"

#include <Poco/Format.h>

#include <algorithm>

namespace v::d3d9gl {

using namespace d3d9;

// --- construction ----------------------------------------------------------------------

Device::Device(const D3DPRESENT_PARAMETERS &parameters) : Unknown(false), parameters_(parameters) {
  // The context must be current before the first GL call. ResetState comes last because it reads
  // parameters_ and creates the back buffer through this device.
  Host::Get().MakeCurrent();
  gl::CreateSamplers(kSamplers, glSamplers_.data());
  for (GLuint unit = 0; unit < static_cast<GLuint>(kSamplers); ++unit)
    gl::BindSampler(unit, glSamplers_[unit]);
  // Blending always adds; Direct3D 9's stencil test is not realised.
  gl::BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  gl::Disable(GL_STENCIL_TEST);
  gl::Disable(GL_DITHER);
  ResetState();
}

// Bindings go first, while both caches still exist: letting go of a last reference can bring a
// notice to OnSurfaceGone or OnShaderGone, which search them. The context is then made current
// again for the GL objects deleted below.
Device::~Device() {
  DropBindings();
  Host::Get().MakeCurrent();
  programs_.clear();
  for (const auto &[key, framebuffer] : framebuffers_)
    gl::DeleteFramebuffers(1, &framebuffer);
  framebuffers_.clear();
  gl::DeleteSamplers(kSamplers, glSamplers_.data());
  gl::BindVertexArray(0);
  gl::UseProgram(0);
}

// Serves both the destructor and ResetState. It must also work with nothing bound, since the
// constructor's ResetState call comes here first.
void Device::DropBindings() {
  for (Surface *&target : renderTargets_)
    Rebind(target, static_cast<Surface *>(nullptr));
  Rebind(depthStencil_, static_cast<Surface *>(nullptr));
  for (Sampler &sampler : samplers_)
    Rebind(sampler.object, static_cast<Object *>(nullptr));
  for (Stream &stream : streams_)
    Rebind(stream.buffer, static_cast<VertexBuffer *>(nullptr));
  Rebind(indices_, static_cast<IndexBuffer *>(nullptr));
  Rebind(declaration_, static_cast<VertexDeclaration *>(nullptr));
  Rebind(vertexShader_, static_cast<VertexShader *>(nullptr));
  Rebind(pixelShader_, static_cast<PixelShader *>(nullptr));
  // Gives back the reference that CreateTarget handed to the device, after render target 0 has let
  // go of the surface. The null lets a second call skip this step.
  if (implicitBackBuffer_ != nullptr) {
    implicitBackBuffer_->Release();
    implicitBackBuffer_ = nullptr;
  }
}

void Device::MakeImplicitBackBuffer() {
  // The device's own back buffer: what render target 0 is after creation
  // and reset. It is never presented (the back-end presents additional
  // swap chains only).
  const UINT width = std::max<UINT>(parameters_.BackBufferWidth, 1);
  // A present size of 0 is raised to 1, so the surface has at least one pixel.
  const UINT height = std::max<UINT>(parameters_.BackBufferHeight, 1);
  implicitBackBuffer_ =
      Surface::CreateTarget(*this, nullptr, width, height,
                            *FindFormat(parameters_.BackBufferFormat), D3DUSAGE_RENDERTARGET, 0);
  // Creation can fail. The pointer then stays null, and ResetState leaves render target 0 empty.
  if (implicitBackBuffer_ != nullptr)
    implicitBackBuffer_->MarkInternal();
}

// Brings a new device and a reset one to the same starting point. The old bindings must go before
// the new back buffer is made, because MakeImplicitBackBuffer overwrites the pointer and the old
// surface's reference would be lost.
void Device::ResetState() {
  DropBindings();
  MakeImplicitBackBuffer();
  const bool depth = parameters_.EnableAutoDepthStencil != 0;
  // States not set below start at 0.
  renderStates_.fill(0);
  // Depth testing starts enabled only when the present parameters ask for an automatic depth
  // buffer.
  renderStates_[D3DRS_ZENABLE] = depth ? 1u : 0u;
  renderStates_[D3DRS_ZWRITEENABLE] = 1;
  renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
  renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  renderStates_[D3DRS_LIGHTING] = 1;
  // Render states are DWORDs, and Direct3D 9 carries this one as the bits of a float: 1.0 is
  // 0x3F800000.
  renderStates_[D3DRS_POINTSIZE] = FloatToDWORD(1.0f);
  // One bit for each of red, green, blue and alpha, so all four are written.
  renderStates_[D3DRS_COLORWRITEENABLE] = 0xF;
  renderStates_[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  renderStates_[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  for (Sampler &sampler : samplers_) {
    sampler.states.fill(0);
    sampler.states[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sampler.states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sampler.states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler.states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    // Both flags are raised because the states were reset here and the textures dropped in
    // DropBindings, without touching the GL samplers.
    sampler.dirtyState = true;
    sampler.dirtyTexture = true;
  }
  // Plain assignment is correct only because DropBindings has already released the buffers; it
  // would otherwise overwrite a counted pointer.
  for (Stream &stream : streams_)
    stream = Stream{};
  if (implicitBackBuffer_ != nullptr)
    Rebind(renderTargets_[0], implicitBackBuffer_);
  // Viewport and scissor cover the whole back buffer, with the full depth range from 0 to 1.
  viewport_ =
      D3DVIEWPORT9{0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
  scissor_ = RECT{0, 0, static_cast<LONG>(parameters_.BackBufferWidth),
                  static_cast<LONG>(parameters_.BackBufferHeight)};
  // A constant register has four components, hence the factor of 4. assign both sizes the arrays
  // and clears the values left from before a reset.
  vertexFloats_.assign(ShaderBlob::kFloatRegisters[ShaderBlob::kVertex] * 4, 0.0f);
  pixelFloats_.assign(ShaderBlob::kFloatRegisters[ShaderBlob::kPixel] * 4, 0.0f);
  vertexInts_.assign(ShaderBlob::kIntegerRegisters * 4, 0);
  pixelInts_.assign(ShaderBlob::kIntegerRegisters * 4, 0);
  inScene_ = false;
  // Marks every group of state as changed, so nothing set before the reset is taken as still
  // valid.
  dirty_ = kAll;
}

// The refusals come first and leave parameters_ and the bindings as they were. After them the loss
// is ended and the new parameters are stored, which must happen before ResetState reads them for
// the back buffer, viewport and scissor.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) {
  Host &host = Host::Get();
  if (pPresentationParameters == nullptr)
    return Refuse("Reset", "no present parameters");
  // The order of the two tests matters: a requested failure is taken only while the device is
  // lost, so resetting a working device doesn't use it up.
  if (host.IsDeviceLost() && host.TakeResetFailure())
    return Refuse("Reset", "a failure was asked for", D3DERR_DEVICELOST);
  // What the application holds of the default pool would not survive a
  // real reset: refused, as Direct3D 9 refuses it.
  const int held = host.CountHeldDefaultPool();
  if (held > 0)
    return Refuse("Reset", Poco::format("%d default-pool objects are still held", held));
  host.MakeCurrent();
  host.EndLoss();
  parameters_ = *pPresentationParameters;
  ResetState();
  return D3D_OK;
}

// --- scenes ------------------------------------------------------------------------------

HRESULT Device::BeginScene() {
  // The flag only enforces pairing and makes no GL call. ResetState clears it, so after a reset
  // during a scene the next call must be BeginScene, and EndScene is refused.
  if (inScene_)
    return Refuse("BeginScene", "a scene has begun already");
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_)
    return Refuse("EndScene", "no scene has begun");
  inScene_ = false;
  return D3D_OK;
}

// glFlush hands the queued commands to the driver without waiting until they are done.
void Device::FlushForPresent() {
  Host::Get().MakeCurrent();
  gl::Flush();
}

// --- resources ---------------------------------------------------------------------------

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS *pPresentationParameters,
                                          IDirect3DSwapChain9 **ppSwapChain) {
  // The output is checked, then set to null before any other refusal, so a caller never finds an
  // old pointer after a failure. The other create methods with a body here keep the same order.
  if (ppSwapChain == nullptr)
    return Refuse("CreateAdditionalSwapChain", "no output");
  *ppSwapChain = nullptr;
  if (Host::Get().IsDeviceLost())
    return Refuse("CreateAdditionalSwapChain", "the device is lost", D3DERR_DEVICELOST);
  const D3DPRESENT_PARAMETERS *p = pPresentationParameters;
  if (p == nullptr || p->BackBufferWidth == 0 || p->BackBufferHeight == 0 ||
      p->hDeviceWindow == nullptr)
    return Refuse("CreateAdditionalSwapChain", "no size or no window");
  // The limit comes from the GL in use. A size equal to it still passes.
  const auto limit = static_cast<UINT>(Host::Get().GetMaxTextureSize());
  if (p->BackBufferWidth > limit || p->BackBufferHeight > limit)
    return Refuse("CreateAdditionalSwapChain", "larger than GL's textures",
                  D3DERR_OUTOFVIDEOMEMORY);
  const Format *format = FindFormat(p->BackBufferFormat);
  // The null test must stand first, since the others read the format. Depth and compressed formats
  // can't serve as a colour back buffer.
  if (format == nullptr || format->depth || format->compressed ||
      !Direct3D::SupportsSamples(p->MultiSampleType))
    return Refuse("CreateAdditionalSwapChain", "back buffer format or sample count not available",
                  D3DERR_NOTAVAILABLE);
  // Create reports failure only by null, which is passed on as a lack of video memory.
  SwapChain *chain = SwapChain::Create(*this, *p);
  if (chain == nullptr)
    return D3DERR_OUTOFVIDEOMEMORY;
  *ppSwapChain = chain;
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                          D3DMULTISAMPLE_TYPE MultiSample, DWORD, BOOL,
                                          IDirect3DSurface9 **ppSurface, HANDLE *) {
  if (ppSurface == nullptr)
    return Refuse("CreateDepthStencilSurface", "no output");
  *ppSurface = nullptr;
  if (Host::Get().IsDeviceLost())
    return Refuse("CreateDepthStencilSurface", "the device is lost", D3DERR_DEVICELOST);
  // The parameter Format hides the type of the same name, so the word struct is needed to reach
  // the type.
  const struct Format *format = FindFormat(Format);
  if (format == nullptr || !format->depth || Width == 0 || Height == 0)
    return Refuse("CreateDepthStencilSurface", "not a depth format, or no size");
  // Direct3D's values 0 (none) and 1 (non-maskable) both become 0, a plain surface; from 2 on the
  // value is the sample count itself, so 4 gives 4.
  const int samples = MultiSample > 1 ? static_cast<int>(MultiSample) : 0;
  Surface *surface =
      Surface::CreateTarget(*this, nullptr, Width, Height, *format, D3DUSAGE_DEPTHSTENCIL, samples);
  if (surface == nullptr)
    return D3DERR_OUTOFVIDEOMEMORY;
  *ppSurface = surface;
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9 **ppSurface, HANDLE *) {
  if (ppSurface == nullptr)
    return Refuse("CreateOffscreenPlainSurface", "no output");
  *ppSurface = nullptr;
  const struct Format *format = FindFormat(Format);
  // Other pools are refused before the format is looked at. Unlike the two methods above, this one
  // doesn't ask whether the device is lost.
  if (Pool != D3DPOOL_SYSTEMMEM)
    return Refuse("CreateOffscreenPlainSurface", "only system-memory surfaces are realised",
                  D3DERR_NOTAVAILABLE);
  if (format == nullptr || format->depth || Width == 0 || Height == 0)
    return Refuse("CreateOffscreenPlainSurface", "format not available, or no size");
  *ppSurface = Surface::CreateMemory(*this, Width, Height, *format);
  return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9 *pRenderTarget,
                                    IDirect3DSurface9 *pDestSurface) {
  // As may give null, so both results are tested before use.
  Surface *source = As<Surface>(pRenderTarget);
  Surface *target = As<Surface>(pDestSurface);
  if (source == nullptr || target == nullptr || !source->IsRenderTarget() ||
      target->GetStorage() != Surface::Storage::kMemory)
    return Refuse("GetRenderTargetData", "not a render target into a system-memory surface");
  // Only a target stored as a texture can be read directly; a multisampled one has to be resolved
  // into such a target first.
  if (source->GetStorage() != Surface::Storage::kTexture)
    return Refuse("GetRenderTargetData", "a multisampled target is read through a resolve");
  // The copy neither scales nor converts, so width, height and format must all agree.
  if (source->GetWidth() != target->GetWidth() || source->GetHeight() != target->GetHeight() ||
      source->GetFormat().format != target->GetFormat().format)
    return Refuse("GetRenderTargetData", "sizes or formats differ");
  source->ReadInto(*target);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9 **ppVertexBuffer, HANDLE *) {
  if (ppVertexBuffer == nullptr)
    return Refuse("CreateVertexBuffer", "no output");
  *ppVertexBuffer = nullptr;
  // A buffer of 0 bytes would be of no use: Buffer::Lock refuses every range of size 0.
  if (Length == 0)
    return Refuse("CreateVertexBuffer", "length 0");
  *ppVertexBuffer = new VertexBuffer(Length, Usage, Pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9 **ppIndexBuffer, HANDLE *) {
  if (ppIndexBuffer == nullptr)
    return Refuse("CreateIndexBuffer", "no output");
  *ppIndexBuffer = nullptr;
  // Other formats must be kept out here, because IndexBuffer::GetIndexSize takes anything but
  // INDEX16 as 4 bytes.
  if (Length == 0 || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
    return Refuse("CreateIndexBuffer", "length 0 or not an index format");
  *ppIndexBuffer = new IndexBuffer(Length, Usage, Pool, Format);
  return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9 *pVertexElements,
                                        IDirect3DVertexDeclaration9 **ppDecl) {
  if (ppDecl == nullptr)
    return Refuse("CreateVertexDeclaration", "no output");
  *ppDecl = nullptr;
  std::vector<D3DVERTEXELEMENT9> elements;
  std::string error;
  // Read either fills elements, which then move into the declaration, or leaves the reason in
  // error for the log.
  if (!VertexDeclaration::Read(pVertexElements, elements, error))
    return Refuse("CreateVertexDeclaration", error);
  *ppDecl = new VertexDeclaration(std::move(elements));
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DTexture9 **ppTexture, HANDLE *) {
  if (ppTexture == nullptr)
    return Refuse("CreateTexture", "no output");
  *ppTexture = nullptr;
  // Has to come before the constructor call, which dereferences FindFormat's result without a test
  // of its own.
  const HRESULT checked =
      CheckTextureCreation("CreateTexture", Width, Height, Levels, Usage, Format, Pool);
  if (FAILED(checked))
    return checked;
  *ppTexture = new Texture(*this, Width, Height, Usage, *FindFormat(Format), Pool);
  return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                  D3DPOOL Pool, IDirect3DCubeTexture9 **ppCubeTexture, HANDLE *) {
  if (ppCubeTexture == nullptr)
    return Refuse("CreateCubeTexture", "no output");
  *ppCubeTexture = nullptr;
  // A cube's faces are square, so the edge serves as both width and height in the check shared
  // with CreateTexture.
  const HRESULT checked = CheckTextureCreation("CreateCubeTexture", EdgeLength, EdgeLength, Levels,
                                               Usage, Format, Pool);
  if (FAILED(checked))
    return checked;
  // This limit holds for cubes alone, so it stands here and not in the shared check.
  if ((Usage & D3DUSAGE_DEPTHSTENCIL) != 0)
    return Refuse("CreateCubeTexture", "depth-stencil cube textures are not realised",
                  D3DERR_NOTAVAILABLE);
  *ppCubeTexture = new CubeTexture(*this, EdgeLength, Usage, *FindFormat(Format), Pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD *pFunction, IDirect3DVertexShader9 **ppShader) {
  return VertexShader::Create(*this, pFunction, ppShader);
}

HRESULT Device::CreatePixelShader(const DWORD *pFunction, IDirect3DPixelShader9 **ppShader) {
  return PixelShader::Create(*this, pFunction, ppShader);
}

// Framebuffers are cached under the serials of their surfaces, so one surface can be in several
// entries. With keys holding 7 and 8, 7 and 9, and 8 and 9, the loss of 7 removes the first two
// and keeps the third.
void Device::OnSurfaceGone(const Surface &surface) {
  const std::uint64_t serial = surface.Serial();
  Host::Get().MakeCurrent();
  for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
    if (std::find(it->first.begin(), it->first.end(), serial) == it->first.end()) {
      ++it;
      continue;
    }
    // GL may give a deleted name to the next framebuffer, and a kept framebuffer_ would then match
    // the wrong one. Clearing it and raising kFramebuffer makes the choice happen anew.
    if (framebuffer_ == it->second) {
      framebuffer_ = 0;
      dirty_ |= kFramebuffer;
    }
    gl::DeleteFramebuffers(1, &it->second);
    // erase returns the entry after the removed one, so the iterator is advanced by hand only
    // where an entry is kept.
    it = framebuffers_.erase(it);
  }
}

// Programs are cached under a pair of shader serials, and a shader may be in several pairs, so the
// whole map is searched and a match on either side removes the entry.
void Device::OnShaderGone(std::uint64_t serial) {
  Host::Get().MakeCurrent();
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->first.first != serial && it->first.second != serial) {
      ++it;
      continue;
    }
    // program_ doesn't own its program; the map does. It must be cleared before the erase below
    // destroys the object, or it would dangle.
    if (program_ == it->second.get())
      program_ = nullptr;
    // Deleting its blocks' buffers unbinds them.
    boundBlocks_ = {};
    it = programs_.erase(it);
  }
}

} // namespace v::d3d9gl

/*
 * Implements the fake Direct3D 9 objects behind the recorder: surfaces, buffers, textures, a swap
 * chain, shader blobs and the interface that creates the device. Most calls follow one path: ask
 * the recorder for an injected failure, check the arguments, change the object's state, then
 * record one line of text with the result. Misuse such as a double lock is additionally reported
 * as a fault. Surfaces inside a texture, cube texture or swap chain start with no reference of
 * their own and point back to their owner, so lifetime questions are answered by both together.
 * Pixel and buffer contents live in ordinary byte vectors, and locks return pointers into them.
 */
#include "d3d9rec_Recorder.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstring>

namespace d3d9rec {

namespace {

// Block formats need their own size rules, since BytesPerPixel returns 0 for them.
bool IsCompressed(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// Rows of memory a surface keeps: pixel rows, or rows of 4 × 4 blocks.
UINT MemoryRows(UINT height, D3DFORMAT format) {
  // Rounds up to whole blocks: height 5 gives (5 + 3) / 4 = 2 rows. The lower bound of 1 matters
  // only for height 0.
  return IsCompressed(format) ? std::max<UINT>(1, (height + 3) / 4) : height;
}

// Locking is allowed on what the CPU can reach: system memory, managed
// resources and dynamic default-pool ones. Render targets, depth-stencil
// surfaces and back buffers cannot be locked.
bool Lockable(D3DPOOL pool, DWORD usage) {
  // The usage test comes first, so a render target is refused whatever its pool. The back buffer
  // is made with render-target usage and is refused here too.
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
    return false;
  // Outside the default pool the dynamic bit doesn't matter; inside it, the bit decides.
  return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
}

} // namespace

// Returns 0 for block-compressed formats and for formats not listed. Callers use that 0 as a
// signal: PitchFor computes compressed rows separately, and Fill does nothing.
int BytesPerPixel(D3DFORMAT format) {
  switch (format) {
  case D3DFMT_A8:
    return 1;
  case D3DFMT_A8L8:
  case D3DFMT_R16F:
    return 2;
  case D3DFMT_A8R8G8B8:
  case D3DFMT_X8R8G8B8:
  case D3DFMT_G16R16:
  case D3DFMT_G16R16F:
  case D3DFMT_R32F:
  case D3DFMT_D24S8:
  case D3DFMT_D24X8:
  case D3DFMT_D32:
    return 4;
  case D3DFMT_A16B16G16R16F:
  case D3DFMT_G32R32F:
    return 8;
  case D3DFMT_A32B32G32R32F:
    return 16;
  default:
    return 0;
  }
}

// Rounds the row up to 16 bytes and then adds 16 more, so the pitch is always larger than the
// pixel data. Three pixels of A8R8G8B8 take 12 bytes, round to 16 and give 32. Code that steps by
// width times pixel size instead of the returned pitch lands in the wrong row. A DXT1 row of width
// 5 is 2 blocks of 8 bytes, again 32.
int PitchFor(UINT width, D3DFORMAT format) {
  int row = static_cast<int>(width) * BytesPerPixel(format);
  if (IsCompressed(format))
    row = static_cast<int>(std::max<UINT>(1, (width + 3) / 4)) * (format == D3DFMT_DXT1 ? 8 : 16);
  return (row + 15) / 16 * 16 + 16;
}

// --- Surface ----------------------------------------------------------------------------

Surface::Surface(Recorder &recorder, std::string name, UINT width_, UINT height_, D3DFORMAT format_,
                 D3DPOOL pool_, DWORD usage_, bool owned)
    : Unknown(recorder, std::move(name), pool_ == D3DPOOL_DEFAULT), width(width_), height(height_),
      format(format_), pool(pool_), usage(usage_), pitch(PitchFor(width_, format_)),
      bytes(static_cast<std::size_t>(pitch) * MemoryRows(height_, format_), 0) {
  // A standalone surface starts with the creator's reference. One inside a container starts at 0
  // and gains references only when a getter hands it out.
  refs_ = owned ? 1 : 0;
}

// Builds the log text here and leaves the work to Lock, which Texture::LockRect also uses with
// text of its own.
HRESULT Surface::LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) {
  return Lock(Poco::format("%s.LockRect(%s, %s)", Name(), RectText(pRect), Hex(Flags)), pLockedRect,
              pRect, Flags);
}

HRESULT Surface::UnlockRect() {
  return Unlock(Name() + ".UnlockRect()");
}

// The caller supplies the log text, so a lock made through a texture is recorded under the
// texture's name while the state changes on the surface.
HRESULT Surface::Lock(const std::string &line, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                      DWORD Flags) {
  HRESULT result = S_OK;
  // A null rectangle means the whole surface. Otherwise it must be non-empty and lie within the
  // surface; right and bottom are exclusive, so they may equal width and height. The sign checks
  // come first, which keeps the casts to UINT from turning negatives into large values.
  const bool inside =
      pRect == nullptr || (pRect->left >= 0 && pRect->top >= 0 && pRect->left < pRect->right &&
                           pRect->top < pRect->bottom && static_cast<UINT>(pRect->right) <= width &&
                           static_cast<UINT>(pRect->bottom) <= height);
  // An injected failure wins over the argument checks and leaves the surface unlocked.
  if (recorder_.Inject(Name(), "LockRect", result)) {
  } else if (pLockedRect == nullptr || !inside || !Lockable(pool, usage)) {
    result = D3DERR_INVALIDCALL;
  } else if (locked) {
    // Only a lock that is otherwise valid gets here, so a bad rectangle on a locked surface fails
    // without a fault. The first lock stays in force.
    recorder_.Fault(Name() + " locked while locked");
    result = D3DERR_INVALIDCALL;
  } else {
    // The counter and the last flags change on successful locks only.
    locked = true;
    ++locks;
    lastLockFlags = Flags;
    const UINT x = pRect != nullptr ? static_cast<UINT>(pRect->left) : 0;
    const UINT y = pRect != nullptr ? static_cast<UINT>(pRect->top) : 0;
    pLockedRect->Pitch = pitch;
    // Points at the rectangle's first pixel, while Pitch stays that of the full surface. With
    // 4-byte pixels, width 4 and pitch 32, a rectangle at left 1, top 2 starts at 2 * 32 + 1 * 4 =
    // 68.
    pLockedRect->pBits = bytes.data() + static_cast<std::size_t>(y) * pitch +
                         static_cast<std::size_t>(x) * BytesPerPixel(format);
  }
  // Zero references is normal for a surface whose owner is alive, so both are checked. The fault
  // is only noted; the result of the call stays as it was.
  if (refs_ <= 0 && (owner == nullptr || !owner->IsAlive()))
    recorder_.Fault(Name() + " locked after release");
  recorder_.Record(line + Outcome(result));
  return result;
}

HRESULT Surface::Unlock(const std::string &line) {
  HRESULT result = S_OK;
  // Failures are not injected into unlocking. An unlock without a lock is both a fault and a
  // failed call.
  if (!locked) {
    recorder_.Fault(Name() + " unlocked without a lock");
    result = D3DERR_INVALIDCALL;
  }
  locked = false;
  recorder_.Record(line + Outcome(result));
  return result;
}

// Writes straight to memory, without a lock and without a recorded line.
void Surface::Fill(const RECT &rect, D3DCOLOR color) {
  // The colour is copied as 4 raw bytes with no conversion, so formats of another size are left
  // untouched.
  if (BytesPerPixel(format) != 4)
    return;
  // Clips to the surface: on a surface 2 wide, left -2 and right 3 fill columns 0 and 1. A
  // rectangle that is inverted or lies outside leaves the loops empty.
  const LONG right = std::min<LONG>(rect.right, static_cast<LONG>(width));
  const LONG bottom = std::min<LONG>(rect.bottom, static_cast<LONG>(height));
  for (LONG y = std::max<LONG>(rect.top, 0); y < bottom; ++y) {
    for (LONG x = std::max<LONG>(rect.left, 0); x < right; ++x)
      std::memcpy(Pixel(static_cast<UINT>(x), static_cast<UINT>(y)), &color, 4);
  }
}

// --- buffers ----------------------------------------------------------------------------

template <class I>
BufferObject<I>::BufferObject(Recorder &recorder, std::string name, UINT length, DWORD usage_,
                              D3DPOOL pool_, D3DFORMAT format_)
    : Unknown<I>(recorder, std::move(name), pool_ == D3DPOOL_DEFAULT), usage(usage_), pool(pool_),
      format(format_), bytes(length, 0) {}

// Members of the base are reached through this-> because the base depends on I, and plain names
// would not be looked up there.
template <class I>
HRESULT BufferObject<I>::Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) {
  HRESULT result = S_OK;
  // Size 0 means everything from the offset to the end: offset 40 in a 100-byte buffer gives 60.
  // The min keeps the unsigned subtraction from wrapping when the offset is past the end; the
  // check below then rejects that offset.
  const std::size_t size = SizeToLock == 0
                               ? bytes.size() - std::min<std::size_t>(OffsetToLock, bytes.size())
                               : SizeToLock;
  if (this->recorder_.Inject(this->Name(), "Lock", result)) {
  } else if (ppbData == nullptr || OffsetToLock > bytes.size() ||
             size > bytes.size() - OffsetToLock) {
    // The range test subtracts instead of adding offset and size, so large values cannot overflow.
    // Offset 90 with size 20 in 100 bytes fails because 20 > 10.
    result = D3DERR_INVALIDCALL;
  } else if (locked) {
    this->recorder_.Fault(this->Name() + " locked while locked");
    result = D3DERR_INVALIDCALL;
  } else {
    locked = true;
    ++locks;
    lastLockFlags = Flags;
    *ppbData = bytes.data() + OffsetToLock;
  }
  // A buffer has no owner, so its own count alone decides.
  if (this->refs_ <= 0)
    this->recorder_.Fault(this->Name() + " locked after release");
  // The size is logged as the caller passed it, so a request for the whole rest shows as 0.
  this->recorder_.Record(
      Poco::format("%s.Lock(%u, %u, %s)", this->Name(), OffsetToLock, SizeToLock, Hex(Flags)) +
      Outcome(result));
  return result;
}

template <class I> HRESULT BufferObject<I>::Unlock() {
  HRESULT result = S_OK;
  if (!locked) {
    this->recorder_.Fault(this->Name() + " unlocked without a lock");
    result = D3DERR_INVALIDCALL;
  }
  locked = false;
  this->recorder_.Record(this->Name() + ".Unlock()" + Outcome(result));
  return result;
}

// The member templates are defined in this source file, so other sources can link only against the
// instantiations made here.
template class BufferObject<IDirect3DVertexBuffer9>;
template class BufferObject<IDirect3DIndexBuffer9>;

// --- textures ---------------------------------------------------------------------------

Texture::Texture(Recorder &recorder, std::string name, UINT width, UINT height, DWORD usage_,
                 D3DFORMAT format_, D3DPOOL pool_)
    : Unknown(recorder, std::move(name), pool_ == D3DPOOL_DEFAULT), usage(usage_), format(format_),
      pool(pool_),
      level0(recorder.Make<Surface>("surface", width, height, format_, pool_, usage_, false)) {
  // Lets Surface::Lock see that the texture is alive although the level itself has no references.
  level0->owner = this;
}

// Only level 0 exists. Repeated calls hand out the same surface, each with a further reference
// that the caller must release.
HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel) {
  HRESULT result = S_OK;
  std::string handed = "null";
  if (recorder_.Inject(Name(), "GetSurfaceLevel", result)) {
  } else if (Level != 0 || ppSurfaceLevel == nullptr) {
    result = D3DERR_INVALIDCALL;
  } else {
    level0->Hold();
    *ppSurfaceLevel = level0;
    handed = level0->Name();
  }
  // Clears the caller's pointer on failure, injected ones included, so no stale value remains.
  if (FAILED(result) && ppSurfaceLevel != nullptr)
    *ppSurfaceLevel = nullptr;
  recorder_.Record(Poco::format("%s.GetSurfaceLevel(%u) -> %s", Name(), Level,
                                SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) {
  const std::string line =
      Poco::format("%s.LockRect(%u, %s, %s)", Name(), Level, RectText(pRect), Hex(Flags));
  // The level is checked before Inject, so a call with a bad level does not use up a scheduled
  // failure.
  if (Level != 0) {
    recorder_.Record(line + Outcome(D3DERR_INVALIDCALL));
    return D3DERR_INVALIDCALL;
  }
  HRESULT result = S_OK;
  // Looks for failures scheduled for the texture; Lock then looks again under the surface's name.
  // The early returns record the line themselves, and otherwise Lock does, so each call is logged
  // once.
  if (recorder_.Inject(Name(), "LockRect", result)) {
    recorder_.Record(line + Outcome(result));
    return result;
  }
  return level0->Lock(line, pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level) {
  const std::string line = Poco::format("%s.UnlockRect(%u)", Name(), Level);
  if (Level != 0) {
    recorder_.Record(line + Outcome(D3DERR_INVALIDCALL));
    return D3DERR_INVALIDCALL;
  }
  return level0->Unlock(line);
}

// A level still held by the caller keeps the texture alive even when its own count is 0, so a
// forgotten surface shows up in the recorder's lists of live objects.
bool Texture::IsAlive() const {
  return Object::IsAlive() || level0->IsAlive();
}

CubeTexture::CubeTexture(Recorder &recorder, std::string name, UINT edge, DWORD usage_,
                         D3DFORMAT format_, D3DPOOL pool_)
    : Unknown(recorder, std::move(name), pool_ == D3DPOOL_DEFAULT), usage(usage_), format(format_),
      pool(pool_) {
  // The reference to the pointer is needed so that the new surface is stored in the array.
  for (Surface *&face : faces)
    face = recorder.Make<Surface>("surface", edge, edge, format_, pool_, usage_, false);
  for (Surface *face : faces)
    face->owner = this;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                       IDirect3DSurface9 **ppCubeMapSurface) {
  HRESULT result = S_OK;
  std::string handed = "null";
  if (recorder_.Inject(Name(), "GetCubeMapSurface", result)) {
  } else if (Level != 0 || FaceType > D3DCUBEMAP_FACE_NEGATIVE_Z || ppCubeMapSurface == nullptr) {
    // The face check also protects the array index below.
    result = D3DERR_INVALIDCALL;
  } else {
    Surface *face = faces[FaceType];
    face->Hold();
    *ppCubeMapSurface = face;
    handed = face->Name();
  }
  if (FAILED(result) && ppCubeMapSurface != nullptr)
    *ppCubeMapSurface = nullptr;
  recorder_.Record(Poco::format("%s.GetCubeMapSurface(%u, %u) -> %s", Name(),
                                static_cast<unsigned>(FaceType), Level,
                                SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

// One held face is enough to keep the whole cube texture alive.
bool CubeTexture::IsAlive() const {
  return Object::IsAlive() ||
         std::any_of(faces.begin(), faces.end(), [](const Surface *f) { return f->IsAlive(); });
}

// --- swap chain -------------------------------------------------------------------------

SwapChain::SwapChain(Recorder &recorder, std::string name, const D3DPRESENT_PARAMETERS &p)
    : Unknown(recorder, std::move(name), true), parameters(p),
      backBuffer(recorder.Make<Surface>("surface", p.BackBufferWidth, p.BackBufferHeight,
                                        p.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8
                                                                             : p.BackBufferFormat,
                                        D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, false)) {
  // As with textures, the back buffer relies on its owner for lifetime. An UNKNOWN format in the
  // parameters has become X8R8G8B8 by now.
  backBuffer->owner = this;
}

HRESULT SwapChain::Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                           const RGNDATA *pDirtyRegion, DWORD dwFlags) {
  HRESULT result = S_OK;
  // An injected result takes precedence over the lost-device state, and only presents that succeed
  // are counted.
  if (recorder_.Inject(Name(), "Present", result)) {
  } else if (recorder_.IsDeviceLost()) {
    result = D3DERR_DEVICELOST;
  } else {
    ++presents;
  }
  if (refs_ <= 0)
    recorder_.Fault(Name() + " presented after release");
  recorder_.Record(Poco::format("%s.Present(%s, %s, %s, %s, %s)", Name(), RectText(pSourceRect),
                                RectText(pDestRect), recorder_.WindowName(hDestWindowOverride),
                                std::string(pDirtyRegion != nullptr ? "region" : "null"),
                                Hex(dwFlags)) +
                   Outcome(result));
  return result;
}

HRESULT SwapChain::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                 IDirect3DSurface9 **ppBackBuffer) {
  HRESULT result = S_OK;
  if (recorder_.Inject(Name(), "GetBackBuffer", result)) {
  } else if (iBackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO || ppBackBuffer == nullptr) {
    // Only back buffer 0 exists, whatever count the parameters asked for.
    result = D3DERR_INVALIDCALL;
  } else {
    backBuffer->Hold();
    *ppBackBuffer = backBuffer;
  }
  if (FAILED(result) && ppBackBuffer != nullptr)
    *ppBackBuffer = nullptr;
  recorder_.Record(Poco::format("%s.GetBackBuffer(%u, %u) -> %s", Name(), iBackBuffer,
                                static_cast<unsigned>(Type),
                                SUCCEEDED(result) ? backBuffer->Name() : ResultName(result)));
  return result;
}

bool SwapChain::IsAlive() const {
  return Object::IsAlive() || backBuffer->IsAlive();
}

Blob::Blob(Recorder &recorder, std::string name, std::vector<std::uint8_t> bytes_)
    : Unknown(recorder, std::move(name), false), bytes(std::move(bytes_)) {}

// --- interface object -------------------------------------------------------------------

HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps) {
  // The adapter and device type are recorded but not checked; the answer is a copy of the
  // recorder's caps.
  HRESULT result = S_OK;
  if (recorder_.Inject(Name(), "GetDeviceCaps", result)) {
  } else if (pCaps == nullptr) {
    result = D3DERR_INVALIDCALL;
  } else {
    *pCaps = recorder_.caps;
  }
  recorder_.Record(
      Poco::format("%s.GetDeviceCaps(%u, %u)", Name(), Adapter, static_cast<unsigned>(DeviceType)) +
      Outcome(result));
  return result;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                       D3DADAPTER_IDENTIFIER9 *pIdentifier) {
  HRESULT result = S_OK;
  if (recorder_.Inject(Name(), "GetAdapterIdentifier", result)) {
  } else if (pIdentifier == nullptr) {
    result = D3DERR_INVALIDCALL;
  } else {
    // Zeroing first and copying at most one byte less than the array guarantees a terminated
    // description, even when the text is too long and gets cut.
    std::memset(pIdentifier, 0, sizeof *pIdentifier);
    std::strncpy(pIdentifier->Description, recorder_.adapterDescription.c_str(),
                 sizeof pIdentifier->Description - 1);
  }
  recorder_.Record(Poco::format("%s.GetAdapterIdentifier(%u, %s)", Name(), Adapter, Hex(Flags)) +
                   Outcome(result));
  return result;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType,
                                             D3DFORMAT SurfaceFormat, BOOL Windowed,
                                             D3DMULTISAMPLE_TYPE MultiSampleType,
                                             DWORD *pQualityLevels) {
  // Only the sample type affects the answer: NONE passes, others must be in sampleCounts. The
  // format and windowed flag are just logged.
  HRESULT result = S_OK;
  if (recorder_.Inject(Name(), "CheckDeviceMultiSampleType", result)) {
  } else if (MultiSampleType != D3DMULTISAMPLE_NONE &&
             recorder_.sampleCounts.count(MultiSampleType) == 0) {
    result = D3DERR_NOTAVAILABLE;
  }
  // The level count is written on failure too, as 0.
  if (pQualityLevels != nullptr)
    *pQualityLevels = SUCCEEDED(result) ? 1 : 0;
  recorder_.Record(Poco::format("%s.CheckDeviceMultiSampleType(%u, %u, %s, %d, %u, %s)", Name(),
                                Adapter, static_cast<unsigned>(DeviceType),
                                FormatName(SurfaceFormat), Windowed,
                                static_cast<unsigned>(MultiSampleType),
                                std::string(pQualityLevels != nullptr ? "levels" : "null")) +
                   Outcome(result));
  return result;
}

HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                               DWORD BehaviorFlags, D3DPRESENT_PARAMETERS *pPresentationParameters,
                               IDirect3DDevice9 **ppReturnedDeviceInterface) {
  HRESULT result = S_OK;
  std::string handed;
  // Composed before any outcome is known, so failed attempts are logged with their full parameters
  // as well.
  const std::string line =
      Poco::format("%s.CreateDevice(%u, %u, %s, %s, %s)", Name(), Adapter,
                   static_cast<unsigned>(DeviceType), recorder_.WindowName(hFocusWindow),
                   Hex(BehaviorFlags), PresentText(recorder_, pPresentationParameters));
  if (recorder_.Inject(Name(), "CreateDevice", result)) {
  } else if (pPresentationParameters == nullptr || ppReturnedDeviceInterface == nullptr) {
    result = D3DERR_INVALIDCALL;
  } else {
    Device *device = recorder_.Make<Device>("device", *pPresentationParameters);
    // Registers the device with the recorder, whose LiveObjects leaves it out of the list.
    recorder_.SetDevice(device);
    *ppReturnedDeviceInterface = device;
    handed = device->Name();
  }
  if (FAILED(result) && ppReturnedDeviceInterface != nullptr)
    *ppReturnedDeviceInterface = nullptr;
  recorder_.Record(line + " -> " + (SUCCEEDED(result) ? handed : ResultName(result)));
  return result;
}

} // namespace d3d9rec

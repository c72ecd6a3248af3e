/*
 * Surfaces in three kinds of storage: a GL texture (its own or one layer of another object's), a
 * multisampled renderbuffer, or plain memory. LockRect hands out a pointer into the CPU copy
 * `bytes_`, and UnlockRect sends a texture's changes to GL through Upload. In the other direction
 * ReadInto copies a texture into a memory surface. Attach puts either kind of GL storage on a
 * framebuffer.
 */
#include "d3d9gl/d3d9gl_Surface.h"

#include "d3d9gl/d3d9gl_Device.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"

#include <Poco/Format.h>

#include <cstring>

namespace v::d3d9gl {

using namespace d3d9;

namespace {

// Locks of compressed formats cover whole 4 × 4 blocks (or reach the edge).
bool BlockAligned(const Format &format, const RECT &rect, UINT width, UINT height) {
  if (!format.compressed)
    return true;
  // The far edge passes even off the grid: with a width of 10 a right side of 4, 8 or 10 is
  // accepted and 9 is not. LockRect has ruled out negative values before calling, so the cast is
  // exact.
  const auto aligned = [](LONG value, UINT edge) {
    return value % 4 == 0 || static_cast<UINT>(value) == edge;
  };
  return aligned(rect.left, width) && aligned(rect.top, height) && aligned(rect.right, width) &&
         aligned(rect.bottom, height);
}

} // namespace

// Keeps a pointer to `format`, not a copy, so the Format must outlive the surface.
Surface::Surface(Device &device, Object *container, Storage storage, UINT width, UINT height,
                 const Format &format, DWORD usage, D3DPOOL pool)
    : Unknown(pool == D3DPOOL_DEFAULT, container), device_(device), storage_(storage),
      width_(width), height_(height), format_(&format), usage_(usage), pool_(pool),
      pitch_(RowPitch(format, static_cast<int>(width))) {}

// For storage that belongs to someone else: `ownsStorage_` is not set here, and the destructor
// leaves such a texture alone. A negative `layer` means a plain 2D texture, any other value the
// layer to use.
Surface::Surface(Device &device, Object *container, std::uint32_t texture, int layer, UINT width,
                 UINT height, const Format &format, DWORD usage, D3DPOOL pool)
    : Surface(device, container, Storage::kTexture, width, height, format, usage, pool) {
  texture_ = texture;
  layer_ = layer;
}

Surface *Surface::CreateTarget(Device &device, Object *container, UINT width, UINT height,
                               const Format &format, DWORD usage, int samples) {
  Host::Get().MakeCurrent();
  const auto w = static_cast<GLsizei>(width);
  const auto h = static_cast<GLsizei>(height);
  auto *surface =
      new Surface(device, container, samples > 0 ? Storage::kRenderbuffer : Storage::kTexture,
                  width, height, format, usage, D3DPOOL_DEFAULT);
  // Set before any GL object exists, so that the destructor also cleans up when creation fails
  // below.
  surface->ownsStorage_ = true;
  surface->samples_ = samples;
  // Empties GL's error queue; an error left by an earlier call would otherwise be taken for a
  // failure of this creation.
  while (gl::GetError() != GL_NO_ERROR) {
  }
  if (samples > 0) {
    gl::CreateRenderbuffers(1, &surface->renderbuffer_);
    gl::NamedRenderbufferStorageMultisample(surface->renderbuffer_, samples, format.internal, w, h);
  } else {
    gl::CreateTextures(GL_TEXTURE_2D, 1, &surface->texture_);
    gl::TextureStorage2D(surface->texture_, 1, format.internal, w, h);
    gl::TextureParameteri(surface->texture_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TextureParameteri(surface->texture_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Null data fills the level with zeros, as fresh texture storage has undefined content. The
    // multisampled branch does no such clear.
    gl::ClearTexImage(surface->texture_, 0, format.transfer, format.type, nullptr);
  }
  if (gl::GetError() != GL_NO_ERROR) {
    Refuse("CreateTarget", Poco::format("GL cannot make a %u x %u surface of format %u", width,
                                        height, static_cast<unsigned>(format.format)));
    if (container == nullptr)
      surface->Release();
    else
      delete surface;
    return nullptr;
  }
  return surface;
}

Surface *Surface::CreateMemory(Device &device, UINT width, UINT height, const Format &format) {
  auto *surface =
      new Surface(device, nullptr, Storage::kMemory, width, height, format, 0, D3DPOOL_SYSTEMMEM);
  // RowCount gives the rows as stored, which for compressed formats are rows of blocks, so the
  // size is not simply pitch times height.
  surface->bytes_.assign(static_cast<std::size_t>(surface->pitch_) *
                             static_cast<std::size_t>(RowCount(format, static_cast<int>(height))),
                         0);
  return surface;
}

Surface::~Surface() {
  // Runs for surfaces without storage of their own too, hence before the early return.
  device_.OnSurfaceGone(*this);
  if (!ownsStorage_)
    return;
  Host::Get().MakeCurrent();
  if (texture_ != 0)
    gl::DeleteTextures(1, &texture_);
  if (renderbuffer_ != 0)
    gl::DeleteRenderbuffers(1, &renderbuffer_);
}

// Memory can always be locked and a renderbuffer never. A texture must have a colour format and be
// either managed or dynamic.
bool Surface::Lockable() const {
  if (storage_ == Storage::kMemory)
    return true;
  return storage_ == Storage::kTexture && !format_->depth &&
         (pool_ == D3DPOOL_MANAGED || (usage_ & D3DUSAGE_DYNAMIC) != 0);
}

// Reads nothing back from GL: a texture's lock shows what earlier locks wrote, zeros at first. One
// lock at a time, because `lockedRect_` and `lockFlags_` hold a single lock's state until
// UnlockRect.
HRESULT Surface::LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) {
  if (pLockedRect == nullptr)
    return Refuse("LockRect", "no output");
  *pLockedRect = D3DLOCKED_RECT{};
  if (!Lockable())
    return Refuse("LockRect", "the surface is not lockable (render target, depth or GPU only)");
  if (locked_)
    return Refuse("LockRect", "the surface is locked already");
  const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
  const RECT rect = pRect != nullptr ? *pRect : whole;
  // Negative and empty rectangles are refused first, so the casts to UINT below see positive
  // values only.
  if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
      static_cast<UINT>(rect.right) > width_ || static_cast<UINT>(rect.bottom) > height_ ||
      !BlockAligned(*format_, rect, width_, height_))
    return Refuse("LockRect", Poco::format("rectangle (%d, %d, %d, %d) outside the %u x %u level",
                                           static_cast<int>(rect.left), static_cast<int>(rect.top),
                                           static_cast<int>(rect.right),
                                           static_cast<int>(rect.bottom), width_, height_));
  // Made on the first lock and kept afterwards, so textures that are never locked cost no memory
  // here. It must not be resized during a lock, as the caller holds a pointer into it.
  if (bytes_.empty())
    bytes_.assign(static_cast<std::size_t>(pitch_) *
                      static_cast<std::size_t>(RowCount(*format_, static_cast<int>(height_))),
                  0);
  // Compressed formats are addressed in blocks. For left 8 and top 4, blocks of 8 bytes give row 1
  // and column 16; an uncompressed format of 4 bytes gives row 4 and column 32.
  const int row = format_->compressed ? rect.top / 4 : rect.top;
  const int column =
      format_->compressed ? rect.left / 4 * format_->bytes : rect.left * format_->bytes;
  pLockedRect->Pitch = pitch_;
  pLockedRect->pBits = bytes_.data() + static_cast<std::size_t>(row) * pitch_ + column;
  locked_ = true;
  lockedRect_ = rect;
  lockFlags_ = Flags;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked_)
    return Refuse("UnlockRect", "the surface is not locked");
  locked_ = false;
  // Memory surfaces have no GL side to update, and a read-only lock promises no changes, so both
  // skip the upload.
  if (storage_ == Storage::kTexture && (lockFlags_ & D3DLOCK_READONLY) == 0)
    Upload();
  return D3D_OK;
}

// Sends the whole level for compressed formats, whatever was locked, and just the locked rectangle
// for the others.
void Surface::Upload() const {
  Host::Get().MakeCurrent();
  const RECT &r = lockedRect_;
  if (format_->compressed) {
    // Whole block rows of the level: the copy's rows are contiguous there.
    const int rows = RowCount(*format_, static_cast<int>(height_));
    const auto size = static_cast<GLsizei>(static_cast<std::size_t>(pitch_) * rows);
    if (layer_ < 0)
      gl::CompressedTextureSubImage2D(texture_, 0, 0, 0, static_cast<GLsizei>(width_),
                                      static_cast<GLsizei>(height_), format_->internal, size,
                                      bytes_.data());
    else
      gl::CompressedTextureSubImage3D(texture_, 0, 0, 0, layer_, static_cast<GLsizei>(width_),
                                      static_cast<GLsizei>(height_), 1, format_->internal, size,
                                      bytes_.data());
    return;
  }
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The rectangle's rows lie a full level row apart in `bytes_`. In a level 16 wide, a rectangle 4
  // wide has GL read 4 pixels and skip 12. This relies on `pitch_` being exactly `width_` pixels.
  gl::PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(width_));
  const std::uint8_t *first =
      bytes_.data() + static_cast<std::size_t>(r.top) * pitch_ + r.left * format_->bytes;
  if (layer_ < 0)
    gl::TextureSubImage2D(texture_, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          format_->transfer, format_->type, first);
  else
    gl::TextureSubImage3D(texture_, 0, r.left, r.top, layer_, r.right - r.left, r.bottom - r.top, 1,
                          format_->transfer, format_->type, first);
  // Unpack settings belong to the context, so the GL defaults are put back for later uploads.
  gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Makes no context current itself; the caller must have the one that owns `framebuffer`.
void Surface::Attach(std::uint32_t framebuffer, std::uint32_t attachment) const {
  if (storage_ == Storage::kRenderbuffer)
    gl::NamedFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, renderbuffer_);
  else if (layer_ < 0)
    gl::NamedFramebufferTexture(framebuffer, attachment, texture_, 0);
  else
    gl::NamedFramebufferTextureLayer(framebuffer, attachment, texture_, 0, layer_);
}

// Reads `texture_`, so the source must have texture storage, and `memory` must match its size and
// format. The row length is in pixels: a pitch of 64 bytes at 4 bytes each is 16. Passing the size
// of `bytes_` makes GL raise an error instead of writing past the end.
void Surface::ReadInto(Surface &memory) const {
  Host::Get().MakeCurrent();
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::PixelStorei(GL_PACK_ROW_LENGTH, memory.pitch_ / format_->bytes);
  gl::GetTextureSubImage(texture_, 0, 0, 0, layer_ < 0 ? 0 : layer_, static_cast<GLsizei>(width_),
                         static_cast<GLsizei>(height_), 1, format_->transfer, format_->type,
                         static_cast<GLsizei>(memory.bytes_.size()), memory.bytes_.data());
  gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
}

} // namespace v::d3d9gl

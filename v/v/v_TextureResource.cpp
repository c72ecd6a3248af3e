/*
 * Holds the pixels of one texture in memory and passes changes on to the graphics device. Pixels
 * come either from an image file, decoded on demand and droppable again, or from a zeroed CPU copy
 * that callers write to; a resource may also have neither. Writes go to the CPU copy first and are
 * then uploaded through the current render context. Without a context the device's texture is
 * released, so that the next use uploads the whole image.
 */
#include "v/v_TextureResource.h"

#include "v/v_Log.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderDevice.h"
#include "v/native/v_RegularFile_LINUX.h"

#include <Poco/Format.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace v {

namespace {

// Closes the file on every way out of a function, early returns included. unique_ptr does not call
// it for a null pointer, so a failed open needs no special case.
struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool FitsSizeCap(int width, int height) {
  return width <= TextureResource::kMaxImageSide && height <= TextureResource::kMaxImageSide;
}

} // namespace

// A resource without data counts as loaded from the start and is neither file-backed nor keeps a
// copy, so LoadData gives no pixels for it and never opens a file.
TextureResource::TextureResource(const std::string &id, TextureFormat format, std::int32_t width,
                                 std::int32_t height, std::int32_t depth, bool fileBacked,
                                 std::int32_t usage, bool keepData, std::uint32_t flags,
                                 bool withoutData)
    : Resource(id, ResourceKind::Texture), format_(format), width_(width), height_(height),
      depth_(depth), usage_(usage), flags_(flags), keepData_(withoutData ? false : keepData),
      fileBacked_(withoutData ? false : fileBacked), loaded_(withoutData),
      withoutData_(withoutData) {
  // A file-backed resource gets its pixels from the file only.
  if (fileBacked_) {
    keepData_ = false;
  }
  if (keepData_) {
    const std::size_t bytes = TextureFormatImageBytes(format_, width_, height_);
    if (bytes > 0) {
      // calloc gives zeroed pixels, and GrowHeight relies on the block coming from the C allocator
      // when it calls realloc. If the allocation fails, pixels_ stays null and SetData, GrowHeight
      // and UpdateRegion do nothing.
      pixels_.reset(static_cast<std::uint8_t *>(std::calloc(bytes, 1)));
      if (pixels_) {
        size_ = bytes;
      } else {
        poco_error(GetFrameworkLogger(),
                   Poco::format("v::TextureResource: Out of memory for %z bytes of '%s'!", bytes,
                                GetId()));
      }
    }
  }
}

TextureResource::~TextureResource() = default;

// Reads just the image header, without decoding pixels. The info is reset first, so a file that
// cannot be opened leaves default values, while TooLarge still leaves the sizes that were read.
TextureResource::ProbeResult TextureResource::ProbeImageFile(const std::string &path,
                                                             ImageInfo &info) {
  info = ImageInfo{};
  FilePtr file(native::OpenRegularFile(path));
  if (!file) {
    return ProbeResult::CannotOpen;
  }
  if (!stbi_info_from_file(file.get(), &info.width, &info.height, &info.channels) ||
      info.width <= 0 || info.height <= 0 || info.channels <= 0) {
    return ProbeResult::Corrupt;
  }
  return FitsSizeCap(info.width, info.height) ? ProbeResult::Ok : ProbeResult::TooLarge;
}

// Decodes at most once until UnloadData, so `expand` counts only on the call that decodes. A file
// that cannot be opened is not marked as loaded, so the next call tries again; one that opens but
// does not decode is not retried before UnloadData.
TextureResource::Data TextureResource::LoadData(bool expand) {
  if (fileBacked_ && !loaded_) {
    FilePtr file(native::OpenRegularFile(GetId()));
    if (!file) {
      poco_information(GetFrameworkLogger(), "v::TextureResource::LoadData: Cannot open file!");
      return Data{};
    }
    // The file may have changed since its header was read: decode only when
    // it still has the size this resource describes, so that the block always
    // holds width x height pixels of the resource's own layout.
    int w = 0, h = 0, channels = 0;
    // stb_image puts the file position back after reading the header, so the decoder below starts
    // from the same place.
    if (stbi_info_from_file(file.get(), &w, &h, &channels)) {
      if (w != width_ || h != height_) {
        poco_error(GetFrameworkLogger(),
                   Poco::format("v::TextureResource::LoadData: '%s' is %ix%i, expected %ix%i!",
                                GetId(), w, h, static_cast<int>(width_),
                                static_cast<int>(height_)));
      } else {
        // RGB8 can be widened to four bytes a pixel while decoding: a 100x50 image then takes
        // 20000 bytes instead of 15000 at three.
        const int wanted = (expand && format_ == TextureFormat::RGB8) ? 4 : depth_;
        std::uint8_t *decoded = stbi_load_from_file(file.get(), &w, &h, &channels, wanted);
        if (decoded) {
          pixels_.reset(decoded);
          size_ = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) *
                  static_cast<std::uint64_t>(wanted);
        } else {
          // A file cut short or damaged after its header: the texture stays
          // without pixels, and the log says which file and why.
          // The decoder leaves its reason empty for some damage (a PNG cut
          // before its image data), and a line ending in ": !" says nothing.
          const char *reason = stbi_failure_reason();
          poco_error(GetFrameworkLogger(),
                     Poco::format("v::TextureResource::LoadData: Cannot decode '%s': %s!", GetId(),
                                  std::string(reason != nullptr && *reason != '\0'
                                                  ? reason
                                                  : "damaged or incomplete image data")));
        }
      }
    }
    // A file that does not decode still counts as loaded; it uploads nothing.
    loaded_ = true;
  }
  // The block still belongs to this resource; the pointer goes stale after UnloadData, GrowHeight
  // or the resource's destruction.
  return Data{size_, pixels_.get()};
}

// Drops only pixels that can be read from the file again. A kept CPU copy has no other source, so
// it is left alone.
void TextureResource::UnloadData() {
  if (fileBacked_ && loaded_) {
    pixels_.reset();
    size_ = 0;
    loaded_ = false;
  }
}

// Overwrites the CPU copy from its start; fewer bytes than it holds leave the rest as it was. A
// null pointer with a count of 0 copies nothing but still sends the present pixels to the device.
// With `defer`, the device's texture is released instead of being updated at once.
void TextureResource::SetData(const void *bytes, std::uint64_t byteCount, bool defer) {
  if (!keepData_ || !pixels_) {
    return;
  }
  if (!bytes && byteCount > 0) {
    poco_error(GetFrameworkLogger(), "v::TextureResource::SetData: No data!");
    return;
  }
  if (byteCount > size_) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v::TextureResource::SetData: %?u bytes for '%s', which holds %?u; "
                            "the excess is dropped!",
                            byteCount, GetId(), size_));
    byteCount = size_;
  }
  if (byteCount > 0) {
    std::memcpy(pixels_.get(), bytes, byteCount);
  }
  if (defer) {
    ReleaseFromDevice();
  } else {
    Upload(false, 0, 0, width_, height_);
  }
}

// Adds zeroed rows at the bottom of the CPU copy. The width stays the same, so existing rows keep
// their offsets and need no moving. At one byte a pixel and a width of 512, going from 256 to 512
// rows takes the block from 131072 to 262144 bytes.
bool TextureResource::GrowHeight(std::int32_t height) {
  if (!keepData_ || !pixels_ || height <= height_)
    return false;
  const std::size_t bytes = TextureFormatImageBytes(format_, width_, height);
  // Also keeps the unsigned difference in the memset below from wrapping.
  if (bytes <= size_)
    return false;
  // On failure realloc leaves the old block untouched and still owned by pixels_, so the resource
  // goes on with its old height.
  auto *grown = static_cast<std::uint8_t *>(std::realloc(pixels_.get(), bytes));
  if (!grown) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v::TextureResource: Out of memory for %z bytes of '%s'!", bytes,
                            GetId()));
    return false;
  }
  (void)pixels_.release(); // realloc took it over
  pixels_.reset(grown);
  // realloc does not clear what it adds, so the new part is zeroed to match the calloc in the
  // constructor. It needs the old size_, which therefore changes only afterwards.
  std::memset(grown + size_, 0, bytes - size_);
  size_ = bytes;
  height_ = height;
  // The device's texture still has the old height; dropping it makes the next use build one with
  // the new rows.
  ReleaseFromDevice();
  return true;
}

void TextureResource::UpdateRegion(std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height, const void *bytes) {
  if (!keepData_ || !pixels_) {
    return;
  }
  // Added in 64 bits, because a large x plus a width could overflow 32 bits and slip past the
  // bounds check.
  const std::int64_t right = static_cast<std::int64_t>(x) + width;
  const std::int64_t bottom = static_cast<std::int64_t>(y) + height;
  // An empty region is refused and logged as well, not silently skipped.
  if (!bytes || x < 0 || y < 0 || width <= 0 || height <= 0 || right > width_ || bottom > height_) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v::TextureResource::UpdateRegion: Region %i,%i %ix%i is not inside "
                            "'%s' (%ix%i)!",
                            static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                            static_cast<int>(height), GetId(), static_cast<int>(width_),
                            static_cast<int>(height_)));
    return;
  }
  // Rows are as long as the CPU copy's pixels; one byte a pixel for the
  // single-channel formats the glyph atlas uses.
  const std::size_t pixelBytes = static_cast<std::size_t>(TextureFormatBytesPerPixel(format_));
  const std::size_t stride = static_cast<std::size_t>(width_) * pixelBytes;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
  const auto *src = static_cast<const std::uint8_t *>(bytes);
  // Source rows follow one another without a gap, while target rows are a full texture width
  // apart. At one byte a pixel and a width of 256, a region at 2,3 starts at byte 3 * 256 + 2 =
  // 770.
  for (std::int32_t row = 0; row < height; ++row) {
    std::uint8_t *dst = pixels_.get() + static_cast<std::size_t>(y + row) * stride +
                        static_cast<std::size_t>(x) * pixelBytes;
    std::memcpy(dst, src + static_cast<std::size_t>(row) * rowBytes, rowBytes);
  }
  Upload(true, x, y, width, height);
}

void TextureResource::ReleaseFromDevice() {
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseTexture(this);
  }
}

// Sends the CPU copy to the device, so callers must have changed that copy first. `x` and `y`
// count only for a region; a full upload starts at 0,0.
void TextureResource::Upload(bool region, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height) {
  RenderContext *context = RenderContext::GetCurrent();
  if (!context) {
    // Nothing to upload through on this thread: let the next use upload the
    // whole image instead of losing the change.
    poco_debug(GetFrameworkLogger(),
               Poco::format("v::TextureResource: No current render context for '%s'; the "
                            "upload waits for the next use.",
                            GetId()));
    ReleaseFromDevice();
    return;
  }
  if (region) {
    // The pointer is the start of the whole image, not the region's first pixel; x and y tell the
    // context where the region lies.
    context->UpdateTextureRegion(this, 0, x, y, width, height, format_, pixels_.get());
  } else {
    context->UpdateTexture(this, 0, 0, 0, width, height, format_, pixels_.get());
  }
}

} // namespace v

#pragma once

#include "v/v_Link.h"
#include "v/v_Resource.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace v {

// One texture image on the CPU side: format, size, usage and optionally its
// pixels. The render back-ends create the GPU texture from it on first use.
// A file-backed resource (its id is an image path) reads its pixels only
// while a back-end uploads them.
class TextureResource : public Resource, public LinkTarget<TextureResource> {
public:
  // Pixel block handed to the back-ends; pixels is null when there are none.
  struct Data {
    std::uint64_t size = 0;
    const std::uint8_t *pixels = nullptr;
  };

  // What an image file's header says.
  struct ImageInfo {
    int width = 0;
    int height = 0;
    int channels = 0;
  };
  enum class ProbeResult {
    Ok,
    CannotOpen, // missing, unreadable, or not a regular file
    Corrupt,    // no positive width, height and channel count
    TooLarge,   // a side above kMaxImageSide
  };

  // Larger images are refused before any pixel is decoded.
  static constexpr int kMaxImageSide = 16384;

  // The one constructor behind every creation. withoutData clears keepData
  // and fileBacked and counts as loaded.
  TextureResource(const std::string &id, TextureFormat format, std::int32_t width,
                  std::int32_t height, std::int32_t depth, bool fileBacked, std::int32_t usage,
                  bool keepData, std::uint32_t flags, bool withoutData);
  ~TextureResource() override;

  TextureFormat GetFormat() const { return format_; }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  std::int32_t GetDepth() const { return depth_; }
  std::int32_t GetUsage() const { return usage_; }
  std::uint32_t GetFlags() const { return flags_; }
  // The flag word as the back-ends read it when they create the texture
  // (bit 4: immutable storage); a texture that exists already keeps the
  // flags it was made with until the device drops it.
  void SetFlags(std::uint32_t flags) { flags_ = flags; }
  bool GetKeepData() const { return keepData_; }
  bool IsFileBacked() const { return fileBacked_; }
  bool IsLoaded() const { return loaded_; }
  bool IsWithoutData() const { return withoutData_; }
  std::uint64_t GetSize() const { return size_; }
  const std::uint8_t *GetPixels() const { return pixels_.get(); }
  // The CPU pixels for writing in place (none without them); the device
  // sees the change once it is told to drop its texture.
  std::uint8_t *GetPixelStorage() { return pixels_.get(); }

  // Decodes the image file of a file-backed resource that is not loaded yet
  // (four channels for RGB8 when `expand` is set); returns the pixel block.
  Data LoadData(bool expand);
  // Frees the pixels of a loaded file-backed resource.
  void UnloadData();

  // With keepData: copies up to GetSize() bytes over the pixels, then either
  // tells the device to drop its texture (`defer`) or uploads at once through
  // the calling thread's current render context. Without keepData: nothing.
  void SetData(const void *bytes, std::uint64_t byteCount, bool defer);
  // With keepData: makes the image `height` rows tall, keeping its rows (the
  // new ones zero), and tells the device to drop its texture, which the next
  // use makes at the new size. False, and nothing changes, without keepData,
  // for a height not above the current one, or without the memory.
  bool GrowHeight(std::int32_t height);
  // With keepData: writes a rectangle (rows of width pixels, no gaps) into
  // the pixels and uploads that rectangle through the current render context.
  // A rectangle that does not lie inside the image is refused.
  void UpdateRegion(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    const void *bytes);
  // Tells the default device (never created here) to drop its texture.
  void ReleaseFromDevice();

  // Reads an image file's header. Only regular files are opened, so a path
  // naming a FIFO or a device cannot block the caller.
  static ProbeResult ProbeImageFile(const std::string &path, ImageInfo &info);

private:
  struct FreeDeleter {
    void operator()(std::uint8_t *p) const { std::free(p); }
  };

  // Tells the device, or uploads through the current context when there is
  // one; without a context the device is told, so the next use uploads.
  void Upload(bool region, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

  TextureFormat format_;
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t depth_;
  std::int32_t usage_;
  std::uint32_t flags_;
  bool keepData_;
  bool fileBacked_;
  bool loaded_;
  bool withoutData_;
  std::uint64_t size_ = 0;
  std::unique_ptr<std::uint8_t, FreeDeleter> pixels_;
};

} // namespace v

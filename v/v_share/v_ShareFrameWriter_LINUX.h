#pragma once

#include <Poco/Logger.h>

#include <cstdint>
#include <memory>

namespace v::share {

class ShareMemory;
class ShareRegistry;
struct FramesHeader;

// The sending end of one frame segment: a header and three RGBA8 buffers
// of one fixed size, rows top row first. Each frame goes into the buffer
// that is neither published nor being read (the older one when both others
// are busy) under that buffer's sequence lock, and is then published with a
// release store; readers that raced with the writer see the sequence change
// and retry. The segment is unlinked when the writer goes.
class ShareFrameWriter {
public:
  ~ShareFrameWriter();
  ShareFrameWriter(const ShareFrameWriter &) = delete;
  ShareFrameWriter &operator=(const ShareFrameWriter &) = delete;

  // A new segment under a fresh random number for width × height (both
  // already checked); none when the system refuses, logged.
  static std::unique_ptr<ShareFrameWriter> Create(const ShareRegistry &registry,
                                                  std::uint32_t width, std::uint32_t height,
                                                  Poco::Logger &logger);

  std::uint64_t Segment() const { return segment_; }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  // Frames published so far.
  std::uint64_t Frames() const { return frames_; }

  // Publishes width × height RGBA8 pixels given top row first, or bottom row
  // first (as OpenGL keeps them) when flipRows is set.
  void Publish(const std::uint8_t *pixels, bool flipRows);

private:
  ShareFrameWriter(std::unique_ptr<ShareMemory> memory, std::uint64_t segment, std::uint32_t width,
                   std::uint32_t height);
  std::uint32_t ChooseBuffer() const;

  std::unique_ptr<ShareMemory> memory_;
  FramesHeader *header_;
  std::uint64_t segment_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint64_t frames_ = 0;
};

} // namespace v::share

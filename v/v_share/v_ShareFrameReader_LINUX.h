#pragma once

#include <Poco/Logger.h>

#include <cstdint>
#include <memory>

namespace v::share {

class ShareMemory;
class ShareRegistry;
struct FramesHeader;
struct SenderEntry;

// The receiving end of a sender's frame segment. The size and row stride
// are read once at opening, checked against the registry's entry and the
// segment's fstat size, and only those checked copies are used to copy.
// Before every copy the header is read again and must still say what it
// said at opening, and the segment must still hold the buffers: a sender
// that rewrites its header or cuts its segment short is caught there, not
// by a copy past a buffer's end or past the segment's.
class ShareFrameReader {
public:
  // Copies that overlap a write this many times in a row give up.
  static constexpr int kReadAttempts = 16;

  enum class ReadResult {
    OK,
    // No frame published yet, or every attempt overlapped a write.
    NO_FRAME,
    // The caller expects another size than the segment held at opening, or
    // its header now says another size, stride, format or layout: open the
    // segment again, which checks it anew.
    CHANGED,
    // The segment is now too small for its buffers.
    SHRUNK,
  };

  ~ShareFrameReader();
  ShareFrameReader(const ShareFrameReader &) = delete;
  ShareFrameReader &operator=(const ShareFrameReader &) = delete;

  // The sender's segment; none when it is missing or refused, logged.
  static std::unique_ptr<ShareFrameReader> Open(const ShareRegistry &registry,
                                                const SenderEntry &sender, Poco::Logger &logger);

  std::uint64_t Segment() const { return segment_; }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }

  // Copies the newest frame into pixels, which hold width × height RGBA8
  // (the size the caller takes the sender to have), top row first, or bottom
  // row first when flipRows is set, and stores its frame number in *frame.
  // Anything but OK leaves the pixels' contents undefined only when a copy
  // was started.
  ReadResult Read(std::uint8_t *pixels, std::uint32_t width, std::uint32_t height, bool flipRows,
                  std::uint64_t *frame = nullptr);

private:
  ShareFrameReader(std::unique_ptr<ShareMemory> memory, std::uint64_t segment, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride, Poco::Logger &logger);

  std::unique_ptr<ShareMemory> memory_;
  FramesHeader *header_;
  std::uint64_t segment_;
  // Checks the header and the segment's size against what was seen at
  // opening.
  ReadResult Recheck() const;

  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t stride_;
  Poco::Logger &logger_;
  bool reportedIndex_ = false;
};

} // namespace v::share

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
// segment's fstat size, and only those checked copies are used afterwards,
// whatever the sender writes into the header later.
class ShareFrameReader {
public:
  // Copies that overlap a write this many times in a row give up.
  static constexpr int kReadAttempts = 16;

  ~ShareFrameReader();
  ShareFrameReader(const ShareFrameReader &) = delete;
  ShareFrameReader &operator=(const ShareFrameReader &) = delete;

  // The sender's segment; none when it is missing or refused, logged.
  static std::unique_ptr<ShareFrameReader> Open(const ShareRegistry &registry,
                                                const SenderEntry &sender, Poco::Logger &logger);

  std::uint64_t Segment() const { return segment_; }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }

  // Copies the newest frame into width × height RGBA8 pixels, top row first,
  // or bottom row first when flipRows is set, and stores its frame number in
  // *frame. False, leaving the pixels' contents undefined only when a copy
  // was started, when no frame was published yet or every attempt overlapped
  // a write.
  bool Read(std::uint8_t *pixels, bool flipRows, std::uint64_t *frame = nullptr);

private:
  ShareFrameReader(std::unique_ptr<ShareMemory> memory, std::uint64_t segment, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride, Poco::Logger &logger);

  std::unique_ptr<ShareMemory> memory_;
  FramesHeader *header_;
  std::uint64_t segment_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t stride_;
  Poco::Logger &logger_;
  bool reportedIndex_ = false;
};

} // namespace v::share

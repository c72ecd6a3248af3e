/*
 * Maps the segment that a registry entry names, checks its header, and then copies frames out of
 * it without ever making the writer wait. Open hands out a reader only when all checks pass. Each
 * Read first runs Recheck, then takes the published buffer index and copies that buffer between
 * two looks at its sequence number, starting over when the number moved. The reader count it
 * raises in shared memory only steers the writer towards another buffer.
 */
#include "v_share/v_ShareFrameReader_LINUX.h"

#include "v_share/v_ShareChecks.h"
#include "v_share/v_ShareLayout_LINUX.h"
#include "v_share/v_ShareMemory_LINUX.h"
#include "v_share/v_ShareRegistry_LINUX.h"

#include <Poco/Format.h>

#include <cstring>
#include <thread>

namespace v::share {

// header_ is taken from memory_ after the move, which works because memory_ is declared before it;
// swapping the two members would use an empty pointer.
ShareFrameReader::ShareFrameReader(std::unique_ptr<ShareMemory> memory, std::uint64_t segment,
                                   std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                   Poco::Logger &logger)
    : memory_(std::move(memory)), header_(static_cast<FramesHeader *>(memory_->Data())),
      segment_(segment), width_(width), height_(height), stride_(stride), logger_(logger) {}

// Defined here because the header only declares ShareMemory, and the unique_ptr needs the complete
// type to delete it.
ShareFrameReader::~ShareFrameReader() = default;

std::unique_ptr<ShareFrameReader> ShareFrameReader::Open(const ShareRegistry &registry,
                                                         const SenderEntry &sender,
                                                         Poco::Logger &logger) {
  const auto refuse = [&](const std::string &why) {
    poco_error(logger, Poco::format("Refused the frames of sender '%s': %s", sender.name, why));
    return nullptr;
  };
  std::string why;
  auto memory = ShareMemory::Open(registry.SegmentName(sender.segment), &why);
  if (!memory) {
    return refuse(why);
  }
  // Must come before the first access to the header, since a shorter mapping does not hold all its
  // fields.
  if (memory->Size() < kFramesHeaderBytes) {
    return refuse("the segment is smaller than its header");
  }
  const auto &header = *static_cast<const FramesHeader *>(memory->Data());
  // The acquire load pairs with the writer's release store of the magic, so whoever sees the
  // number also sees the plain fields stored before it.
  if (header.magic.load(std::memory_order_acquire) != kFramesMagic) {
    return refuse("the segment does not start with the expected magic number");
  }
  // One copy of each field, checked and then kept.
  const std::uint32_t version = header.version;
  const std::uint32_t width = header.width;
  const std::uint32_t height = header.height;
  const std::uint32_t stride = header.stride;
  const std::uint32_t format = header.format;
  if (version != kLayoutVersion) {
    return refuse(Poco::format("layout version %u, ours is %u", version, kLayoutVersion));
  }
  if (format != 0) {
    return refuse("the pixel format is not RGBA8");
  }
  if (width != sender.width || height != sender.height) {
    return refuse(Poco::format("the segment holds %ux%u, the list says %ux%u", width, height,
                               sender.width, sender.height));
  }
  if (!CheckFrameGeometry(width, height, stride, memory->Size(), &why)) {
    return refuse(why);
  }
  return std::unique_ptr<ShareFrameReader>(
      new ShareFrameReader(std::move(memory), sender.segment, width, height, stride, logger));
}

ShareFrameReader::ReadResult ShareFrameReader::Recheck() const {
  // The size first: a header past the segment's end cannot be read.
  const std::size_t needed =
      kFramesHeaderBytes + std::size_t(stride_) * height_ * std::size_t(kBufferCount);
  if (memory_->CurrentSize() < needed) {
    return ReadResult::SHRUNK;
  }
  if (header_->magic.load(std::memory_order_acquire) != kFramesMagic ||
      header_->version != kLayoutVersion || header_->format != 0 || header_->width != width_ ||
      header_->height != height_ || header_->stride != stride_) {
    return ReadResult::CHANGED;
  }
  return ReadResult::OK;
}

ShareFrameReader::ReadResult ShareFrameReader::Read(std::uint8_t *pixels, std::uint32_t width,
                                                    std::uint32_t height, bool flipRows,
                                                    std::uint64_t *frame) {
  // The caller sized its pixels for width × height, so a different size has to stop here, before
  // anything is copied.
  if (width != width_ || height != height_) {
    return ReadResult::CHANGED;
  }
  if (const ReadResult checked = Recheck(); checked != ReadResult::OK) {
    return checked;
  }
  const std::size_t rowBytes = std::size_t(width_) * 4;
  const auto *base = static_cast<const std::uint8_t *>(memory_->Data()) + kFramesHeaderBytes;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const std::uint32_t b = header_->published.load(std::memory_order_acquire);
    if (b == kNoBuffer) {
      return ReadResult::NO_FRAME;
    }
    // The index comes from shared memory and selects both a state and an address, so only 0, 1 and
    // 2 may go on. The flag limits the message to one per reader, however often Read is called.
    if (b >= kBufferCount) {
      if (!reportedIndex_) {
        reportedIndex_ = true;
        poco_error(logger_, Poco::format("A frame segment publishes buffer %u of %u; ignored", b,
                                         kBufferCount));
      }
      return ReadResult::NO_FRAME;
    }
    FrameBufferState &state = header_->buffers[b];
    const std::uint64_t before = state.sequence.load(std::memory_order_acquire);
    // An odd number means that the writer is inside this buffer. The attempt is used up, and the
    // next one loads the published index again, which may name another buffer by then.
    if (before & 1) {
      std::this_thread::yield();
      continue;
    }
    state.readers.fetch_add(1, std::memory_order_acq_rel);
    const std::uint8_t *buffer = base + std::size_t(stride_) * height_ * b;
    for (std::uint32_t row = 0; row < height_; ++row) {
      // With four rows and flipRows set, output row 0 comes from stored row 3 and output row 3
      // from stored row 0.
      const std::uint32_t from = flipRows ? height_ - 1 - row : row;
      // The output is packed at width × 4 bytes a row, while the stored rows may lie further
      // apart, so the rows are copied one by one.
      std::memcpy(pixels + rowBytes * row, buffer + std::size_t(stride_) * from, rowBytes);
    }
    // Read before the second look at the sequence, so that the check covers the frame number as
    // well as the pixels.
    const std::uint64_t number = state.frame.load(std::memory_order_relaxed);
    // Keeps the copy's reads ahead of the second sequence load. Without it that load could be done
    // early and a half-overwritten copy would pass.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint64_t after = state.sequence.load(std::memory_order_relaxed);
    // Comes before the comparison, so the count goes down again whether the copy holds or is
    // retried.
    state.readers.fetch_sub(1, std::memory_order_acq_rel);
    // 6 before and 6 after means that nothing was written meanwhile; 7 or 8 after means that a
    // write began or finished during the copy, which is then thrown away.
    if (before == after) {
      if (frame) {
        *frame = number;
      }
      return ReadResult::OK;
    }
  }
  return ReadResult::NO_FRAME;
}

} // namespace v::share

/*
 * Creates a frame segment in shared memory and turns each image handed over into a published
 * buffer index. Create fills the header and sets the magic last, and from then on Publish asks
 * ChooseBuffer for a target, writes it between two changes of its sequence, and stores its index
 * for the readers. The sequence is loaded and stored in separate steps, so a segment must have one
 * writer and one Publish at a time.
 */
#include "v_share/v_ShareFrameWriter_LINUX.h"

#include "v_share/v_ShareLayout_LINUX.h"
#include "v_share/v_ShareMemory_LINUX.h"
#include "v_share/v_ShareRegistry_LINUX.h"

#include <Poco/Format.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace v::share {

ShareFrameWriter::ShareFrameWriter(std::unique_ptr<ShareMemory> memory, std::uint64_t segment,
                                   std::uint32_t width, std::uint32_t height)
    : memory_(std::move(memory)), header_(static_cast<FramesHeader *>(memory_->Data())),
      segment_(segment), width_(width), height_(height) {}

// Unlinking takes the name away; under POSIX a process that still has the segment mapped keeps its
// memory until it unmaps it.
ShareFrameWriter::~ShareFrameWriter() {
  ShareMemory::Unlink(memory_->Name());
}

std::unique_ptr<ShareFrameWriter> ShareFrameWriter::Create(const ShareRegistry &registry,
                                                           std::uint32_t width,
                                                           std::uint32_t height,
                                                           Poco::Logger &logger) {
  const std::size_t stride = std::size_t(width) * 4;
  const std::size_t bytes = kFramesHeaderBytes + stride * height * kBufferCount;
  std::random_device random;
  std::string why;
  // A taken number (another sender drew it) is drawn again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Each draw gives 32 bits, so two are joined into the 64-bit number.
    const std::uint64_t segment = (std::uint64_t(random()) << 32) | random();
    auto memory = ShareMemory::Create(registry.SegmentName(segment), bytes, &why);
    if (!memory) {
      // errno has to be read right after the failed call, before anything else can change it.
      // Errors other than a taken name end the loop, as another number would not help.
      if (errno == EEXIST) {
        continue;
      }
      break;
    }
    auto &header = *static_cast<FramesHeader *>(memory->Data());
    header.version = kLayoutVersion;
    header.width = width;
    header.height = height;
    header.stride = static_cast<std::uint32_t>(stride);
    header.format = 0;
    // Stored before the magic, so a reader that accepts the header finds "no frame yet" and not
    // index 0.
    header.published.store(kNoBuffer, std::memory_order_relaxed);
    header.magic.store(kFramesMagic, std::memory_order_release);
    return std::unique_ptr<ShareFrameWriter>(
        new ShareFrameWriter(std::move(memory), segment, width, height));
  }
  poco_error(logger, Poco::format("Cannot make a frame segment of %ux%u: %s", width, height, why));
  return nullptr;
}

// At most one of the three buffers is skipped, so the result is always a real index. With 1
// published and both others idle at sequences 8 and 6, buffer 0 is taken first and then replaced
// by buffer 2, because 6 is less than 8.
std::uint32_t ShareFrameWriter::ChooseBuffer() const {
  const std::uint32_t published = header_->published.load(std::memory_order_relaxed);
  std::uint32_t best = kNoBuffer;
  bool bestIdle = false;
  std::uint64_t bestSequence = 0;
  for (std::uint32_t b = 0; b < kBufferCount; ++b) {
    if (b == published) {
      continue;
    }
    const FrameBufferState &state = header_->buffers[b];
    const bool idle = state.readers.load(std::memory_order_acquire) == 0;
    const std::uint64_t sequence = state.sequence.load(std::memory_order_relaxed);
    // An idle buffer beats a busy one; among equals, the older frame.
    if (best == kNoBuffer || (idle && !bestIdle) || (idle == bestIdle && sequence < bestSequence)) {
      best = b;
      bestIdle = idle;
      bestSequence = sequence;
    }
  }
  return best;
}

void ShareFrameWriter::Publish(const std::uint8_t *pixels, bool flipRows) {
  const std::uint32_t b = ChooseBuffer();
  FrameBufferState &state = header_->buffers[b];
  const std::size_t rowBytes = std::size_t(width_) * 4;
  auto *buffer =
      static_cast<std::uint8_t *>(memory_->Data()) + kFramesHeaderBytes + rowBytes * height_ * b;

  // Odd while writing; derived from the stored value with the low bit
  // cleared, so a value damaged to odd cannot leave the buffer looking stable.
  const std::uint64_t odd =
      (state.sequence.load(std::memory_order_relaxed) & ~std::uint64_t(1)) + 1;
  // A stored 6 becomes 7 here and 8 at the end; a stored 7 is first cleared to 6 and takes the
  // same path.
  state.sequence.store(odd, std::memory_order_relaxed);
  // Keeps the pixel writes below from becoming visible before the odd number. It works together
  // with the acquire fence in the reader's copy loop.
  std::atomic_thread_fence(std::memory_order_release);
  if (flipRows) {
    for (std::uint32_t row = 0; row < height_; ++row) {
      std::memcpy(buffer + rowBytes * row, pixels + rowBytes * (height_ - 1 - row), rowBytes);
    }
  } else {
    // The rows are packed on both sides, as Create sets the stride to width × 4, so one copy
    // covers the whole image.
    std::memcpy(buffer, pixels, rowBytes * height_);
  }
  ++frames_;
  state.frame.store(frames_, std::memory_order_relaxed);
  // The release store makes the pixels and the frame number visible to a reader that sees the even
  // value.
  state.sequence.store(odd + 1, std::memory_order_release);
  header_->frames.store(frames_, std::memory_order_relaxed);
  // Comes last, so readers are sent to this buffer only once it is complete; until then they keep
  // using the previous one.
  header_->published.store(b, std::memory_order_release);
}

} // namespace v::share

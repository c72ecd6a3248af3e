#pragma once

// The bytes that sharing processes exchange through POSIX shared memory: the
// per-user registry of senders and one frame segment per sender. Every field
// may have been written by a process we do not trust, so readers copy values
// out and check them before use; no pointer or offset is ever stored here.

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace v::share {

inline constexpr std::uint32_t kRegistryMagic = 0x52535651; // "QVSR"
inline constexpr std::uint32_t kFramesMagic = 0x46535651;   // "QVSF"
inline constexpr std::uint32_t kLayoutVersion = 1;
inline constexpr int kSlotCount = 64;
inline constexpr std::size_t kNameBytes = 256;
// The slot states; anything else is damage and counts as free.
inline constexpr std::uint32_t kSlotFree = 0;
inline constexpr std::uint32_t kSlotUsed = 1;

// Atomics in shared memory must not hide a lock inside the process.
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// One announced sender. Written under the registry mutex; the owner writes
// state last when it adds a slot, so a slot is never seen half-filled by a
// process that honours the mutex.
struct RegistrySlot {
  std::uint32_t state;
  std::uint32_t format;
  std::uint32_t width;
  std::uint32_t height;
  std::int32_t pid;
  std::uint32_t reserved;
  // The frame segment's number: its name is the registry's name, a dot and
  // this number in hexadecimal, so a slot can never point a reader at a file.
  std::uint64_t segment;
  // CLOCK_MONOTONIC milliseconds of the sender's last sign of life.
  std::uint64_t heartbeat;
  char name[kNameBytes];
};

struct RegistryHeader {
  // Written last by the creator, so an opener that sees it sees the rest.
  std::atomic<std::uint32_t> magic;
  std::uint32_t version;
  std::uint32_t slotCount;
  std::uint32_t slotSize;
  // Robust and process-shared: a holder that dies hands the next locker
  // EOWNERDEAD instead of a lock held forever.
  alignas(64) pthread_mutex_t mutex;
  alignas(64) RegistrySlot slots[kSlotCount];
};

// Per-buffer sequence lock: odd while the writer fills the buffer.
struct alignas(64) FrameBufferState {
  std::atomic<std::uint64_t> sequence;
  // The sender's frame number of the buffer's contents.
  std::atomic<std::uint64_t> frame;
  // Readers copying the buffer right now; the writer avoids such a buffer
  // when it can, but the sequence check alone decides whether a copy holds.
  std::atomic<std::uint32_t> readers;
};

inline constexpr std::uint32_t kBufferCount = 3;
// Published before the first frame.
inline constexpr std::uint32_t kNoBuffer = 0xFFFFFFFFu;

struct FramesHeader {
  // Written last by the creator.
  std::atomic<std::uint32_t> magic;
  std::uint32_t version;
  std::uint32_t width;
  std::uint32_t height;
  // Bytes per row; rows are stored top row first, RGBA8.
  std::uint32_t stride;
  std::uint32_t format;
  // The index of the newest complete buffer, or kNoBuffer.
  std::atomic<std::uint32_t> published;
  std::uint32_t reserved;
  std::atomic<std::uint64_t> frames;
  FrameBufferState buffers[kBufferCount];
};

// The pixel buffers follow the header at this offset, each stride × height.
inline constexpr std::size_t kFramesHeaderBytes = 512;
static_assert(sizeof(FramesHeader) <= kFramesHeaderBytes);

} // namespace v::share

/*
 * Checks a buffer from construction to release: its sizes and zeroed storage, the lock state and
 * upload mark, writes made through a lock, and the calls made on destruction. Most tests set up no
 * device and look at the buffer itself or at captured log lines, so those that read the shared
 * LogCapture clear it first. The release test runs with a fake device and compares the calls it
 * recorded, in order.
 */
#include "v/v_Buffer.h"

#include "qvtest_LogCapture.h"
#include "v_RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using rdtest::Call;
using v::Buffer;
using v::IndexBuffer;
using v::VertexBuffer;

// A buffer without bytes also passes, as an empty range satisfies all_of, so size and pointer have
// to be checked separately.
bool AllZero(const Buffer &b) {
  const auto *bytes = static_cast<const std::uint8_t *>(b.GetData());
  return std::all_of(bytes, bytes + b.GetSize(), [](std::uint8_t c) { return c == 0; });
}

// Adds one for each captured line that contains the message, counting since the last Clear of the
// shared log.
std::size_t CountLockWarnings() {
  std::size_t n = 0;
  for (const auto &line : qvtest::LogCapture::Get().Lines()) {
    n += line.find("v::Buffer::Lock: Locking buffer that is already locked!") != std::string::npos;
  }
  return n;
}

TEST(Buffer, NewBuffersAreZeroedAndMarkedForUpload) {
  const struct {
    std::int32_t count, elementSize, usage, copies;
    std::uint64_t bytes;
    std::int32_t expectedCopies;
  } cases[] = {
      {4, 20, Buffer::STATIC, 0, 80, 1}, // 0 copies become 1
      {6, 2, Buffer::DYNAMIC, 3, 12, 3},
      {3, 4, Buffer::STATIC, -2, 12, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    const VertexBuffer vb(c.count, c.elementSize, c.usage, c.copies);
    const IndexBuffer ib(c.count, c.elementSize, c.usage, c.copies);
    for (const Buffer *b : {static_cast<const Buffer *>(&vb), static_cast<const Buffer *>(&ib)}) {
      EXPECT_EQ(b->GetSize(), c.bytes);
      EXPECT_EQ(b->GetCapacity(), c.bytes);
      EXPECT_EQ(b->GetUploadSize(), c.bytes);
      EXPECT_EQ(b->GetElementCount(), c.count);
      EXPECT_EQ(b->GetElementSize(), c.elementSize);
      EXPECT_EQ(b->GetUsage(), c.usage);
      EXPECT_EQ(b->GetCopies(), c.expectedCopies);
      EXPECT_TRUE(b->IsModified());
      EXPECT_FALSE(b->IsLocked());
      ASSERT_NE(b->GetData(), nullptr);
      EXPECT_TRUE(AllZero(*b));
    }
  }
  // Built from a byte count alone, a plain Buffer has 10 bytes but no elements.
  Buffer raw(10, Buffer::STATIC, 1);
  EXPECT_EQ(raw.GetSize(), 10u);
  EXPECT_TRUE(AllZero(raw));
  EXPECT_EQ(raw.GetElementCount(), 0);
}

TEST(Buffer, LockModeDecidesTheUploadMark) {
  const struct {
    std::int32_t mode;
    bool modified;
  } cases[] = {{Buffer::READ, false},
               {Buffer::WRITE, true},
               {Buffer::WRITE_DISCARD, true},
               {3, false},
               {-1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    VertexBuffer b(2, 8, Buffer::DYNAMIC, 1);
    // Starts from the opposite mark, so a Lock that left it alone would fail: READ has to turn
    // true into false, WRITE false into true.
    b.SetModified(!c.modified);
    void *p = b.Lock(c.mode);
    EXPECT_EQ(p, b.GetData());
    EXPECT_TRUE(b.IsLocked());
    EXPECT_EQ(b.IsModified(), c.modified);
    b.Unlock();
    EXPECT_FALSE(b.IsLocked());
    EXPECT_EQ(b.IsModified(), c.modified) << "Unlock uploads nothing and keeps the mark";
  }
}

TEST(Buffer, WritesThroughTheLockStayInTheCopy) {
  IndexBuffer b(3, 2, Buffer::STATIC, 1);
  auto *indices = static_cast<std::uint16_t *>(b.Lock(Buffer::WRITE));
  // Three 2-byte elements give valid indices 0 to 2; index 1 is skipped to show that it keeps its
  // initial zero.
  indices[0] = 7;
  indices[2] = 9;
  b.Unlock();
  const auto *data = static_cast<const std::uint16_t *>(b.GetData());
  EXPECT_EQ(data[0], 7);
  EXPECT_EQ(data[1], 0);
  EXPECT_EQ(data[2], 9);
}

TEST(Buffer, LockingALockedBufferLogsOnceAndGoesOn) {
  v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_INFORMATION);
  qvtest::LogCapture::Get().Clear();
  VertexBuffer b(1, 12, Buffer::STATIC, 1);
  void *first = b.Lock(Buffer::WRITE);
  EXPECT_EQ(CountLockWarnings(), 0u);
  void *second = b.Lock(Buffer::WRITE);
  EXPECT_EQ(second, first);
  EXPECT_EQ(CountLockWarnings(), 1u);
  // Locks do not nest: one Unlock ends both, which is why the third Lock adds no second warning.
  b.Unlock();
  b.Lock(Buffer::WRITE);
  EXPECT_EQ(CountLockWarnings(), 1u) << "unlocked in between";
}

TEST(Buffer, EmptyAndInvalidBuffersHaveNoStorage) {
  qvtest::LogCapture::Get().Clear();
  // A zero factor gives a quiet empty buffer, while a negative one is logged as invalid; neither
  // gets storage, and Lock then returns null.
  const struct {
    std::int32_t count, elementSize;
    bool logged;
  } cases[] = {{0, 20, false}, {5, 0, false}, {-1, 20, true}, {4, -4, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " x " << c.elementSize);
    qvtest::LogCapture::Get().Clear();
    VertexBuffer b(c.count, c.elementSize, Buffer::STATIC, 1);
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.Lock(Buffer::WRITE), nullptr);
    EXPECT_EQ(qvtest::LogCapture::Get().Contains("Invalid size"), c.logged);
  }
}

class BufferRelease : public rdtest::WithFakeDevice {};

TEST_F(BufferRelease, DestroyedBuffersTellTheDefaultDeviceOnly) {
  auto *vb = new VertexBuffer(4, 20, Buffer::STATIC, 1);
  auto *ib = new IndexBuffer(6, 2, Buffer::STATIC, 1);
  Buffer *viaBase = new VertexBuffer(1, 4, Buffer::STATIC, 1);
  auto *raw = new Buffer(16, Buffer::STATIC, 1);
  factory.calls.clear();
  delete vb;
  delete ib;
  delete viaBase;
  delete raw;
  // The deleted pointers serve as identities and are not dereferenced. viaBase reports as a vertex
  // buffer, so deletion through Buffer reaches the derived destructor; raw reports nothing.
  EXPECT_EQ(factory.calls, (std::vector<Call>{{"ReleaseVertexBuffer", vb},
                                              {"ReleaseIndexBuffer", ib},
                                              {"ReleaseVertexBuffer", viaBase}}));

  auto *late = new VertexBuffer(4, 20, Buffer::STATIC, 1);
  // The buffer outlives the device here, so its destructor finds no default device to tell.
  v::RenderDevice::DestroyDefaultRenderDevice();
  factory.calls.clear();
  delete late;
  EXPECT_TRUE(factory.calls.empty());
}

} // namespace

/*
 * Allocates the zeroed CPU block behind vertex and index buffers and tracks its lock and upload
 * state. Both base constructors end in Allocate, which either backs the requested size with
 * storage or reduces the buffer to empty. The derived destructors notify the render device first,
 * while the block still exists, because the base destructor that frees it runs after them.
 */
#include "v/v_Buffer.h"

#include "v/v_Log.h"
#include "v/v_RenderDevice.h"

#include <Poco/Format.h>

#include <cstdlib>
#include <limits>

namespace v {

namespace {

std::int32_t AtLeastOne(std::int32_t copies) {
  return copies < 1 ? 1 : copies;
}

} // namespace

Buffer::Buffer(std::uint64_t byteSize, std::int32_t usage, std::int32_t copies)
    : size_(byteSize), usage_(usage), copies_(AtLeastOne(copies)) {
  Allocate();
}

Buffer::Buffer(std::int32_t count, std::int32_t elementSize, std::int32_t usage,
               std::int32_t copies, const char *kind)
    : size_(0), usage_(usage), copies_(AtLeastOne(copies)), elementCount_(count),
      elementSize_(elementSize) {
  if (count < 0 || elementSize < 0) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v::%s: Invalid size (%i elements of %i bytes); the buffer is empty!",
                            std::string(kind), count, elementSize));
    // A count of -3 with 16-byte elements keeps the element size 16 but gives 0 elements, so the
    // size below is 0.
    elementCount_ = 0;
    elementSize_ = elementSize < 0 ? 0 : elementSize;
  }
  // Widened before multiplying: 70000 elements of 40000 bytes make 2800000000, which overflows 32
  // signed bits.
  size_ = static_cast<std::uint64_t>(elementCount_) * static_cast<std::uint64_t>(elementSize_);
  Allocate();
}

void Buffer::Allocate() {
  // A size beyond size_t would be cut short by the cast, so it skips calloc and ends in the error
  // branch. Size 0 skips both and leaves the storage null without logging.
  if (size_ > 0 && size_ <= std::numeric_limits<std::size_t>::max()) {
    storage_ = std::calloc(static_cast<std::size_t>(size_), 1);
  }
  if (size_ > 0 && !storage_) {
    // An empty buffer draws nothing; a size without storage would let the
    // back-end read memory that is not there.
    poco_error(GetFrameworkLogger(),
               Poco::format("v::Buffer: Cannot allocate %Lu bytes; the buffer is empty!",
                            static_cast<Poco::UInt64>(size_)));
    size_ = 0;
    elementCount_ = 0;
  }
  capacity_ = size_;
  uploadSize_ = size_;
}

Buffer::~Buffer() {
  if (ownsStorage_) {
    std::free(storage_);
  }
}

void *Buffer::Lock(std::int32_t mode) {
  if (locked_) {
    poco_information(GetFrameworkLogger(),
                     "v::Buffer::Lock: Locking buffer that is already locked!");
  }
  locked_ = true;
  modified_ = mode == WRITE || mode == WRITE_DISCARD;
  return storage_;
}

// Leaves the modified mark alone, so a write stays pending until the back-end has uploaded it.
void Buffer::Unlock() {
  locked_ = false;
}

VertexBuffer::VertexBuffer(std::int32_t count, std::int32_t stride, std::int32_t usage,
                           std::int32_t copies)
    : Buffer(count, stride, usage, copies, "VertexBuffer") {}

VertexBuffer::~VertexBuffer() {
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseVertexBuffer(this);
  }
}

IndexBuffer::IndexBuffer(std::int32_t count, std::int32_t indexSize, std::int32_t usage,
                         std::int32_t copies)
    : Buffer(count, indexSize, usage, copies, "IndexBuffer") {}

IndexBuffer::~IndexBuffer() {
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseIndexBuffer(this);
  }
}

} // namespace v

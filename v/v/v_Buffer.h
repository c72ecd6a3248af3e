#pragma once

#include <cstdint>

namespace v {

// A block of CPU memory that a back-end mirrors in native buffers. Callers
// fill it between Lock and Unlock; the back-end uploads the whole block at
// the next bind when it was locked for writing since the last upload.
class Buffer {
public:
  enum Usage : std::int32_t {
    STATIC = 0,  // filled once
    DYNAMIC = 1, // refilled often
  };
  // Lock modes: WRITE and WRITE_DISCARD mark the buffer for upload; READ
  // (and any other mode) does not.
  enum LockMode : std::int32_t {
    READ = 0,
    WRITE = 1,
    WRITE_DISCARD = 2,
  };

  // A buffer of byteSize zeroed bytes without an element layout. A copy
  // count below 1 becomes 1.
  Buffer(std::uint64_t byteSize, std::int32_t usage, std::int32_t copies);
  // Frees the storage. Virtual so that a vertex or index buffer deleted
  // through this type still tells the device.
  virtual ~Buffer();

  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;

  // Returns the storage (null for an empty buffer) and marks the buffer
  // locked; WRITE and WRITE_DISCARD mark it modified, other modes clear the
  // mark. Locking a locked buffer only logs.
  void *Lock(std::int32_t mode);
  void Unlock();

  std::uint64_t GetSize() const { return size_; }
  std::int32_t GetUsage() const { return usage_; }
  // Native buffers the back-end keeps and rotates through.
  std::int32_t GetCopies() const { return copies_; }
  bool IsLocked() const { return locked_; }
  // True when the next bind must upload; the back-end clears it after
  // uploading.
  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  // The bytes allocated, and the bytes the next upload sends (always the
  // whole buffer).
  std::uint64_t GetCapacity() const { return capacity_; }
  std::uint64_t GetUploadSize() const { return uploadSize_; }
  // The CPU copy for the back-end's upload; null for an empty buffer.
  const void *GetData() const { return storage_; }

  std::int32_t GetElementCount() const { return elementCount_; }
  // Vertex stride, or index size, in bytes.
  std::int32_t GetElementSize() const { return elementSize_; }

protected:
  // count elements of elementSize bytes; a negative count or size logs an
  // error and gives an empty buffer.
  Buffer(std::int32_t count, std::int32_t elementSize, std::int32_t usage, std::int32_t copies,
         const char *kind);

private:
  void Allocate();

  std::uint64_t size_;
  std::int32_t usage_;
  std::int32_t copies_;
  bool locked_ = false;
  bool modified_ = true; // so that the first bind uploads
  std::uint64_t capacity_ = 0;
  std::uint64_t uploadSize_ = 0;
  void *storage_ = nullptr;
  bool ownsStorage_ = true;
  std::int32_t elementCount_ = 0;
  std::int32_t elementSize_ = 0;
};

// Vertices of one stream; the stride is the element size. Destroying it
// asks the default device to drop its native buffers.
class VertexBuffer : public Buffer {
public:
  VertexBuffer(std::int32_t count, std::int32_t stride, std::int32_t usage, std::int32_t copies);
  ~VertexBuffer() override;
};

// Indices of 2 or 4 bytes (the back-ends also draw 1-byte indices).
// Destroying it asks the default device to drop its native buffers.
class IndexBuffer : public Buffer {
public:
  IndexBuffer(std::int32_t count, std::int32_t indexSize, std::int32_t usage, std::int32_t copies);
  ~IndexBuffer() override;
};

} // namespace v

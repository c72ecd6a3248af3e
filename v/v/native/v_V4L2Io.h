#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace v::native {

// The calls the camera code makes on a video device node. The system's
// calls by default; tests put a scripted device in their place, which checks
// how the answers are read, not the kernel.
class V4L2Io {
public:
  virtual ~V4L2Io();

  // A descriptor of the opened node (read-write, non-blocking), or a
  // negative error number. The descriptor can be polled for frames.
  virtual int Open(const std::string &path) = 0;
  virtual void Close(int fd) = 0;
  // 0, or a negative error number; EINTR is retried.
  virtual int Ioctl(int fd, unsigned long request, void *argument) = 0;
  // A shared read-write mapping of a streaming buffer; none on failure.
  virtual void *Map(int fd, std::size_t length, std::int64_t offset) = 0;
  virtual void Unmap(void *address, std::size_t length) = 0;

  // The system's calls, for the life of the process.
  static V4L2Io &System();
};

} // namespace v::native

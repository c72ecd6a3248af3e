/*
 * Passes device calls to the kernel and turns errno failures into return values.
 */
#include "v/native/v_V4L2Io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace v::native {

namespace {

class SystemIo : public V4L2Io {
public:
  int Open(const std::string &path) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  void Close(int fd) override { ::close(fd); }
  int Ioctl(int fd, unsigned long request, void *argument) override {
    int result;
    // A signal can interrupt the ioctl before it has done its work, so the same request is issued
    // again.
    do {
      result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -errno : 0;
  }
  void *Map(int fd, std::size_t length, std::int64_t offset) override {
    void *address =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
    // MAP_FAILED is not a null pointer, so it is translated for callers that test the address.
    return address == MAP_FAILED ? nullptr : address;
  }
  void Unmap(void *address, std::size_t length) override { ::munmap(address, length); }
};

} // namespace

V4L2Io::~V4L2Io() = default;

V4L2Io &V4L2Io::System() {
  static SystemIo io;
  return io;
}

} // namespace v::native

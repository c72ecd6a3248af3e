#include "v_share/v_ShareMemory_LINUX.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace v::share {

namespace {

// Keeps errno as the failed call left it, so callers can tell a missing
// object (ENOENT) or a taken name (EEXIST) from the rest.
void Because(std::string *why, const std::string &reason) {
  const int saved = errno;
  if (why) {
    *why = reason;
  }
  errno = saved;
}

std::string Errno(const char *what) {
  return std::string(what) + ": " + std::strerror(errno);
}

void *Map(int fd, std::size_t bytes) {
  void *data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return data == MAP_FAILED ? nullptr : data;
}

} // namespace

ShareMemory::ShareMemory(std::string name, int fd, void *data, std::size_t size)
    : name_(std::move(name)), fd_(fd), data_(data), size_(size) {}

ShareMemory::~ShareMemory() {
  munmap(data_, size_);
  close(fd_);
}

std::unique_ptr<ShareMemory> ShareMemory::Create(const std::string &name, std::size_t bytes,
                                                 std::string *why) {
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    Because(why, Errno("cannot create"));
    return nullptr;
  }
  // The umask can only take bits away; set exactly ours.
  void *data = nullptr;
  if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
      !(data = Map(fd, bytes))) {
    Because(why, Errno("cannot size or map"));
    close(fd);
    shm_unlink(name.c_str());
    errno = EIO;
    return nullptr;
  }
  return std::unique_ptr<ShareMemory>(new ShareMemory(name, fd, data, bytes));
}

std::unique_ptr<ShareMemory> ShareMemory::Open(const std::string &name, std::string *why) {
  // glibc adds O_NOFOLLOW, so a planted symbolic link is not followed.
  const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) {
    Because(why, Errno("cannot open"));
    return nullptr;
  }
  // Every refusal after the open reports EACCES, except an object still
  // empty (its creator has not sized it yet), which reports EAGAIN.
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    Because(why, Errno("cannot inspect"));
    close(fd);
    errno = EACCES;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    Because(why, "owned by another user or open to group or others");
    close(fd);
    errno = EACCES;
    return nullptr;
  }
  if (st.st_size <= 0) {
    Because(why, "empty");
    close(fd);
    errno = EAGAIN;
    return nullptr;
  }
  const auto bytes = static_cast<std::size_t>(st.st_size);
  void *data = Map(fd, bytes);
  if (!data) {
    Because(why, Errno("cannot map"));
    close(fd);
    errno = EACCES;
    return nullptr;
  }
  return std::unique_ptr<ShareMemory>(new ShareMemory(name, fd, data, bytes));
}

std::size_t ShareMemory::CurrentSize() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0 || st.st_size < 0) {
    return 0;
  }
  return static_cast<std::size_t>(st.st_size);
}

void ShareMemory::Unlink(const std::string &name) {
  shm_unlink(name.c_str());
}

} // namespace v::share

#include "v/native/v_FileAccess_LINUX.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace v::native {

namespace {

ReadFileResult Fail(ReadFileResult result, std::string &out, std::string *error,
                    const std::string &why) {
  out.clear();
  if (error != nullptr)
    *error = why;
  return result;
}

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int Get() const { return fd_; }

private:
  int fd_;
};

} // namespace

ReadFileResult ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &out,
                               std::string *error) {
  out.clear();
  // Opened without blocking so that a FIFO cannot stall the caller; the type
  // is checked on the open descriptor, so nothing can swap the file between
  // the check and the read.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0)
    return Fail(ReadFileResult::NOT_READABLE, out, error, std::strerror(errno));
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0)
    return Fail(ReadFileResult::NOT_READABLE, out, error, std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return Fail(ReadFileResult::NOT_READABLE, out, error, "not a regular file");
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
    return Fail(ReadFileResult::TOO_LARGE, out, error, "file too large");
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags >= 0)
    ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);

  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  while (true) {
    const ssize_t count = ::read(file.Get(), buffer, sizeof(buffer));
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return Fail(ReadFileResult::READ_ERROR, out, error, std::strerror(errno));
    }
    if (count == 0)
      break;
    // A file that grows while it is read is held to the same limit.
    if (out.size() + static_cast<std::size_t>(count) > maxBytes)
      return Fail(ReadFileResult::TOO_LARGE, out, error, "file too large");
    out.append(buffer, static_cast<std::size_t>(count));
  }
  return ReadFileResult::OK;
}

bool IsWritableRegularFile(const std::string &path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return false;
  return ::access(path.c_str(), W_OK) == 0;
}

std::string ResolveLinks(const std::string &path) {
  char *resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr)
    return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

} // namespace v::native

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

namespace {

// ReadRegularFile; with `own`, a link is not followed and a file of another
// user is refused.
ReadFileResult Read(const std::string &path, std::size_t maxBytes, std::string &out,
                    std::string *error, bool own) {
  out.clear();
  // Opened without blocking so that a FIFO cannot stall the caller; the type
  // is checked on the open descriptor, so nothing can swap the file between
  // the check and the read.
  FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (own ? O_NOFOLLOW : 0)));
  if (file.Get() < 0)
    return Fail(ReadFileResult::NOT_READABLE, out, error,
                own && errno == ELOOP ? "a symbolic link" : std::strerror(errno));
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0)
    return Fail(ReadFileResult::NOT_READABLE, out, error, std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return Fail(ReadFileResult::NOT_READABLE, out, error, "not a regular file");
  if (own && st.st_uid != ::geteuid())
    return Fail(ReadFileResult::NOT_OWNED, out, error, "another user's file");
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

} // namespace

ReadFileResult ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &out,
                               std::string *error) {
  return Read(path, maxBytes, out, error, false);
}

ReadFileResult ReadOwnRegularFile(const std::string &path, std::size_t maxBytes, std::string &out,
                                  std::string *error) {
  return Read(path, maxBytes, out, error, true);
}

bool MakePrivateFolder(const std::string &path, std::string *error) {
  const auto fail = [error](const std::string &why) {
    if (error != nullptr)
      *error = why;
    return false;
  };
  if (path.empty() || path.front() != '/')
    return fail("not an absolute path");
  // Each missing folder on the way is made as the user's alone, as the
  // desktop's folder rules ask of the state and configuration homes.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return fail("cannot make '" + part + "': " + std::strerror(errno));
  }
  if (path.back() != '/' && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot make it: " + std::string(std::strerror(errno)));
  // The folder itself, not a link someone put in its place, and the user's.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode))
    return fail("not a folder (a link, or a file)");
  if (st.st_uid != ::geteuid())
    return fail("another user's folder");
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    return fail("cannot make it private: " + std::string(std::strerror(errno)));
  return true;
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

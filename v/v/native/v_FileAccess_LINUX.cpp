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

namespace {

// What stands at the path, from its lstat: empty for a folder of this
// user's, whatever its mode (the callers tell a mode they can mend from
// one they cannot).
std::string DescribeOwnFolder(const std::string &path, const struct stat &st) {
  if (S_ISLNK(st.st_mode)) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
      return "a symbolic link";
    target.resize(static_cast<std::size_t>(length));
    return "a symbolic link to '" + target + "'";
  }
  if (S_ISREG(st.st_mode))
    return "a file";
  if (!S_ISDIR(st.st_mode))
    return "a special file (a socket, a pipe or a device)";
  if (st.st_uid != ::geteuid())
    return "a folder of another user";
  return std::string();
}

std::string DescribeMode(mode_t mode) {
  if ((mode & 044) != 0)
    return "a folder others can read";
  if ((mode & 022) != 0)
    return "a folder others can write to";
  if ((mode & 011) != 0)
    return "a folder others can enter";
  return std::string();
}

} // namespace

PrivateFolder CheckPrivateFolder(const std::string &path, std::string *what) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT)
      return PrivateFolder::MISSING;
    if (what != nullptr)
      *what = "cannot look at it: " + std::string(std::strerror(errno));
    return PrivateFolder::REFUSED;
  }
  std::string found = DescribeOwnFolder(path, st);
  if (found.empty())
    found = DescribeMode(st.st_mode);
  if (found.empty())
    return PrivateFolder::OK;
  if (what != nullptr)
    *what = found;
  return PrivateFolder::REFUSED;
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
  const std::string what = DescribeOwnFolder(path, st);
  if (!what.empty())
    return fail("in the folder's place is " + what);
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    return fail("it is " + DescribeMode(st.st_mode) + " and cannot be made private: " +
                std::strerror(errno));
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

#include "v/native/v_FileSync_LINUX.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace v::native {

namespace {

bool Sync(const std::string &path, int flags, std::string *error) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr)
      *error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  if (fsync(fd) != 0) {
    if (error != nullptr)
      *error = std::string("cannot flush: ") + std::strerror(errno);
    ok = false;
  }
  close(fd);
  return ok;
}

} // namespace

bool SyncFile(const std::string &path, std::string *error) {
  // fsync flushes the file, whichever descriptor names it.
  return Sync(path, O_RDONLY, error);
}

bool SyncFolder(const std::string &path, std::string *error) {
  return Sync(path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY, error);
}

} // namespace v::native

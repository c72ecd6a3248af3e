#include "v/native/v_FileSync_LINUX.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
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

bool SyncFolder(const std::string &path, std::string *error) {
  return Sync(path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY, error);
}

namespace {

// The process's file-creation mask, read without changing it (umask(2)
// can only be read by setting it, which would race with other threads).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
  }
  return 022;
}

bool WriteAll(int fd, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// ReplaceFile, with the mode of a private file instead of the earlier
// file's (`privateFile`), and without the flushes (`flush` false).
bool Replace(const std::string &target, const std::string &bytes, std::string *error,
             std::string *folderError, bool privateFile, bool flush) {
  const auto fail = [error](const std::string &what) {
    if (error != nullptr)
      *error = what + ": " + std::strerror(errno);
    return false;
  };
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = (folder.empty() ? std::string("./") : folder) + "." + name + ".XXXXXX";
  // O_CREAT | O_EXCL: a link or file already at the name fails the call.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return fail("cannot create a file beside it");
  const auto discard = [&](const std::string &what) {
    const int saved = errno;
    close(fd);
    unlink(temp.c_str());
    errno = saved;
    return fail(what);
  };
  struct stat st {};
  if (privateFile) {
    // mkostemp made it 0600 already; said again, so the rule stands here.
    if (fchmod(fd, 0600) != 0)
      return discard("cannot make it private");
  } else if (stat(target.c_str(), &st) == 0) {
    // The owner first: changing it may clear the set-id bits that the mode
    // then puts back. Only the superuser may give a file away.
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM)
      return discard("cannot give it the earlier file's owner");
    if (fchmod(fd, st.st_mode & 07777) != 0)
      return discard("cannot give it the earlier file's mode");
  } else if (errno == ENOENT) {
    if (fchmod(fd, 0666 & ~CurrentUmask()) != 0)
      return discard("cannot give it a new file's mode");
  } else {
    return discard("cannot inspect the earlier file");
  }
  if (!WriteAll(fd, bytes))
    return discard("cannot write");
  if (flush && fsync(fd) != 0)
    return discard("cannot flush");
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return fail("cannot close");
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return fail("cannot rename over it");
  }
  std::string folderWhy;
  if (flush && !SyncFolder(folder, &folderWhy) && folderError != nullptr)
    *folderError = folderWhy;
  return true;
}

} // namespace

bool ReplaceFile(const std::string &target, const std::string &bytes, std::string *error,
                 std::string *folderError) {
  return Replace(target, bytes, error, folderError, false, true);
}

bool ReplacePrivateFileUnflushed(const std::string &target, const std::string &bytes,
                                 std::string *error) {
  return Replace(target, bytes, error, nullptr, true, false);
}

bool FlushFile(const std::string &path, std::string *error) {
  if (!Sync(path, O_RDONLY | O_NOFOLLOW, error))
    return false;
  const std::size_t slash = path.rfind('/');
  return SyncFolder(slash == std::string::npos ? std::string() : path.substr(0, slash + 1), error);
}

} // namespace v::native

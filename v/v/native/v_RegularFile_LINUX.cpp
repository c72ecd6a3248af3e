#include "v/native/v_RegularFile_LINUX.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace v::native {

namespace {

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

std::FILE *OpenRegularFile(const std::string &path) {
  // Paths are UTF-8, which is the file system's own encoding here.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) {
    ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  std::FILE *file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
  }
  return file;
}

ReadResult ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &bytes) {
  bytes.clear();
  std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path));
  if (!file) {
    return ReadResult::NOT_READABLE;
  }
  struct stat st {};
  if (::fstat(::fileno(file.get()), &st) != 0) {
    return ReadResult::NOT_READABLE;
  }
  if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > maxBytes) {
    return ReadResult::TOO_LARGE;
  }
  // The file may grow between the size check and the read (a writer still at
  // work), so the limit is checked again while reading.
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char block[64 * 1024];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, file.get());
    if (n > 0) {
      if (data.size() + n > maxBytes) {
        return ReadResult::TOO_LARGE;
      }
      data.append(block, n);
    }
    if (n < sizeof block) {
      if (std::ferror(file.get())) {
        return ReadResult::NOT_READABLE;
      }
      break;
    }
  }
  bytes.swap(data);
  return ReadResult::OK;
}

} // namespace v::native

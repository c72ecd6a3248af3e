// The program's launcher: starts the program beside it with glibc's
// allocator set to back large allocations with transparent huge pages.
//
// Software OpenGL keeps its render targets and working memory in ordinary
// heap memory, and the first touch of every page of it costs a page fault;
// on a virtual machine each fault is dear, and the first frame alone touches
// tens of megabytes (the start took about twice as long without). glibc reads
// its tunables only when a process starts, so the setting must be in the
// environment before the program is loaded; this launcher needs nothing but
// the C library, linked in, so starting through it costs next to nothing. A setting the
// user gave (on or off) stays as given.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr const char *kProgramName = "quorvane-program";
constexpr const char *kTunable = "glibc.malloc.hugetlb";

// The program's path: this launcher's folder and the program's name; only
// the name when the system does not say where the launcher lies or the path
// does not fit.
void ProgramPath(char (&path)[PATH_MAX]) {
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
  path[length] = '\0';
  char *slash = std::strrchr(path, '/');
  const std::size_t folder = slash != nullptr ? static_cast<std::size_t>(slash - path) + 1 : 0;
  if (folder + std::strlen(kProgramName) >= sizeof(path)) {
    std::snprintf(path, sizeof(path), "%s", kProgramName);
    return;
  }
  std::snprintf(path + folder, sizeof(path) - folder, "%s", kProgramName);
}

} // namespace

int main(int, char **argv) {
  const char *given = std::getenv("GLIBC_TUNABLES");
  if (given == nullptr || std::strstr(given, kTunable) == nullptr) {
    // The user's own tunables stay, ours follows them.
    const std::size_t size =
        (given != nullptr ? std::strlen(given) + 1 : 0) + std::strlen(kTunable) + 3;
    char *value = static_cast<char *>(std::malloc(size));
    if (value != nullptr) {
      if (given != nullptr && given[0] != '\0')
        std::snprintf(value, size, "%s:%s=1", given, kTunable);
      else
        std::snprintf(value, size, "%s=1", kTunable);
      setenv("GLIBC_TUNABLES", value, 1);
      std::free(value);
    }
  }
  char program[PATH_MAX];
  ProgramPath(program);
  execv(program, argv);
  std::fprintf(stderr, "Cannot start '%s': %s\n", program, std::strerror(errno));
  return 127;
}

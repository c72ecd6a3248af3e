// The program's launcher: starts the program beside it with glibc's
// allocator set to back large allocations with transparent huge pages.
//
// Software OpenGL keeps its render targets and working memory in ordinary
// heap memory, and the first touch of every page of it costs a page fault;
// on a virtual machine each fault is dear, and the first frame alone touches
// tens of megabytes (the start took about twice as long without). glibc reads
// its tunables only when a process starts, so the setting must be in the
// environment before the program is loaded; this launcher needs nothing but
// the C library, so starting through it costs next to nothing. A setting the
// user gave (on or off) stays as given.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr const char *kProgramName = "quorvane-program";
constexpr const char *kTunable = "glibc.malloc.hugetlb";

// The folder this launcher lies in, with a trailing slash; empty when the
// system does not say.
std::string OwnFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0)
    return std::string();
  const std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

int main(int, char **argv) {
  const char *given = std::getenv("GLIBC_TUNABLES");
  const std::string tunables = given != nullptr ? given : "";
  if (tunables.find(kTunable) == std::string::npos) {
    const std::string value = (tunables.empty() ? std::string() : tunables + ":") + kTunable + "=1";
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
  }
  const std::string program = OwnFolder() + kProgramName;
  execv(program.c_str(), argv);
  std::fprintf(stderr, "Cannot start '%s': %s\n", program.c_str(), std::strerror(errno));
  return 127;
}

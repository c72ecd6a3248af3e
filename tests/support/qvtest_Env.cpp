/*
 * Sets up and undoes process-wide state for tests: environment variables, a temporary home folder,
 * the file size limit and the window library, plus small file and text helpers. The scoped classes
 * record the old state when they change it and put it back in their destructors. Since the
 * environment and limits belong to the whole process, objects that touch the same variable must
 * end in the reverse order of their creation.
 */
#include "qvtest_Env.h"

#include <X11/Xlib.h>

#include <GLFW/glfw3.h>
#include <unistd.h>

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/StreamCopier.h>
#include <Poco/TemporaryFile.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sstream>

namespace qvtest {

bool IsCI() {
  const char *ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

bool HasDisplay() {
  const char *name = std::getenv("DISPLAY");
  // A variable that is set but empty counts as no display, just like an unset one.
  if (name == nullptr || *name == '\0')
    return false;
  Display *d = XOpenDisplay(name);
  if (d == nullptr)
    return false;
  XCloseDisplay(d);
  return true;
}

TempHome::TempHome() {
  Poco::Path dir(Poco::TemporaryFile::tempName());
  Poco::File(dir).createDirectories();
  // makeDirectory gives the path its trailing separator, which the plain appends below rely on.
  path_ = dir.makeDirectory().toString();
  const std::pair<const char *, std::string> vars[] = {
      {"HOME", path_},
      {"XDG_CONFIG_HOME", path_ + ".config"},
      {"XDG_DATA_HOME", path_ + ".local/share"},
      {"XDG_CACHE_HOME", path_ + ".cache"},
      {"XDG_STATE_HOME", path_ + ".local/state"},
      {"XDG_RUNTIME_DIR", path_ + "run"},
  };
  for (const auto &[name, value] : vars) {
    const char *old = std::getenv(name);
    // The flag keeps an unset variable apart from an empty one, so the destructor knows whether to
    // set or unset it.
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    setenv(name, value.c_str(), 1);
  }
  Poco::File(path_ + "run").createDirectories();
}

TempHome::~TempHome() {
  for (const auto &s : saved_) {
    if (s.had)
      setenv(s.name.c_str(), s.value.c_str(), 1);
    else
      unsetenv(s.name.c_str());
  }
  try {
    Poco::File(path_).remove(true);
  } catch (...) {
    // A leftover temporary folder is not worth failing a test over.
  }
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
    return;
  before_ = limit.rlim_cur;
  // The signal is ignored before the limit drops, so that no write can meet the new limit while
  // the signal would still end the process. The destructor undoes both in the opposite order.
  handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit changes; the hard limit stays, so the old value can be restored without
  // privileges.
  limit.rlim_cur = bytes;
  ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = before_;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::signal(SIGXFSZ, handler_);
}

std::string Repeat(const std::string &text, std::size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i)
    out += text;
  return out;
}

void WriteFile(const std::string &path, const std::string &bytes) {
  Poco::Path p(path);
  Poco::File(p.parent()).createDirectories();
  Poco::FileOutputStream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string &path) {
  Poco::FileInputStream in(path, std::ios::binary);
  std::string s;
  Poco::StreamCopier::copyToString(in, s);
  return s;
}

} // namespace qvtest

namespace qvtest {
std::string DataDir() {
  const char *d = std::getenv("QV_TEST_DATA_DIR");
  return d != nullptr ? d : "tests/data/";
}
} // namespace qvtest

namespace qvtest {

namespace {
void ApplyEnv(const std::string &name, const std::optional<std::string> &value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}
} // namespace

void ScopedEnv::Set(const std::string &name, const std::optional<std::string> &value) {
  const char *old = std::getenv(name.c_str());
  saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
  ApplyEnv(name, value);
}

ScopedEnv::~ScopedEnv() {
  // Newest first matters when a name was set twice: with A=1 outside, Set(A, 2) and Set(A, 3) save
  // 1 and then 2, and undoing 2 before 1 leaves A=1.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
    ApplyEnv(it->first, it->second);
}

bool InitWindowLibrary() {
  // Up to 40 tries with 25 ms after each failure, so about one second before giving up.
  for (int i = 0; i < 40; ++i) {
    if (glfwInit() == GLFW_TRUE)
      return true;
    usleep(25000);
  }
  return false;
}

} // namespace qvtest

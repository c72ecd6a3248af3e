#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// True when running under CI (CI=true): tests that need an X server or a GL
// context fail there instead of skipping.
bool IsCI();

// True when an X server can be reached through $DISPLAY.
bool HasDisplay();

// A fresh folder that HOME and the XDG directories point at while the object
// lives; the previous values come back and the folder is removed afterwards.
class TempHome {
public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome &) = delete;
  TempHome &operator=(const TempHome &) = delete;

  // The folder, with a trailing separator.
  const std::string &Path() const { return path_; }

private:
  std::string path_;
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// Sets or unsets environment variables for the life of the object; the old
// values come back in reverse order.
class ScopedEnv {
public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;
  ~ScopedEnv();
  void Set(const std::string &name, const std::optional<std::string> &value);

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Writes past `bytes` fail in this process while the object lives (the
// superuser is held to the limit too), instead of raising the signal that
// would end the process: a write failure of the file layer on demand.
class FileSizeLimit {
public:
  explicit FileSizeLimit(unsigned long long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;
  // False when the limit could not be set.
  bool Ok() const { return ok_; }

private:
  unsigned long long before_ = 0;
  void (*handler_)(int) = nullptr;
  bool ok_ = false;
};

// Starts the window library, retrying for a moment: a connection made while
// the X server resets after its last client left fails once.
bool InitWindowLibrary();

// The text `count` times over.
std::string Repeat(const std::string &text, std::size_t count);

// Writes a file below a folder, creating the folders on the way.
void WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);

} // namespace qvtest

// Skips the test without an X server, or fails it under CI.
#define QVTEST_REQUIRE_DISPLAY()                                                                   \
  do {                                                                                             \
    if (!::qvtest::HasDisplay()) {                                                                 \
      if (::qvtest::IsCI()) {                                                                      \
        FAIL() << "No X server reachable (DISPLAY unset or refused) under CI";                     \
      } else {                                                                                     \
        GTEST_SKIP() << "No X server reachable";                                                   \
      }                                                                                            \
    }                                                                                              \
  } while (0)

namespace qvtest {
// The folder of checked-in test fixtures (tests/data/), with a trailing
// separator. Set by ctest; kept out of compile lines so any clone reuses the
// compiler cache.
std::string DataDir();
} // namespace qvtest

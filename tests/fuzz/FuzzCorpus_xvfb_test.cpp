// Every input checked in for a fuzz target (the seeds in corpus/ and each
// input that once broke a reader in regressions/) fed once to the target's entry function, as the
// fuzzer feeds it. An entry aborts on a broken promise and the sanitizer
// builds catch memory faults, so a test passes when every input comes back.

#include "qvfuzz_Targets.h"

#include "qvtest_Env.h"

#include <gtest/gtest.h>

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace qvfuzz {
// Test names and failure lines show the target's name.
void PrintTo(const Target &target, std::ostream *out) {
  *out << target.name;
}
} // namespace qvfuzz

namespace {

// tests/fuzz/, from ctest's environment: kept out of the compile line so
// that every clone shares the compiler cache.
std::string FuzzDir() {
  const char *dir = std::getenv("QVFUZZ_DIR");
  return dir != nullptr ? dir : "";
}

// The files of a target in name order: its corpus (the fuzzer's seeds), then
// the inputs that once broke a reader. Those are kept apart because they are
// large and slow by nature, which would slow every mutation made from them.
std::vector<std::string> CorpusFiles(const std::string &target) {
  std::vector<std::string> all;
  for (const char *folder : {"corpus/", "regressions/"}) {
    const Poco::File dir(FuzzDir() + folder + target);
    if (!dir.exists()) {
      continue;
    }
    std::vector<std::string> files;
    for (Poco::DirectoryIterator it(dir.path()), end; it != end; ++it) {
      if (it->isFile()) {
        files.push_back(it->path());
      }
    }
    std::sort(files.begin(), files.end());
    all.insert(all.end(), files.begin(), files.end());
  }
  return all;
}

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class FuzzCorpus : public ::testing::TestWithParam<qvfuzz::Target> {};

TEST_P(FuzzCorpus, EveryInputIsReadWithoutFault) {
  const qvfuzz::Target &target = GetParam();
  if (target.needsDisplay) {
    QVTEST_REQUIRE_DISPLAY();
  }
  const std::vector<std::string> files = CorpusFiles(target.name);
  ASSERT_FALSE(files.empty()) << "no corpus for " << target.name;
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    const std::string bytes = ReadBytes(file);
    EXPECT_EQ(target.entry(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()), 0);
  }
}

// Each dictionary line is a comment, blank, or one quoted token.
TEST_P(FuzzCorpus, DictionaryHasOnlyQuotedTokens) {
  const std::string path = FuzzDir() + GetParam().name + ".dict";
  ASSERT_TRUE(Poco::File(path).exists()) << path;
  std::istringstream lines(ReadBytes(path));
  std::string line;
  int tokens = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::size_t open = line.find('"');
    EXPECT_TRUE(open != std::string::npos && line.size() > open + 1 && line.back() == '"')
        << line;
    ++tokens;
  }
  EXPECT_GT(tokens, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(qvfuzz::Targets()),
                         [](const ::testing::TestParamInfo<qvfuzz::Target> &info) {
                           return std::string(info.param.name);
                         });

} // namespace

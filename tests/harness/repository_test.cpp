// The source tree as git holds it: nothing it tracks is also ignored, so a
// file a test writes (screenshots, logs) never rides along in a commit.
#include "qvtest_Env.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The checkout's top folder, from the test data folder (tests/data/).
std::string SourceRoot() {
  Poco::Path data(qvtest::DataDir());
  data.makeDirectory();
  return data.parent().parent().toString();
}

std::string Capture(const std::string &command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    return out;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
    out.append(buffer.data(), n);
  return out;
}

} // namespace

TEST(Repository, NoTrackedFileIsIgnored) {
  const std::string root = SourceRoot();
  // A release tarball has no history to check.
  if (!Poco::File(root + ".git").exists())
    GTEST_SKIP() << "not a git checkout: " << root;
  if (Capture("git --version 2>/dev/null").empty())
    GTEST_SKIP() << "git is not installed";
  const std::string tracked =
      Capture("git -C '" + root + "' ls-files --cached --ignored --exclude-standard 2>&1");
  EXPECT_EQ(tracked, "") << "tracked files that .gitignore excludes; remove them from the index";
}

// The real program's editor window as a whole (display modes, splits, the
// browsers and the mapping panel) and its updater, which at start-up only
// logs and stores the time of the check.

#include "qvtest_Program.h"

#include <Poco/RegularExpression.h>
#include <Poco/Timestamp.h>

#include <cstdint>
#include <string>

namespace qvtest {
namespace {

// The value of a "key: value" line of a saved preference file; empty when
// the key is not there.
std::string SavedValue(const std::string &text, const std::string &key) {
  Poco::RegularExpression line("^" + key + ": ([^\\r\\n]*)\\r?$", Poco::RegularExpression::RE_MULTILINE);
  std::vector<std::string> groups;
  return line.split(text, groups) == 2 ? groups[1] : std::string();
}

std::uint32_t NowSeconds() {
  return static_cast<std::uint32_t>(Poco::Timestamp().epochMicroseconds() / 1000000);
}

// The first start checks for updates silently: one log line, nothing
// downloaded, and the time stored; a start right after runs no check.
TEST_F(Program, TheFirstStartChecksSilentlyAndTheNextOneWithinADayDoesNot) {
  const std::uint32_t before = NowSeconds();
  Start({});
  ASSERT_TRUE(WaitForLog("Init... DONE!"));
  EXPECT_EQ(Stop(), 0);
  const std::uint32_t after = NowSeconds();
  EXPECT_EQ(Count(Log(), "QVUpdater: no check of"), 1) << Log();
  EXPECT_THAT(Log(), HasSubstr("package manager"));
  const std::string last = SavedValue(qvtest::ReadFile(cfgPath), "general.update.last");
  ASSERT_FALSE(last.empty());
  const auto stored = static_cast<std::uint32_t>(std::stoul(last));
  EXPECT_GE(stored, before);
  EXPECT_LE(stored, after);
  EXPECT_TRUE(ZenityArguments().empty()) << "a silent check shows nothing";

  Poco::File(logPath).remove();
  Start({});
  ASSERT_TRUE(WaitForLog("Init... DONE!"));
  EXPECT_EQ(Stop(), 0);
  EXPECT_THAT(Log(), Not(HasSubstr("QVUpdater: no check of"))) << "no second check within a day";
}

} // namespace
} // namespace qvtest

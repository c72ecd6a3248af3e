// The updater's schedule and feed, over a recording back-end and a clock
// the test sets; and the platform back-end, which only logs or tells the
// user where updates come from.

#include "QVUpdater.h"

#include "NullUpdateBackend.h"

#include "v/v_Config.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"

#include "qvtest_LogCapture.h"
#include "qvtest_RecordingDialogs.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Records every call as a word; the URL calls with their URL.
class RecordingBackend : public UpdateBackend {
public:
  // The list is borrowed and must outlive the back-end. The updater owns the back-end, so a test
  // can't ask it directly and reads this list instead.
  explicit RecordingBackend(std::vector<std::string> &calls) : mCalls(calls) {}
  void SetFeedURL(const std::string &url) override { mCalls.push_back("url " + url); }
  void Init() override { mCalls.push_back("init"); }
  void CheckWithoutUI() override { mCalls.push_back("silent"); }
  void CheckWithUI() override { mCalls.push_back("interactive"); }

private:
  std::vector<std::string> &mCalls;
};

// Holds the settings, the call list and the clock that an updater works with. They belong to the
// fixture and so outlive the updaters made in a test.
class Updater : public ::testing::Test {
protected:
  // Automatic checks on the release channel, once a day (86400 s), with no check so far. With a
  // last check of 0 the first one is long due.
  void SetUp() override {
    config.SetBool(v::Pref::GeneralUpdate, true);
    config.SetBool(v::Pref::GeneralUpdateBeta, false);
    config.SetUInt(v::Pref::GeneralUpdateInterval, 86400u);
    config.SetUInt(v::Pref::GeneralUpdateLast, 0u);
  }
  // The constructor already makes the start-up check, so the list is cleared first and holds the
  // calls of this updater alone. The clock reads now at each call, so a test can move time under a
  // living updater.
  std::unique_ptr<QVUpdater> Make() {
    calls.clear();
    return std::make_unique<QVUpdater>(config, std::make_unique<RecordingBackend>(calls),
                                       [this] { return now; });
  }
  // An empty text in place of the typed value.
  void SetEmpty(const std::string &key) {
    config.Remove(key);
    config.SetString(key, "");
  }
  // The default 12345 tells a missing entry from a stored 0.
  std::uint32_t Last() const { return config.GetUInt(v::Pref::GeneralUpdateLast, 12345u); }
  std::vector<std::string> Checks() const {
    std::vector<std::string> checks;
    for (const std::string &call : calls)
      if (call == "silent" || call == "interactive")
        checks.push_back(call);
    return checks;
  }

  v::Config config;
  std::vector<std::string> calls;
  std::uint32_t now = 1800000000u;
};

// Built before main runs. The base ends in a slash, so the platform segment, and later the word
// beta, are simply appended.
const std::string kRelease = std::string(QVUpdater::GetFeedBase()) + "linux/";

TEST_F(Updater, TheFeedIsASecureBaseWithThePlatformSegment) {
  EXPECT_THAT(QVUpdater::GetFeedBase(), StartsWith("https://"));
  EXPECT_THAT(QVUpdater::GetFeedBase(), EndsWith("/quorvane/appcast/"));
}

TEST_F(Updater, AFirstStartChecksSilentlyAndStoresTheTime) {
  // The URL appears twice because the check sets it again from the current channel. The last check
  // is 0, so 1800000000 s have passed, far more than 86400.
  auto updater = Make();
  // The back-end is started once, after its first URL, before the check.
  EXPECT_THAT(calls, ElementsAre("url " + kRelease, "init", "url " + kRelease, "silent"));
  EXPECT_EQ(Last(), now);
  // Starting a check doesn't by itself mean that an update was found.
  EXPECT_FALSE(updater->IsUpdateAvailable());
}

// A check is due when now - last, modulo 2^32, is greater than the interval. One second back gives
// 4294967295, so it is due; from 4294967000 to 1000 gives 1296, so it isn't. Exactly 86400 isn't
// due either. Signed or 64-bit arithmetic would change the clock cases.
TEST_F(Updater, TheStartUpCheckFollowsTheIntervalInUnsigned32BitSeconds) {
  struct Case {
    const char *what;
    std::uint32_t last;
    std::uint32_t now;
    bool checks;
  } cases[] = {
      {"one second after the last check", 1800000000u, 1800000001u, false},
      {"exactly the interval later", 1800000000u, 1800086400u, false},
      {"one second past the interval", 1800000000u, 1800086401u, true},
      {"clock set back before the last check", 1800000000u, 1799999999u, true},
      {"clock set back far", 4000000000u, 100u, true},
      {"the 32-bit clock wrapped since the last check", 4294967000u, 1000u, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    config.SetUInt(v::Pref::GeneralUpdateLast, c.last);
    now = c.now;
    // The updater is dropped at once; the start-up check has already run in its constructor.
    Make();
    EXPECT_EQ(Checks(), c.checks ? std::vector<std::string>{"silent"} : std::vector<std::string>{});
    // The time is stored only together with a check, so a start that skips it doesn't push the
    // next one further away.
    EXPECT_EQ(Last(), c.checks ? c.now : c.last);
  }
}

TEST_F(Updater, TheBetaChannelIsChosenAtEveryCheck) {
  // No time has passed since the last check, so the constructor sets a URL but makes no check.
  config.SetUInt(v::Pref::GeneralUpdateLast, now);
  auto updater = Make();
  EXPECT_EQ(updater->mURL, kRelease);
  config.SetBool(v::Pref::GeneralUpdateBeta, true);
  calls.clear();
  // True asks for the silent check and false for the one with a window. The changed channel is
  // picked up without a new updater, and the back-end isn't initialised a second time.
  updater->CheckForUpdates(true);
  EXPECT_THAT(updater->mURL, EndsWith("linux/beta"));
  EXPECT_THAT(calls, ElementsAre("url " + kRelease + "beta", "silent"));
}

TEST_F(Updater, WithAutomaticChecksOffOnlyTheInteractiveCheckRunsAndStillStoresTheTime) {
  config.SetBool(v::Pref::GeneralUpdate, false);
  auto updater = Make();
  EXPECT_TRUE(Checks().empty());
  EXPECT_EQ(Last(), 0u);

  // Time moves on so that the stored value can only be that of the interactive check.
  now += 5;
  updater->CheckForUpdates(false);
  EXPECT_EQ(Checks(), std::vector<std::string>{"interactive"});
  EXPECT_EQ(Last(), now);
}

TEST_F(Updater, UnreadableOrAbsentSettingsCountAsAbsent) {
  // An empty value from a hand-edited file reads as absent (no check),
  // as does a missing key.
  SetEmpty(v::Pref::GeneralUpdate);
  // The last check is still 0 here, so a check would be due. Its absence comes from the flag
  // alone.
  Make();
  EXPECT_TRUE(Checks().empty());
  config.Remove(v::Pref::GeneralUpdate);
  Make();
  EXPECT_TRUE(Checks().empty());

  // An empty interval or last check reads as 0: the check is due, and its
  // time replaces the unreadable one.
  config.SetBool(v::Pref::GeneralUpdate, true);
  SetEmpty(v::Pref::GeneralUpdateInterval);
  SetEmpty(v::Pref::GeneralUpdateLast);
  // With both at 0 the comparison is 1800000000 > 0, so the check runs and writes a proper number
  // over the empty text.
  Make();
  EXPECT_EQ(Checks(), std::vector<std::string>{"silent"});
  EXPECT_EQ(Last(), now);
}

using qvtest::RecordingDialogs;

TEST(NullUpdateBackend, ASilentCheckLogsOneLineAndAnInteractiveOneSaysWhereUpdatesComeFrom) {
  RecordingDialogs dialogs;
  // The provider is shared by the whole process and this one is a local object, so the previous
  // one is put back at the end.
  v::Platform::DialogProvider *previous = v::Platform::SetDialogProvider(&dialogs);
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();

  NullUpdateBackend backend;
  backend.SetFeedURL(kRelease);
  backend.Init();
  backend.CheckWithoutUI();
  EXPECT_TRUE(dialogs.boxes.empty());
  std::vector<std::string> lines = log.Lines();
  // One line for the three calls together: setting the URL and starting the back-end log nothing.
  // The check is fatal because lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("package manager"));
  EXPECT_THAT(lines[0], HasSubstr(kRelease));

  // The same back-end now opens one box instead, as the user asked for an answer.
  backend.CheckWithUI();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_THAT(dialogs.boxes[0], StartsWith("Updates: "));
  EXPECT_THAT(dialogs.boxes[0], HasSubstr("system's package manager"));
  v::Platform::SetDialogProvider(previous);
}

} // namespace

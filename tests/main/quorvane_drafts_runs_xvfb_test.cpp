// End-to-end tests of runs of slow frames near the stall limit: frames
// that take 2.5 s and 1.5 s in turn, as a heavy text does on a busy
// machine, are one run, marked once, and what ends the program during it
// holds the project at the next start.
//
// The program's test hook gives the frames of a text carrying a marker the
// times asked for, in turn; software OpenGL gives no frame time chosen in
// advance. Each start runs on an X server of the test's own, with a log of
// its own.
#include "qvtest_Drafts.h"
#include "qvtest_Program.h"

#include "QVDraft.h"

using namespace qvtest;

namespace {

const std::string kSlowMarker = "frames near the limit (test)";
const std::string kSlowShader = "#version 150\n"
                                "out vec4 fragColor;\n"
                                "// " +
                                kSlowMarker +
                                "\n"
                                "void main(void) { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
const std::string kSlowFrame = "Drafts: a frame runs slow on purpose (test)";
const std::string kOverFrame = kSlowFrame + ": 2500 ms";
const std::string kUnderFrame = kSlowFrame + ": 1500 ms";
const std::string kRunMarked = "is marked as stalled until";
const std::string kRunEnded = "the run of slow frames ended";

enum class RunEnd {
  MENU_QUIT,       // File > Quit (Alt+F4) during the run
  SAVED_AS_KILLED, // Save As to another file during the run, then a kill
};

using RunCase = NamedCase<RunEnd>;

class DraftsRuns : public DraftsProgram, public ::testing::WithParamInterface<RunCase> {
protected:
  std::string StartWith(const std::vector<std::string> &projects) {
    return StartRun(Args(projects));
  }
  // Whether a draft of the folder marks the file as stalled.
  static bool StalledMarkOf(const std::string &project) {
    for (const QVDraft &draft : ReadDrafts())
      if (draft.documentPath == project && draft.stalled)
        return true;
    return false;
  }
};

// Frames over and under the limit in turn are one run: marked once, never
// taken back between, and what ends the program during it leaves the
// project held at the next start, with the reason, drawing nothing. A
// Save As during the run leaves both files held after a kill.
TEST_P(DraftsRuns, FramesAroundTheLimitAreOneRunThatHoldsTheNextStart) {
  const RunCase &c = GetParam();
  const std::string first = Home() + "first.qvproj";
  const std::string second = Home() + "second.qvproj";
  qvtest::WriteFile(first, ProjectWith(kSlowShader));
  env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "2500/1500:" + kSlowMarker);
  std::string window = StartWith({first});
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog(kRunMarked)) << Log();
  // Three turns of the frames after the mark.
  const int over = Count(Log(), kOverFrame);
  const int under = Count(Log(), kUnderFrame);
  ASSERT_TRUE(WaitFor([&] {
    return Count(Log(), kOverFrame) >= over + 3 && Count(Log(), kUnderFrame) >= under + 3;
  })) << Log();
  EXPECT_EQ(Count(Log(), kRunMarked), 1) << "one run, marked once\n" << Log();
  EXPECT_EQ(Count(Log(), kRunEnded), 0) << Log();
  EXPECT_TRUE(StalledMarkOf(first)) << DraftTexts();

  switch (c.what) {
  case RunEnd::MENU_QUIT:
    // Whatever the last frame took, the run was on.
    ASSERT_TRUE(Keys(window, {"alt+F4"}));
    EXPECT_EQ(WaitForExit(), 0) << Log();
    EXPECT_THAT(Log(), HasSubstr("as the program quit; the next start holds it"));
    break;
  case RunEnd::SAVED_AS_KILLED: {
    AnswerFileDialogs({second});
    ASSERT_TRUE(Keys(window, {"ctrl+shift+s"}));
    ASSERT_TRUE(WaitFor([&] { return StalledMarkOf(second); })) << DraftTexts() << Log();
    // The file saved away from keeps a mark of the run too.
    EXPECT_TRUE(StalledMarkOf(first)) << DraftTexts();
    const int saved = Count(Log(), kOverFrame);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), kOverFrame) >= saved + 2; })) << Log();
    EXPECT_EQ(Count(Log(), kRunEnded), 0) << Log();
    EXPECT_TRUE(StalledMarkOf(first)) << DraftTexts();
    Kill();
    break;
  }
  }
  EXPECT_EQ(Count(Log(), kRunMarked), 1) << Log();

  env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "2500/1500:" + kSlowMarker);
  const bool savedAs = c.what == RunEnd::SAVED_AS_KILLED;
  window = StartWith(savedAs ? std::vector<std::string>{first, second}
                             : std::vector<std::string>{first});
  ASSERT_FALSE(window.empty()) << Log();
  const std::string why = savedAs ? "drawing this project stalled when the program was stopped"
                                  : "took over 2 seconds a frame when the program was last quit";
  ASSERT_TRUE(WaitForLog("Drafts: 'first' opens held: ")) << Log();
  if (savedAs) {
    ASSERT_TRUE(WaitForLog("Drafts: 'second' opens held: ")) << Log();
    EXPECT_EQ(Count(Log(), "opens held: " + why), 2) << Log();
  } else {
    EXPECT_THAT(Log(), HasSubstr(why));
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(Count(Log(), kSlowFrame), 0) << "a held project draws nothing\n" << Log();
  Kill();
}

INSTANTIATE_TEST_SUITE_P(Drafts, DraftsRuns,
                         ::testing::Values(RunCase{"QuitFromTheMenu", RunEnd::MENU_QUIT},
                                           RunCase{"SavedAsThenKilled", RunEnd::SAVED_AS_KILLED}),
                         CaseName());

} // namespace

// End-to-end tests of the drafts when drawing stalls after it began well
// (the project's file replaced since, or the stall another instance's),
// when the drafts folder goes or a link takes its place while the program
// runs, and when drafts cannot be written for a while.
//
// A stall on demand: software OpenGL gives no stall at a moment chosen in
// advance (a text whose cost grows with its clock stalls whenever the
// clock has run far enough, which on a loaded machine may be before its
// first frames drew), so the program's test hook stalls a frame some
// frames after a text carrying a marker has drawn, in the part of the
// frame the program watches.
//
// Each start runs on an X server of the test's own, with a log of its own.
#include "qvtest_ChildProcess.h"
#include "qvtest_Drafts.h"
#include "qvtest_Program.h"

#include "QVDraft.h"

using namespace qvtest;

namespace {

const std::string kStallMarker = "stalls later (test)";
// Green at once; the program stalls a frame of it once it has drawn.
const std::string kStallingShader = "#version 150\n"
                                    "uniform float time;\n"
                                    "out vec4 fragColor;\n"
                                    "// " +
                                    kStallMarker +
                                    "\n"
                                    "void main(void) { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
// A text that draws red.
const std::string kRedShader = "#version 150\n"
                               "out vec4 fragColor;\n"
                               "void main(void) { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

const std::string kCompiled = "EvaluateShaders: pass 0 stage 4 compiled";
const std::string kTold = "Drafts: told the user that drafts cannot be written";
const std::string kTakenDown = "Drafts: drafts are written again; the warning is taken down";

// A project of one pass whose fragment text is the one given.
std::string OnePassProject(const std::string &fragment) {
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'><document><passes>"
         "<pass type='RENDER'><properties><label><![CDATA[Only]]></label></properties><stages>"
         "<stage type='VERTEX'><shader><source profile='GL3'><![CDATA[#version 150\nin vec4 "
         "a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n]]>"
         "</source></shader></stage><stage type='FRAGMENT'><shader><source profile='GL3'>"
         "<![CDATA[" +
         fragment + "]]></source></shader></stage></stages></pass></passes></document></qvxml>";
}

enum class Trouble {
  STALL_KILLED,   // a frame stalls after the text drew; killed during the stall
  FOLDER_REMOVED, // the drafts folder removed, then an edit, then a kill
  CANNOT_WRITE,   // a file where the folder was, edits, the folder back, a kill
  FOLDER_LINKED,  // a link in the folder's place, edits, the folder back, a kill
  // A project file whose frame stalls, killed; the file replaced by
  // another project before the next start opens it.
  FILE_REPLACED,
};

using TroubleCase = NamedCase<Trouble>;

class DraftsStalling : public DraftsProgram {
protected:
  static std::string Folder() {
    return std::string(std::getenv("XDG_STATE_HOME")) + "/Quorvane/drafts";
  }
  // A start on an X server of its own with a log of its own: the window
  // once it shows and has drawn at the point; empty when it does not.
  std::string StartRun(int eval, int x = 960, int y = 400,
                       const std::vector<std::string> &more = {}) {
    std::vector<std::string> args = {"--general.debug=true",
                                     "--shader.eval=" + std::to_string(eval),
                                     "--editor.code.complete=false",
                                     "--general.ui.dialbaypanel=false",
                                     "--general.renderer.noprobe=true",
                                     "--general.audio.enable=false"};
    args.insert(args.end(), more.begin(), more.end());
    if (!LaunchWithOwnLog(args))
      return {};
    if (!WaitForLog("[N][v.App] Init... DONE!"))
      return {};
    const std::string window = WaitForWindow();
    Screenshot shot;
    if (window.empty() || !WaitForFirstFrame(window, x, y, shot))
      return {};
    return window;
  }
  static bool IsGreen(const Rgb &p) { return p.g > 240 && p.r < 15 && p.b < 15; }
  static bool IsRed(const Rgb &p) { return p.r > 240 && p.g < 15 && p.b < 15; }
  bool Shows(const std::string &window, bool (*colour)(const Rgb &)) {
    Screenshot shot;
    return WaitFor([&] { return TakeRaised(shot, window) && colour(shot.At(960, 400)); });
  }
  static std::string Project() { return std::string(std::getenv("HOME")) + "stalls.qvproj"; }
};

class DraftsInTrouble : public DraftsStalling, public ::testing::WithParamInterface<TroubleCase> {};

// What a user's setting-up cannot cause alone: a frame that stalls the
// window after its text drew, a folder a cleaner removes, a folder that
// cannot take files for a while. Nothing typed is lost to any of them, the
// stalled text is not run again unasked, and the user sees the trouble.
TEST_P(DraftsInTrouble, NothingIsLostAndNothingStallsTheNextStart) {
  const TroubleCase &c = GetParam();
  const bool replaced = c.what == Trouble::FILE_REPLACED;
  if (c.what == Trouble::STALL_KILLED || replaced)
    env.Set("QV_TEST_DRAFTS_STALL_MARKER", kStallMarker);
  if (replaced)
    qvtest::WriteFile(Project(), OnePassProject(kStallingShader));
  std::string window = StartRun(1, 960, 400, replaced ? std::vector<std::string>{Project()}
                                                      : std::vector<std::string>{});
  ASSERT_FALSE(window.empty()) << Log();

  // The text the next start must show.
  std::string last;
  switch (c.what) {
  case Trouble::STALL_KILLED: {
    last = kStallingShader;
    ASSERT_TRUE(PasteOverCode(window, last));
    // It draws first: the stall comes frames after it counted as drawn.
    EXPECT_TRUE(Shows(window, IsGreen));
    ASSERT_TRUE(WaitForLog("Drafts: a frame stalls on purpose (test)")) << Log();
    ASSERT_TRUE(WaitForLog("is marked as stalled")) << Log();
    const std::optional<QVDraft> marked = DraftHolding(last);
    ASSERT_TRUE(marked) << DraftTexts();
    EXPECT_TRUE(marked->stalled);
    EXPECT_FALSE(marked->ended);
    break;
  }
  case Trouble::FOLDER_REMOVED: {
    ASSERT_TRUE(PasteOverCode(window, kRedShader));
    ASSERT_TRUE(WaitFor([&] { return DraftHolding(kRedShader).has_value(); })) << DraftTexts();
    Poco::File(Folder()).remove(true);
    last = kRedShader + "// after the folder went\n";
    ASSERT_TRUE(PasteOverCode(window, last));
    ASSERT_TRUE(WaitFor([&] { return DraftHolding(last).has_value(); })) << Log();
    EXPECT_THAT(Log(), HasSubstr("is gone; making it again"));
    struct stat info {};
    ASSERT_EQ(lstat(Folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    break;
  }
  case Trouble::FILE_REPLACED: {
    // Opened from its file, it draws, then a frame of it stalls.
    EXPECT_TRUE(Shows(window, IsGreen));
    ASSERT_TRUE(WaitForLog("Drafts: a frame stalls on purpose (test)")) << Log();
    ASSERT_TRUE(WaitForLog("is marked as stalled")) << Log();
    bool marked = false;
    for (const QVDraft &draft : ReadDrafts())
      marked = marked || (draft.documentPath == Project() && draft.stalled && draft.fileStamp);
    ASSERT_TRUE(marked) << DraftTexts();
    break;
  }
  case Trouble::CANNOT_WRITE:
  case Trouble::FOLDER_LINKED: {
    const bool linked = c.what == Trouble::FOLDER_LINKED;
    const std::string elsewhere = std::string(std::getenv("HOME")) + "drafts-moved";
    ASSERT_TRUE(PasteOverCode(window, kRedShader));
    ASSERT_TRUE(WaitFor([&] { return DraftHolding(kRedShader).has_value(); })) << DraftTexts();
    if (linked) {
      // The state moved to another disk, a link left in the folder's
      // place: a start refuses such a folder, so nothing may go there.
      Poco::File(Folder()).renameTo(elsewhere);
      ASSERT_EQ(symlink(elsewhere.c_str(), Folder().c_str()), 0);
    } else {
      // A file where the folder was: no write can land (a read-only
      // folder does not stop root, whom tests may run as).
      Poco::File(Folder()).remove(true);
      qvtest::WriteFile(Folder(), "not a folder");
    }
    const std::string failed = kRedShader + "// not kept while the folder is not one\n";
    ASSERT_TRUE(PasteOverCode(window, failed));
    ASSERT_TRUE(WaitForLog(kTold)) << Log();
    if (linked) {
      EXPECT_THAT(Log(), HasSubstr("in the folder's place is a symbolic link to '" + elsewhere +
                                   "'"));
      for (const std::string &path : QVDraft::List(elsewhere)) {
        QVDraft draft;
        std::string error;
        ASSERT_EQ(QVDraft::Read(path, draft, error), QVDraft::ReadResult::OK) << error;
        EXPECT_THAT(draft.project.value_or(""), Not(HasSubstr("not kept while")))
            << "written through the link: " << path;
      }
    }
    // A compile while the warning shows leaves it in view.
    const int compiled = Count(Log(), kCompiled);
    last = failed + "// compiled while the warning shows\n";
    ASSERT_TRUE(PasteOverCode(window, last));
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > compiled; })) << Log();
    EXPECT_TRUE(Shows(window, IsRed));
    EXPECT_EQ(Count(Log(), kTakenDown), 0) << Log();
    EXPECT_EQ(Count(Log(), kTold), 1) << "told once for the run of failures";
    Grab(window, "warning-in-view");
    // The folder back (or made again): the warning goes once a draft is
    // written, and it holds the newest text.
    if (linked) {
      ASSERT_EQ(unlink(Folder().c_str()), 0);
      Poco::File(elsewhere).renameTo(Folder());
    } else {
      Poco::File(Folder()).remove();
    }
    ASSERT_TRUE(WaitForLog(kTakenDown)) << Log();
    ASSERT_TRUE(WaitFor([&] { return DraftHolding(last).has_value(); })) << DraftTexts();
    break;
  }
  }
  Kill();

  env.Set("QV_TEST_DRAFTS_STALL_MARKER", std::nullopt);
  if (replaced) {
    // Another project copied over the file: it opens as it is, and says
    // why it is not held.
    qvtest::WriteFile(Project(), OnePassProject(kRedShader));
    window = StartRun(0, 960, 400, {Project()});
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog("opens as it is: its file changed since the program last stopped "
                           "while drawing it"))
        << Log();
    EXPECT_THAT(Log(), Not(HasSubstr("opens held")));
    EXPECT_TRUE(Shows(window, IsRed)) << "drawn as the file holds it";
    Grab(window, "replaced-file");
    Kill();
    return;
  }
  window = StartRun(0, 200, 60);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("Drafts: put back")) << Log();
  EXPECT_EQ(ShownCode(window), Trimmed(last));
  if (c.what == Trouble::STALL_KILLED) {
    // Held as a whole, and the user is told why.
    EXPECT_THAT(Log(), HasSubstr("the project held"));
    EXPECT_THAT(Log(), HasSubstr("drawing this project stalled when the program was stopped"));
    Screenshot held;
    ASSERT_TRUE(TakeRaised(held, window));
    EXPECT_FALSE(IsGreen(held.At(960, 400))) << "nothing of it is drawn";
    const int compiled = Count(Log(), kCompiled);
    ASSERT_TRUE(SendKeys(window, {"key", "ctrl+r"}));
    ASSERT_TRUE(WaitForLog("runs again")) << Log();
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), kCompiled) > compiled; })) << Log();
    EXPECT_TRUE(Shows(window, IsGreen)) << "frames are drawn once asked for";
  } else {
    EXPECT_THAT(Log(), Not(HasSubstr("the project held")));
    EXPECT_TRUE(Shows(window, IsRed));
  }
  Kill();
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, DraftsInTrouble,
    ::testing::Values(TroubleCase{"StalledAfterDrawingThenKilled", Trouble::STALL_KILLED},
                      TroubleCase{"FolderRemovedWhileRunning", Trouble::FOLDER_REMOVED},
                      TroubleCase{"CannotWriteForAWhile", Trouble::CANNOT_WRITE},
                      TroubleCase{"LinkInTheFolderPlaceWhileRunning", Trouble::FOLDER_LINKED},
                      TroubleCase{"FileReplacedAfterItsStallMark", Trouble::FILE_REPLACED}),
    CaseName());

// Frames that take seconds and finish: the program's test hook makes every
// frame of a text carrying the marker take three seconds, over the stall
// limit, as a heavy text does on a slow machine.
const std::string kSlowMarker = "slow frames (test)";
const std::string kSlowShader = "#version 150\n"
                                "out vec4 fragColor;\n"
                                "// " +
                                kSlowMarker +
                                "\n"
                                "void main(void) { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
const std::string kSlowFrame = "Drafts: a frame runs slow on purpose (test)";
const std::string kRunMarked = "is marked as stalled until";

enum class SlowEnd {
  TERMINATED, // a termination request (a logout, a plain kill)
  HUNG_UP,    // the terminal closed
  MENU_QUIT,  // File > Quit (Alt+F4)
  SAVED,      // a save during the run, then a kill
};

using SlowCase = NamedCase<SlowEnd>;

class DraftsSlowFrames : public DraftsProgram, public ::testing::WithParamInterface<SlowCase> {
protected:
  std::string StartWith(const std::string &project) { return StartRun(Args({project})); }
  int SlowFrames() { return Count(Log(), kSlowFrame); }
};

// A run of slow frames outlives what ends the program cleanly or saves the
// project: the next start holds the project and says why, instead of
// drawing seconds-long frames again unasked. A quit ends the run before
// another whole frame is drawn.
TEST_P(DraftsSlowFrames, ARunOfSlowFramesHoldsTheProjectAtTheNextStart) {
  const SlowCase &c = GetParam();
  const std::string project = Home() + "slow.qvproj";
  qvtest::WriteFile(project, ProjectWith(kSlowShader));
  env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "3000:" + kSlowMarker);
  std::string window = StartWith(project);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog(kRunMarked)) << Log();
  ASSERT_TRUE(WaitFor([&] { return SlowFrames() >= 5; })) << Log();
  EXPECT_EQ(Count(Log(), kRunMarked), 1) << "a run is marked once\n" << Log();
  EXPECT_EQ(Count(Log(), "marked no more"), 0) << Log();

  const int framesBefore = SlowFrames();
  switch (c.what) {
  case SlowEnd::TERMINATED:
    EXPECT_EQ(Stop(), 0) << Log();
    break;
  case SlowEnd::HUNG_UP:
    kill(static_cast<pid_t>(running->id()), SIGHUP);
    EXPECT_EQ(WaitForExit(), 0) << Log();
    break;
  case SlowEnd::MENU_QUIT:
    ASSERT_TRUE(Keys(window, {"alt+F4"}));
    EXPECT_EQ(WaitForExit(), 0) << Log();
    break;
  case SlowEnd::SAVED: {
    const int saves = Count(Log(), "Drafts: wrote");
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), "Drafts: wrote") > saves; })) << Log();
    // Frames after the save are slow still, and the run is not forgotten.
    const int saved = SlowFrames();
    ASSERT_TRUE(WaitFor([&] { return SlowFrames() >= saved + 2; })) << Log();
    EXPECT_EQ(Count(Log(), "marked no more"), 0) << Log();
    Kill();
    break;
  }
  }
  if (c.what != SlowEnd::SAVED) {
    // The frame under way when asked ends, and at most the one that began
    // before the request was seen (a key reaches the program at its next
    // look for input, after which that frame still draws).
    EXPECT_LE(SlowFrames(), framesBefore + 2) << Log();
    EXPECT_THAT(Log(), HasSubstr("as the program quit; the next start holds it"));
  }
  bool marked = false;
  for (const QVDraft &draft : ReadDrafts())
    marked = marked || (draft.documentPath == project && draft.stalled);
  EXPECT_TRUE(marked) << DraftTexts();

  window = StartWith(project);
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("opens held")) << Log();
  EXPECT_THAT(Log(), HasSubstr(c.what == SlowEnd::SAVED
                                   ? "drawing this project stalled when the program was stopped"
                                   : "took over 2 seconds a frame when the program was last quit"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(SlowFrames(), 0) << "a held project draws nothing\n" << Log();
  Kill();
}

INSTANTIATE_TEST_SUITE_P(Drafts, DraftsSlowFrames,
                         ::testing::Values(SlowCase{"Terminated", SlowEnd::TERMINATED},
                                           SlowCase{"HungUp", SlowEnd::HUNG_UP},
                                           SlowCase{"QuitFromTheMenu", SlowEnd::MENU_QUIT},
                                           SlowCase{"SavedThenKilled", SlowEnd::SAVED}),
                         CaseName());

// Another instance of the user's (with a runtime folder of its own) that
// stalls on a project after this one started, and is killed, leaves its
// mark where this one never looked: opening the project here holds it, as
// a start after the kill would, and says why.
TEST_F(DraftsStalling, AStallMarkAnotherInstanceLeftSinceTheStartHoldsTheProjectOpenedHere) {
  qvtest::WriteFile(Project(), OnePassProject(kStallingShader));
  AnswerFileDialogs({Project()});
  const std::string window = StartRun(1);
  ASSERT_FALSE(window.empty()) << Log();

  // The other instance, as its drafts show it: its stall mark of the
  // project written while it runs, then it is killed.
  qvtest::ChildProcess other;
  ASSERT_TRUE(other.Started());
  QVDraft mark;
  mark.owner = other.Identity();
  mark.written = 1;
  mark.documentPath = Project();
  mark.fileStamp = QVDraft::StampOf(Project());
  mark.renderer = "GL3";
  mark.drawn = true;
  mark.fileDrawn = true;
  mark.stalled = true;
  Poco::File(Folder()).createDirectories();
  ASSERT_EQ(chmod(Folder().c_str(), 0700), 0);
  std::string error;
  ASSERT_TRUE(mark.Write(Folder() + "/other-instance-1.draft", error)) << error;
  ASSERT_TRUE(other.End(SIGKILL));
  other.Reap();

  ASSERT_TRUE(Keys(window, {"ctrl+o"}));
  ASSERT_TRUE(WaitForLog("Drafts: 'stalls' opens held")) << Log() << ZenityArguments();
  EXPECT_THAT(Log(), HasSubstr("drawing this project stalled when the program was stopped"));
  // Nothing of it is drawn, however long one waits.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  Screenshot held = Grab(window, "held");
  EXPECT_FALSE(IsGreen(held.At(960, 400)));
  // Asked for, it runs.
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+r"}));
  ASSERT_TRUE(WaitForLog("runs again")) << Log();
  EXPECT_TRUE(Shows(window, IsGreen));
}

} // namespace

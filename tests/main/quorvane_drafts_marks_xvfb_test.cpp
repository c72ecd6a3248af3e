// End-to-end tests of what a project file's marks hold at the next start:
// a file touched but not changed is the same file and keeps them; a file
// changed keeps the held texts it still holds word for word; "Don't Save"
// at a quit during slow frames of an unsaved edit leaves the file as saved
// to draw, and one of an edit elsewhere leaves the file held; and a start
// held for slow frames keeps its reason through a quit at once.
//
// Slow frames on demand: the program's test hook makes every frame of a
// text carrying a marker take three seconds, over the stall limit.
//
// Each start runs on an X server of the test's own, with a log of its own.
#include "qvtest_Drafts.h"
#include "qvtest_Program.h"

#include "QVDraft.h"
#include "QVDraftKeeper.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace qvtest;

namespace {

const std::string kCompiled = "EvaluateShaders: pass 0 stage 4 compiled";
const std::string kSlowMarker = "slow frames (test)";
const std::string kSlowFrame = "Drafts: a frame runs slow on purpose (test)";
const std::string kRunMarked = "is marked as stalled until";
const std::string kQuitSlowly = "took over 2 seconds a frame when the program was last quit";
// The save question's buttons, as the window lays them out.
constexpr int kButtonsY = 420;
constexpr int kDontSaveX = 700;

const std::string kGreenShader = "#version 150\n"
                                 "out vec4 fragColor;\n"
                                 "void main(void) { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
// Red, every frame of it slow.
const std::string kSlowShader = "#version 150\n"
                                "out vec4 fragColor;\n"
                                "// " +
                                kSlowMarker +
                                "\n"
                                "void main(void) { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// A project of one pass whose vertex and fragment texts are the ones given.
std::string OnePassProject(const std::string &fragment, const std::string &vertexComment = "") {
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'><document><passes>"
         "<pass type='RENDER'><properties><label><![CDATA[Only]]></label></properties><stages>"
         "<stage type='VERTEX'><shader><source profile='GL3'><![CDATA[#version 150\nin vec4 "
         "a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n" +
         vertexComment +
         "]]></source></shader></stage><stage type='FRAGMENT'><shader><source profile='GL3'>"
         "<![CDATA[" +
         fragment + "]]></source></shader></stage></stages></pass></passes></document></qvxml>";
}

enum class Mark {
  // A project that hangs at its first frame, killed; the file touched
  // (the same bytes, a later time) before each of the next starts.
  TOUCHED,
  // A held text saved to the file, then the file changed elsewhere but for
  // that text.
  CHANGED,
  // An unsaved edit whose frames run slow; File > Quit, "Don't Save".
  DONT_SAVE,
  // The file's own text runs slow; the vertex stage's tab selected and
  // edited, not run; File > Quit, "Don't Save".
  DONT_SAVE_ELSEWHERE,
  // A start held for slow frames at the last quit, quit at once.
  HELD_QUIT,
};

using MarkCase = NamedCase<Mark>;

class DraftMarks : public DraftsProgram, public ::testing::WithParamInterface<MarkCase> {
protected:
  // The same bytes, a minute later than they were last changed.
  static void Touch(const std::string &path) {
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const std::string before = qvtest::ReadFile(path);
    struct timespec times[2] = {{0, UTIME_OMIT}, {info.st_mtim.tv_sec + 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(qvtest::ReadFile(path), before);
  }
  static bool IsGreen(const Rgb &p) { return p.g > 240 && p.r < 15 && p.b < 15; }
  bool ShowsGreen(const std::string &window) {
    Screenshot shot;
    return WaitFor([&] { return TakeRaised(shot, window) && IsGreen(shot.At(960, 400)); });
  }
  // A start of the project that opens held as a whole, for the reason the
  // log says; nothing of it is compiled.
  void ExpectHeldAtStart(const std::string &project, const std::string &why) {
    const std::string window = StartRun(Args({project}));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog("opens held")) << Log();
    EXPECT_THAT(Log(), HasSubstr(why));
    EXPECT_THAT(Log(), Not(HasSubstr("its file changed since")));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(Count(Log(), kCompiled), 0) << Log();
  }
  // A run of the project whose frames run slow, marked, then quit from the
  // menu; the file's mark says it ran slow.
  void QuitDuringSlowFrames(const std::string &project) {
    const std::string window = StartRun(Args({project}));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog(kRunMarked)) << Log();
    ASSERT_TRUE(Keys(window, {"alt+F4"}));
    EXPECT_EQ(WaitForExit(), 0) << Log();
  }
};

// What a file's marks hold stays with the file while its bytes do; where
// they change, only the texts that changed run.
TEST_P(DraftMarks, HoldWhatTheFileStillHolds) {
  const MarkCase &c = GetParam();
  switch (c.what) {
  case Mark::TOUCHED: {
    const std::string project = Home() + "touched.qvproj";
    qvtest::WriteFile(project, ProjectWith(kHoldingShader));
    KillWhileHeld(Args({project}), [&] { return MarkOf(project).has_value(); });
    // Touched before each start, as a sync client or a checkout of the same
    // bytes does: held each time, not drawn as a file changed since.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      ASSERT_NO_FATAL_FAILURE(Touch(project));
      ASSERT_NO_FATAL_FAILURE(ExpectHeldAtStart(project, "opens held"));
      std::optional<QVDraft> mark;
      ASSERT_TRUE(WaitFor([&] {
        mark = MarkOf(project);
        return mark && mark->fileStamp && mark->fileStamp->modified != 0;
      })) << DraftTexts();
      EXPECT_EQ(mark->fileStamp->digest, QVDraft::Digest(qvtest::ReadFile(project)));
      Kill();
    }
    break;
  }
  case Mark::CHANGED: {
    const std::string project = Home() + "changed.qvproj";
    // A pasted loop that holds the program, killed while it does; put back
    // held, and saved to the file: the file's mark names that text.
    std::string window = StartRun(Args({}, 1));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForDrawnAsItIs()) << Log();
    ASSERT_TRUE(PasteOverCode(window, kHoldingShader));
    ASSERT_TRUE(WaitFor([&] { return DraftHolding(kHoldingShader).has_value(); })) << DraftTexts();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Kill();
    AnswerFileDialogs({project});
    window = StartRun(Args());
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog("(1 text(s) not run)")) << Log();
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    std::optional<QVDraft> mark;
    ASSERT_TRUE(WaitFor([&] {
      mark = MarkOf(project);
      return mark && mark->fileHolds.size() == 1;
    })) << DraftTexts()
        << ZenityArguments();
    Kill();
    // Changed elsewhere: its vertex text edited, the held text as it was.
    std::string xml = Inflate(qvtest::ReadFile(project));
    const std::size_t vertex = xml.find("<stage type='VERTEX'>");
    const std::size_t end = xml.find("]]></source>", vertex);
    ASSERT_TRUE(vertex != std::string::npos && end != std::string::npos) << xml;
    ASSERT_NE(xml.find(Trimmed(kHoldingShader)), std::string::npos) << xml;
    xml.insert(end, "\n// changed elsewhere\n");
    qvtest::WriteFile(project, xml);
    ASSERT_EQ(QVDraft::SameFileAt(project, *mark->fileStamp), false);

    window = StartRun(Args({project}));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog("Drafts: 'changed' opens with 1 text(s) not run")) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(Count(Log(), kCompiled), 0) << "the held text is not run\n" << Log();
    EXPECT_EQ(ShownCode(window), Trimmed(kHoldingShader));
    Kill();
    break;
  }
  case Mark::DONT_SAVE: {
    const std::string project = Home() + "saved.qvproj";
    qvtest::WriteFile(project, OnePassProject(kGreenShader));
    env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "3000:" + kSlowMarker);
    const std::string window = StartRun(Args({project}, 1));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(ShowsGreen(window)) << Log();
    // An unsaved edit whose frames run slow, then File > Quit: "Don't Save".
    ASSERT_TRUE(PasteOverCode(window, kSlowShader));
    ASSERT_TRUE(WaitForLog(kRunMarked)) << Log();
    ASSERT_TRUE(Keys(window, {"alt+F4"}));
    ASSERT_TRUE(WaitForLog("ConfirmIfModified: asking before action 1")) << Log();
    // The box is drawn with the next frames, each of them slow.
    ASSERT_TRUE(WaitForSaveQuestionDrawn(window)) << Log();
    ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
    EXPECT_EQ(WaitForExit(), 0) << Log();
    EXPECT_THAT(Log(), HasSubstr("in changes the user dropped"));
    // No mark says that the file ran slow; the text that did is named (as
    // the editor held it: a paste over the whole text leaves the editor's
    // own last line end after it).
    const std::string slow = QVDraft::Digest(QVDraftKeeper::NormalText(kSlowShader + "\n"));
    bool named = false;
    std::string holds;
    for (const QVDraft &draft : ReadDrafts()) {
      EXPECT_FALSE(draft.stalled) << DraftTexts();
      EXPECT_FALSE(draft.project) << DraftTexts();
      for (const QVDraftHold &hold : draft.fileHolds) {
        named = named || (hold.slow && hold.digest == slow);
        holds += std::to_string(hold.pass) + "/" + std::to_string(hold.type) + " " + hold.digest +
                 (hold.slow ? " slow\n" : "\n");
      }
    }
    EXPECT_TRUE(named) << "no slow hold " << slow << " among:\n" << holds << DraftTexts();

    // The file as saved opens and draws.
    const std::string again = StartRun(Args({project}));
    ASSERT_FALSE(again.empty()) << Log();
    EXPECT_TRUE(ShowsGreen(again)) << Log();
    EXPECT_THAT(Log(), Not(HasSubstr("opens held")));
    EXPECT_EQ(Count(Log(), kSlowFrame), 0) << Log();
    Kill();
    break;
  }
  case Mark::DONT_SAVE_ELSEWHERE: {
    const std::string project = Home() + "slow.qvproj";
    qvtest::WriteFile(project, OnePassProject(kSlowShader));
    env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "3000:" + kSlowMarker);
    const std::string window = StartRun(Args({project}));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog(kRunMarked)) << Log();
    // The vertex stage's tab (Ctrl+1), and an edit there that is not run.
    const std::string edit = "#version 150\nin vec4 a_position;\n// edited, not run (test)\n"
                             "void main() { gl_Position = a_position; }\n";
    ASSERT_TRUE(Keys(window, {"ctrl+1"}));
    ASSERT_TRUE(PasteOverCode(window, edit));
    ASSERT_TRUE(WaitFor([&] { return DraftHolding(edit).has_value(); })) << DraftTexts() << Log();
    ASSERT_TRUE(Keys(window, {"alt+F4"}));
    ASSERT_TRUE(WaitForLog("ConfirmIfModified: asking before action 1")) << Log();
    ASSERT_TRUE(WaitForSaveQuestionDrawn(window)) << Log();
    ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
    EXPECT_EQ(WaitForExit(), 0) << Log();
    EXPECT_EQ(Count(Log(), kRunMarked), 1) << "the tab ended no run\n" << Log();
    EXPECT_THAT(Log(), Not(HasSubstr("the run of slow frames ended"))) << Log();
    EXPECT_THAT(Log(), HasSubstr("as the program quit; the next start holds it"));
    // The mark says the file ran slow, and names the file's text that did;
    // the edit, which never ran, is held for nothing.
    const std::string slow = QVDraft::Digest(QVDraftKeeper::NormalText(kSlowShader));
    const std::string edited = QVDraft::Digest(QVDraftKeeper::NormalText(edit + "\n"));
    std::optional<QVDraft> mark;
    for (const QVDraft &draft : ReadDrafts())
      if (draft.documentPath == project)
        mark = draft;
    ASSERT_TRUE(mark) << DraftTexts();
    EXPECT_TRUE(mark->stalled);
    EXPECT_FALSE(mark->project);
    bool named = false;
    for (const QVDraftHold &text : mark->runTexts) {
      named = named || text.digest == slow;
      EXPECT_NE(text.digest, edited);
    }
    EXPECT_TRUE(named) << DraftTexts();
    for (const QVDraftHold &hold : mark->fileHolds)
      EXPECT_NE(hold.digest, edited);

    // The file opens held as after any quit during slow frames.
    ASSERT_NO_FATAL_FAILURE(ExpectHeldAtStart(project, kQuitSlowly));
    EXPECT_EQ(Count(Log(), kSlowFrame), 0) << "a held project draws nothing\n" << Log();
    Kill();
    break;
  }
  case Mark::HELD_QUIT: {
    const std::string project = Home() + "slow.qvproj";
    qvtest::WriteFile(project, OnePassProject(kSlowShader));
    env.Set("QV_TEST_DRAFTS_SLOW_FRAMES", "3000:" + kSlowMarker);
    ASSERT_NO_FATAL_FAILURE(QuitDuringSlowFrames(project));
    // Held for that, and quit at once: still held for that, twice over.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      ASSERT_NO_FATAL_FAILURE(ExpectHeldAtStart(project, kQuitSlowly));
      EXPECT_THAT(Log(), Not(HasSubstr("had not drawn a frame")));
      EXPECT_EQ(Count(Log(), kSlowFrame), 0) << "a held project draws nothing\n" << Log();
      EXPECT_EQ(Stop(), 0) << Log();
      std::optional<QVDraft> mark = MarkOf(project);
      ASSERT_TRUE(mark) << DraftTexts();
      EXPECT_EQ(mark->held, QVDraft::Held::SLOW);
    }
    // Asked for, it runs, and the reason goes with the hold.
    const std::string window = StartRun(Args({project}));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog("opens held")) << Log();
    ASSERT_TRUE(Keys(window, {"ctrl+r"}));
    ASSERT_TRUE(WaitForLog("runs again")) << Log();
    ASSERT_TRUE(WaitForLog(kSlowFrame)) << Log();
    ASSERT_TRUE(WaitFor([] {
      for (const QVDraft &draft : ReadDrafts())
        if (draft.held != QVDraft::Held::NONE)
          return false;
      return true;
    })) << DraftTexts();
    Kill();
    break;
  }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, DraftMarks,
    ::testing::Values(MarkCase{"ATouchedFileKeepsItsMarks", Mark::TOUCHED},
                      MarkCase{"AChangedFileKeepsTheHeldTextsItStillHolds", Mark::CHANGED},
                      MarkCase{"DontSaveDuringSlowFramesLeavesTheSavedFileDrawing",
                               Mark::DONT_SAVE},
                      MarkCase{"DontSaveOfAnEditElsewhereDuringSlowFramesHoldsTheFile",
                               Mark::DONT_SAVE_ELSEWHERE},
                      MarkCase{"AHeldStartQuitAtOnceKeepsItsReason", Mark::HELD_QUIT}),
    CaseName());

} // namespace

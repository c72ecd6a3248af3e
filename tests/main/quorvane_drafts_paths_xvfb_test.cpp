// End-to-end tests of the files drafts name: a draft and its marks follow
// the file they were made of, whatever the document is saved as next, the
// file is named, or happened to it since.
//
// - Saved as another file after a recovery: the first file keeps its mark,
//   so opening it again holds its text that never drew.
// - A project file whose name is not UTF-8: its work comes back, and its
//   mark holds a text that never drew.
// - A project file named like the automatic save file: it opens untitled,
//   and still has its marks.
// - The project file changed after its draft was written: the work comes
//   back as an untitled copy, the newer file untouched.
// - A draft larger than a project file may be on the disk: put back.
//
// Each start runs on an X server of the test's own, with a log of its own.
#include "qvtest_Drafts.h"
#include "qvtest_Program.h"

#include "QVDraft.h"

using namespace qvtest;

namespace {

// A light text, as an unsaved edit.
const std::string kLightShader =
    "#version 150\n"
    "uniform float time;\n"
    "out vec4 fragColor;\n"
    "void main(void) { fragColor = vec4(0.25, 0.5, 0.75, 1.0); } // an unsaved edit\n";

const std::string kCompiled = "EvaluateShaders: pass 0 stage 4 compiled";

enum class Path {
  SAVED_AS_ANOTHER,
  NOT_UTF8,
  AUTOSAVE_NAME,
  CHANGED_FILE,
  CHANGED_FILE_WITH_MARKS,
  LARGE_DRAFT,
};

using PathCase = NamedCase<Path>;

class DraftPaths : public DraftsProgram, public ::testing::WithParamInterface<PathCase> {
protected:
  bool WaitFor(const std::function<bool()> &done, int seconds = 90) {
    return Program::WaitFor(done, seconds);
  }

  // A run of the project that hangs at its first frame, killed once the
  // project's mark is on the disk.
  void HangOn(const std::string &project) {
    KillWhileHeld(Args({project}), [&] { return MarkOf(project).has_value(); });
  }
  // A start with the project: it opens held, up at once.
  std::string ExpectHeldAtOpen(const std::string &project) {
    const std::string window = StartRun(Args({project}));
    EXPECT_FALSE(window.empty()) << Log();
    EXPECT_TRUE(WaitForLog("opens held")) << Log();
    EXPECT_EQ(Count(Log(), kCompiled), 0) << Log();
    return window;
  }
  // An unsaved edit of the project's fragment stage, killed once its draft
  // is on the disk; the draft.
  QVDraft LeaveEdit(const std::string &window) {
    EXPECT_TRUE(PasteOverCode(window, kLightShader));
    std::optional<QVDraft> draft;
    EXPECT_TRUE(WaitFor([&] { return (draft = DraftHolding(kLightShader)).has_value(); }))
        << DraftTexts() << Log();
    Kill();
    return draft.value_or(QVDraft());
  }
  // A file whose text holds the program: a run hangs on it and is killed,
  // the next start opens it held, and an unsaved edit of it is left by a
  // kill. The edit's draft (empty when the file did not open held).
  QVDraft LeaveEditOfAHeldFile(const std::string &project) {
    qvtest::WriteFile(project, ProjectWith(kHoldingShader));
    HangOn(project);
    const std::string window = ExpectHeldAtOpen(project);
    if (window.empty()) {
      ADD_FAILURE() << "no window";
      return QVDraft();
    }
    return LeaveEdit(window);
  }
  // The next start puts the edit the draft `left` kept back, and the
  // document's own draft names the project file still; then it is killed.
  void ExpectEditPutBack(const QVDraft &left, const std::string &project) {
    StartRun(Args());
    ASSERT_TRUE(WaitForLog("from the draft '" + left.file + "'")) << Log();
    std::optional<QVDraft> again;
    EXPECT_TRUE(WaitFor([&] {
      again = DraftHolding(kLightShader);
      return again && again->file != left.file;
    })) << DraftTexts();
    if (again) {
      EXPECT_EQ(again->documentPath, project);
    }
    Kill();
  }
};

// Whatever the file is named, saved as or changed into, what a draft says
// of it stays with it: work comes back, a text that never drew is held.
TEST_P(DraftPaths, TheDraftFollowsItsFile) {
  const PathCase &c = GetParam();
  switch (c.what) {
  case Path::SAVED_AS_ANOTHER: {
    const std::string first = Home() + "first.qvproj";
    const std::string second = Home() + "second.qvproj";
    // A pasted loop that holds the program, killed while it does.
    std::string window = StartRun(Args({}, 1));
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForDrawnAsItIs()) << Log();
    ASSERT_TRUE(PasteOverCode(window, kHoldingShader));
    ASSERT_TRUE(WaitFor([&] { return DraftHolding(kHoldingShader).has_value(); })) << DraftTexts();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Kill();
    // Put back held, saved to the first file, then saved as the second.
    AnswerFileDialogs({first, second, first});
    window = StartRun(Args());
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog("(1 text(s) not run)")) << Log();
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    ASSERT_TRUE(WaitFor([&] { return MarkOf(first).has_value(); })) << DraftTexts();
    ASSERT_TRUE(Keys(window, {"ctrl+shift+s"}));
    std::optional<QVDraft> now;
    ASSERT_TRUE(WaitFor([&] { return (now = MarkOf(second)).has_value(); })) << DraftTexts();
    // The first file keeps its mark of the text that never drew.
    const std::optional<QVDraft> kept = MarkOf(first);
    ASSERT_TRUE(kept) << DraftTexts();
    ASSERT_EQ(kept->fileHolds.size(), 1u);
    ASSERT_EQ(now->fileHolds.size(), 1u);
    EXPECT_EQ(kept->fileHolds[0].digest, now->fileHolds[0].digest);
    // Opened again: held, not run.
    ASSERT_TRUE(Keys(window, {"ctrl+o"}));
    ASSERT_TRUE(WaitForLog("Drafts: 'first' opens with 1 text(s) not run")) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(Count(Log(), kCompiled), 0) << Log();
    Kill();
    break;
  }
  case Path::NOT_UTF8: {
    const std::string project = Home() + "caf\xe9.qvproj";
    qvtest::WriteFile(project, ProjectWith(kHoldingShader));
    HangOn(project);
    EXPECT_EQ(MarkOf(project)->documentPath, project) << "the name's own bytes";
    // Its mark holds it at the next open; an unsaved edit of it then comes
    // back with its file named.
    const std::string window = ExpectHeldAtOpen(project);
    ASSERT_FALSE(window.empty());
    const QVDraft left = LeaveEdit(window);
    EXPECT_EQ(left.documentPath, project);
    ExpectEditPutBack(left, project);
    EXPECT_EQ(Log().find("is gone"), std::string::npos) << Log();
    break;
  }
  case Path::AUTOSAVE_NAME: {
    const std::string project = Home() + "wave-autosave.qvproj";
    // Still untitled: an edit's draft names the file, and comes back as
    // its work, not as an unrelated document.
    const QVDraft left = LeaveEditOfAHeldFile(project);
    ASSERT_FALSE(left.file.empty());
    EXPECT_EQ(left.documentPath, project);
    ExpectEditPutBack(left, project);
    break;
  }
  case Path::CHANGED_FILE: {
    const std::string project = Home() + "changed.qvproj";
    qvtest::WriteFile(project, ProjectWith(kLightShader.substr(0, kLightShader.find("//"))));
    std::string window = StartRun(Args({project}));
    ASSERT_FALSE(window.empty()) << Log();
    const QVDraft left = LeaveEdit(window);
    ASSERT_TRUE(left.fileStamp) << DraftTexts();
    // Someone else's newer version of the file.
    const std::string newer = ProjectWith("#version 150\nout vec4 fragColor;\n"
                                          "void main(void) { fragColor = vec4(1.0); } // newer\n");
    qvtest::WriteFile(project, newer);
    window = StartRun(Args());
    ASSERT_FALSE(window.empty()) << Log();
    ASSERT_TRUE(WaitForLog("from the draft '" + left.file + "'")) << Log();
    EXPECT_THAT(Log(), HasSubstr("the project file '" + project + "' changed after the draft"));
    // An untitled copy: its draft names no file, and a save asks for one.
    std::optional<QVDraft> copy;
    EXPECT_TRUE(WaitFor([&] {
      copy = DraftHolding(kLightShader);
      return copy && copy->file != left.file;
    })) << DraftTexts();
    EXPECT_EQ(copy->documentPath, "");
    AnswerFileDialogs({""});
    ASSERT_TRUE(Keys(window, {"ctrl+s"}));
    EXPECT_TRUE(WaitFor([&] {
      return ZenityArguments().find("--file-selection") != std::string::npos;
    })) << ZenityArguments();
    EXPECT_EQ(qvtest::ReadFile(project), newer) << "the newer file is left as it is";
    Kill();
    break;
  }
  case Path::LARGE_DRAFT: {
    const std::string project = Home() + "large.qvproj";
    qvtest::WriteFile(project, ProjectWith(kLightShader.substr(0, kLightShader.find("//"))));
    const std::string window = StartRun(Args({project}));
    ASSERT_FALSE(window.empty()) << Log();
    QVDraft left = LeaveEdit(window);
    ASSERT_TRUE(left.project) << DraftTexts();
    // The same draft grown past 64 MiB by a comment of line feeds in its
    // project text, each written as two bytes.
    const std::size_t at = left.project->find("?>");
    ASSERT_NE(at, std::string::npos);
    left.project->insert(at + 2, "<!--" + std::string(std::size_t{40} << 20, '\n') + "-->");
    std::string error;
    ASSERT_TRUE(left.Write(left.file, error)) << error;
    ASSERT_GT(Poco::File(left.file).getSize(), std::size_t{64} << 20);
    StartRun(Args());
    ASSERT_TRUE(WaitForLog("from the draft '" + left.file + "'")) << Log();
    EXPECT_EQ(Log().find("Drafts: ignoring"), std::string::npos) << Log();
    Kill();
    break;
  }
  case Path::CHANGED_FILE_WITH_MARKS: {
    // Unsaved work of a file whose own texts had not drawn: its draft
    // holds the work and the file's marks.
    const std::string project = Home() + "marked.qvproj";
    const QVDraft left = LeaveEditOfAHeldFile(project);
    ASSERT_TRUE(left.project && (!left.fileDrawn || !left.fileHolds.empty())) << DraftTexts();
    qvtest::WriteFile(project, ProjectWith("#version 150\nout vec4 fragColor;\n"
                                           "void main(void) { fragColor = vec4(1.0); } // newer\n"));
    // On a slow disk (each change of a draft file waits 3 s first), the
    // start that puts the work back as an untitled copy is killed while
    // the change after the first one of the left draft waits: had that
    // first change taken the work out of it, the work would be nowhere.
    env.Set("QV_TEST_DRAFTS_WRITE_DELAY", "3000");
    StartRun(Args());
    ASSERT_TRUE(WaitForLog("from the draft '" + left.file + "'")) << Log();
    ASSERT_TRUE(WaitForLog("a change of '" + left.file + "' waits on purpose (test)")) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    Kill();
    env.Set("QV_TEST_DRAFTS_WRITE_DELAY", std::nullopt);
    EXPECT_TRUE(DraftHolding(kLightShader).has_value()) << "the work is nowhere\n"
                                                        << DraftTexts() << Log();
    // The next start puts it back again.
    StartRun(Args());
    EXPECT_TRUE(WaitForLog("Drafts: put back")) << Log();
    std::optional<QVDraft> again;
    EXPECT_TRUE(WaitFor([&] { return (again = DraftHolding(kLightShader)).has_value(); }))
        << DraftTexts();
    Kill();
    break;
  }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drafts, DraftPaths,
    ::testing::Values(PathCase{"SavedAsAnotherAfterARecovery", Path::SAVED_AS_ANOTHER},
                      PathCase{"ANameNotUtf8", Path::NOT_UTF8},
                      PathCase{"ANameLikeTheAutosaveFile", Path::AUTOSAVE_NAME},
                      PathCase{"TheFileChangedAfterItsDraft", Path::CHANGED_FILE},
                      PathCase{"TheFileChangedAfterItsDraftWithMarks",
                               Path::CHANGED_FILE_WITH_MARKS},
                      PathCase{"ADraftOverSixtyFourMiB", Path::LARGE_DRAFT}),
    CaseName());

} // namespace

// End-to-end tests of the drafts a start finds: two drafts of one project
// (two instances killed), a start that names another project, drafts that
// cannot be put back, and "Don't Save" before an open that fails. No
// unsaved work is lost to any of them: what is not put back stays in its
// draft and is offered in the Drafts box, where the user opens it or puts
// it aside.
//
// The drafts are left as killed processes leave them (their owner a
// process that has ended), so each case starts from what it needs.
#include "qvtest_Drafts.h"
#include "qvtest_EndedProcess.h"
#include "qvtest_Program.h"

#include "QVDraft.h"

#include <sys/stat.h>

using namespace qvtest;

namespace {

// The save question and the Drafts box sit at the middle of the 1280 x 720
// window, their buttons on the bottom row: the save question's Cancel,
// Don't Save, Save; the Drafts box's Later, Put Aside, Open. A draft that
// cannot be opened has no Open button: Put Aside is the rightmost.
constexpr int kButtonsY = 420;
constexpr int kOpenX = 787, kPutAsideX = 700, kLaterX = 625;
constexpr int kPutAsideAloneX = 780;
constexpr int kDontSaveX = 700;

const std::vector<std::string> kArgs = {
    "--general.debug=true", "--editor.code.complete=false", "--general.ui.dialbaypanel=false",
    "--general.renderer.noprobe=true", "--general.audio.enable=false"};

// A project of one pass whose fragment text draws one colour and names
// itself in a comment.
std::string OnePassProject(const std::string &note) {
  return "<?xml version='1.0' encoding='UTF-8'?><qvxml v='21' a='GL3'><document><passes>"
         "<pass type='RENDER'><properties><label><![CDATA[Only]]></label></properties><stages>"
         "<stage type='VERTEX'><shader><source profile='GL3'><![CDATA[#version 150\nin vec4 "
         "a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.0, 1.0); }\n]]>"
         "</source></shader></stage><stage type='FRAGMENT'><shader><source profile='GL3'>"
         "<![CDATA[#version 150\nout vec4 color;\n// " +
         note +
         "\nvoid main() { color = vec4(0.2, 0.4, 0.6, 1.0); }\n]]></source></shader></stage>"
         "</stages></pass></passes></document></qvxml>";
}

class DraftsAtStart : public DraftsProgram {
protected:
  static std::string State() { return std::string(std::getenv("XDG_STATE_HOME")) + "/Quorvane/"; }
  static std::string AsideFolder() { return State() + "drafts-set-aside/"; }

  // A draft of unsaved work as a killed process leaves it: the project
  // text holds the note; `written` orders it among the drafts.
  static void LeaveDraft(const std::string &name, const std::string &project,
                         const std::string &note, std::int64_t written) {
    Poco::File(Folder()).createDirectories();
    QVDraft draft;
    draft.owner = EndedProcess();
    draft.written = written;
    draft.documentPath = project;
    draft.renderer = "GL3";
    draft.drawn = true;
    draft.project = OnePassProject(note);
    std::string error;
    ASSERT_TRUE(draft.Write(Folder() + name, error)) << error;
  }
  // The drafts of the folder whose project text holds the note.
  static std::vector<std::string> DraftsHolding(const std::string &note) {
    std::vector<std::string> files;
    for (const std::string &path : QVDraft::List(Folder())) {
      QVDraft draft;
      std::string error;
      if (QVDraft::Read(path, draft, error) == QVDraft::ReadResult::OK && draft.project &&
          draft.project->find(note) != std::string::npos)
        files.push_back(path);
    }
    return files;
  }
  static bool Exists(const std::string &path) { return Poco::File(path).exists(); }

  // Starts on an X server of the test's own and waits for the window.
  std::string StartRun(const std::vector<std::string> &more = {}) {
    if (Exists(logPath))
      Poco::File(logPath).remove();
    std::vector<std::string> args = kArgs;
    args.insert(args.end(), more.begin(), more.end());
    return StartOnOwnServer(args, 700, 600);
  }
  // Waits for the box (logged as it is made), which is drawn with the
  // next frames.
  bool WaitForBox(const std::string &logged, int n = 1) {
    if (!WaitFor([&] { return Count(Log(), logged) >= n; }))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return true;
  }
};

// --- drafts not put back, offered in the Drafts box ---

// PUT_ASIDE_REFUSED: Put Aside with a link in the set-aside folder's
// place, which it refuses.
enum class Answer { OPEN, PUT_ASIDE, PUT_ASIDE_REFUSED, LATER };

// A draft left in the folder: its file's name, whether its project file
// is there (else it is gone), the note of its text, and when it was
// written.
struct Left {
  const char *name;
  bool projectThere;
  const char *note;
  std::int64_t written;
};

struct OfferCase {
  const char *name;
  std::vector<Left> drafts;
  // A damaged file beside them, of this name (none when empty).
  const char *damaged;
  // Another project named on the command line.
  bool anotherProject;
  // The draft put back at start (none when empty), and the one offered.
  const char *putBack;
  const char *offered;
  Answer answer;
};

std::ostream &operator<<(std::ostream &out, const OfferCase &c) {
  return out << c.name;
}

class OfferedDrafts : public DraftsAtStart, public ::testing::WithParamInterface<OfferCase> {};

// Whatever a start does not put back stays in its draft and is offered:
// the newer of two drafts of one project comes back and the older is
// offered; a project named on the command line opens without the save
// question, the draft of another one offered; a draft of a project that
// is gone opens untitled; a damaged one can only be put aside. Open puts
// it back (the save question first over unsaved work), Put Aside moves it
// beside the drafts folder for good, Later leaves it for the next start,
// which offers it again. A Put Aside that fails (a link where the
// set-aside folder goes) says so in the window, as a failed Open does, and
// the draft stays, offered again.
TEST_P(OfferedDrafts, StayUntilTheUserOpensOrPutsThemAside) {
  const OfferCase &c = GetParam();
  const std::string project = Home() + "p.qvproj";
  qvtest::WriteFile(project, OnePassProject("p as saved"));
  for (const Left &left : c.drafts)
    LeaveDraft(left.name, left.projectThere ? project : Home() + "gone.qvproj", left.note,
               left.written);
  if (c.damaged[0] != '\0')
    qvtest::WriteFile(Folder() + c.damaged, "{\"format\": \"quorvane-draft\", \"version\"");
  const std::string other = Home() + "q.qvproj";
  qvtest::WriteFile(other, OnePassProject("q as asked"));
  const std::string elsewhere = Home() + "elsewhere";
  if (c.answer == Answer::PUT_ASIDE_REFUSED) {
    Poco::File(elsewhere).createDirectories();
    const std::string aside = AsideFolder().substr(0, AsideFolder().size() - 1);
    ASSERT_EQ(symlink(elsewhere.c_str(), aside.c_str()), 0) << aside;
  }

  const std::string offered = Folder() + c.offered;
  const std::string window = StartRun(c.anotherProject ? std::vector<std::string>{other}
                                                       : std::vector<std::string>{});
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForBox("Drafts: offered '" + offered + "'")) << Log();
  if (c.putBack[0] != '\0') {
    EXPECT_THAT(Log(), HasSubstr("from the draft '" + Folder() + c.putBack + "'"));
  } else {
    EXPECT_THAT(Log(), Not(HasSubstr("Drafts: put back")));
  }
  if (c.anotherProject) {
    ASSERT_TRUE(WaitForLog("OpenFile: '" + other + "'")) << Log();
  }
  // Nothing asked over a document the user has not seen.
  EXPECT_THAT(Log(), Not(HasSubstr("ConfirmIfModified: asking")));
  // No draft of unsaved work is gone: each note is in a draft, the one
  // offered in its own file.
  EXPECT_TRUE(Exists(offered));
  for (const Left &left : c.drafts) {
    EXPECT_TRUE(WaitFor([&] { return !DraftsHolding(left.note).empty(); })) << left.note;
  }

  const auto noteOf = [&](const std::string &name) {
    for (const Left &left : c.drafts)
      if (name == left.name)
        return std::string(left.note);
    return std::string();
  };
  switch (c.answer) {
  case Answer::OPEN: {
    ASSERT_TRUE(ClickOn(window, kOpenX, kButtonsY));
    ASSERT_TRUE(WaitForLog("Drafts: the user opens '" + offered + "'")) << Log();
    // Unsaved work on screen is asked about first.
    if (c.putBack[0] != '\0') {
      ASSERT_TRUE(WaitForBox("ConfirmIfModified: asking before action 5")) << Log();
      ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
    }
    ASSERT_TRUE(WaitForLog("from the draft '" + offered + "'")) << Log();
    const std::string code = CopiedCode(window);
    EXPECT_THAT(code, HasSubstr(noteOf(c.offered))) << code;
    // Its work is in this run's draft now.
    EXPECT_TRUE(WaitFor([&] { return !DraftsHolding(noteOf(c.offered)).empty(); }));
    break;
  }
  case Answer::PUT_ASIDE:
    ASSERT_TRUE(ClickOn(window,
                        std::string(c.offered) == c.damaged ? kPutAsideAloneX : kPutAsideX,
                        kButtonsY));
    ASSERT_TRUE(WaitForLog("Drafts: put '" + offered + "' aside as '" + AsideFolder() +
                           c.offered + "'"))
        << Log();
    EXPECT_FALSE(Exists(offered));
    EXPECT_TRUE(Exists(AsideFolder() + c.offered));
    break;
  case Answer::PUT_ASIDE_REFUSED: {
    ASSERT_TRUE(ClickOn(window, kPutAsideX, kButtonsY));
    ASSERT_TRUE(WaitForLog("Drafts: cannot put '" + offered + "' aside")) << Log();
    // Said in the window, the draft named.
    EXPECT_TRUE(WaitFor([&] {
      const std::string said = ZenityArguments();
      return said.find("--text=The draft could not be put aside (") != std::string::npos &&
             said.find("it stays where it is:\n" + offered) != std::string::npos;
    })) << ZenityArguments();
    EXPECT_TRUE(Exists(offered));
    std::vector<std::string> through;
    Poco::File(elsewhere).list(through);
    EXPECT_TRUE(through.empty()) << "nothing put through the link";
    break;
  }
  case Answer::LATER:
    ASSERT_TRUE(ClickOn(window, kLaterX, kButtonsY));
    ASSERT_TRUE(WaitForLog("Drafts: '" + offered + "' is left for a later start")) << Log();
    EXPECT_TRUE(Exists(offered));
    break;
  }
  EXPECT_EQ(Stop(), 0);
  if (c.answer == Answer::OPEN)
    return;

  // The next start offers it again unless it was put aside.
  ASSERT_FALSE(StartRun().empty()) << Log();
  if (c.answer == Answer::LATER || c.answer == Answer::PUT_ASIDE_REFUSED) {
    // Offered again, or put back now that no other project is named.
    EXPECT_TRUE(WaitFor([&] {
      const std::string log = Log();
      return log.find("Drafts: offered '" + offered + "'") != std::string::npos ||
             log.find("from the draft '" + offered + "'") != std::string::npos;
    })) << Log();
  } else {
    // Let the first frames pass, where the box would be made.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_THAT(Log(), Not(HasSubstr("Drafts: offered '" + offered + "'")));
    EXPECT_TRUE(Exists(AsideFolder() + c.offered));
    struct stat info {};
    ASSERT_EQ(stat(AsideFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  EXPECT_EQ(Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    DraftsAtStart, OfferedDrafts,
    ::testing::Values(
        OfferCase{"TwoInstancesTheOlderOpened",
                  {{"newer.draft", true, "newer work", 2000},
                   {"older.draft", true, "older work", 1000}},
                  "", false, "newer.draft", "older.draft", Answer::OPEN},
        OfferCase{"TwoInstancesTheOlderLeftForLater",
                  {{"newer.draft", true, "newer work", 2000},
                   {"older.draft", true, "older work", 1000}},
                  "", false, "newer.draft", "older.draft", Answer::LATER},
        OfferCase{"AnotherProjectNamedOpensUnasked",
                  {{"p.draft", true, "work on p", 1000}}, "", true, "", "p.draft", Answer::LATER},
        OfferCase{"ProjectGoneOpensUntitled",
                  {{"gone.draft", false, "work on a gone project", 1000}}, "", false, "",
                  "gone.draft", Answer::OPEN},
        OfferCase{"DamagedPutAside", {}, "damaged.draft", false, "", "damaged.draft",
                  Answer::PUT_ASIDE},
        OfferCase{"ProjectGonePutAside",
                  {{"gone.draft", false, "work on a gone project", 1000}}, "", false, "",
                  "gone.draft", Answer::PUT_ASIDE},
        OfferCase{"PutAsideRefusedByALinkSaysSo",
                  {{"newer.draft", true, "newer work", 2000},
                   {"older.draft", true, "older work", 1000}},
                  "", false, "newer.draft", "older.draft", Answer::PUT_ASIDE_REFUSED}),
    CaseName());

// A project a second start hands over while the document put back from a
// draft is still untouched opens without the save question; the put-back
// work stays in this run's draft and is offered.
TEST_F(DraftsAtStart, AProjectHandedOverBeforeTheDraftWasSeenOpensUnasked) {
  const std::string project = Home() + "p.qvproj";
  qvtest::WriteFile(project, OnePassProject("p as saved"));
  LeaveDraft("p.draft", project, "work on p", 1000);
  const std::string other = Home() + "q.qvproj";
  qvtest::WriteFile(other, OnePassProject("q as asked"));
  const std::string window = StartRun();
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("from the draft '" + Folder() + "p.draft'")) << Log();
  ASSERT_TRUE(WaitForHandOffSocket()) << Log();

  // It hands the file over and ends.
  Poco::ProcessHandle second = Poco::Process::launch(ProgramPath(), {other});
  const auto pid = static_cast<pid_t>(second.id());
  int status = 0;
  if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the second start did not end";
  }
  ASSERT_TRUE(WaitForLog("OpenFile: '" + other + "'")) << Log();
  ASSERT_TRUE(WaitForBox("Drafts: offered '" + Folder())) << Log();
  // The box says it was put back, and by what it was replaced.
  EXPECT_THAT(Log(), HasSubstr("A draft of unsaved work was put back, then replaced by '" +
                               other + "' before it was touched"));
  EXPECT_THAT(Log(), Not(HasSubstr("was not put back")));
  EXPECT_THAT(Log(), Not(HasSubstr("ConfirmIfModified: asking")));
  EXPECT_FALSE(DraftsHolding("work on p").empty());
  ASSERT_TRUE(ClickOn(window, kLaterX, kButtonsY));
  ASSERT_TRUE(WaitForLog("is left for a later start")) << Log();
  EXPECT_THAT(CopiedCode(window), HasSubstr("q as asked"));
  EXPECT_EQ(Stop(), 0);
  EXPECT_FALSE(DraftsHolding("work on p").empty());
}

// --- "Don't Save" before an open that fails ---

// The changes the user chose to drop go only once another document has
// taken their place: when the file asked for is no project, they stay on
// screen and in their draft, and a kill brings them back.
TEST_F(DraftsAtStart, DontSaveBeforeAFailedOpenKeepsTheChanges) {
  const std::string project = Home() + "p.qvproj";
  qvtest::WriteFile(project, OnePassProject("p as saved"));
  const std::string bad = Home() + "not a project.qvproj";
  qvtest::WriteFile(bad, "this is no project");
  AnswerFileDialogs({bad});
  std::string window = StartRun({project});
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitFor([&] { return CopiedCode(window).find("p as saved") != std::string::npos; }));
  const std::string note = "kept after a failed open";
  ASSERT_TRUE(ClickOn(window, 200, 200));
  ASSERT_TRUE(SendKeys(window, {"key", "--delay", "100", "ctrl+End", "Return"}));
  ASSERT_TRUE(SendKeys(window, {"type", "--delay", "30", "// " + note}));
  ASSERT_TRUE(WaitFor([&] { return !DraftsHolding(note).empty(); })) << Log();

  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+o"}));
  ASSERT_TRUE(WaitForBox("ConfirmIfModified: asking before action 3")) << Log();
  ASSERT_TRUE(ClickOn(window, kDontSaveX, kButtonsY));
  ASSERT_TRUE(WaitForLog("Can't open project: '" + bad + "'")) << Log();
  // The draft still holds them, over the next looks.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(DraftsHolding(note).empty());
  EXPECT_THAT(CopiedCode(window), HasSubstr(note));
  // Still unsaved: the next replacement asks again.
  AnswerFileDialogs({bad});
  ASSERT_TRUE(SendKeys(window, {"key", "ctrl+o"}));
  EXPECT_TRUE(WaitForBox("ConfirmIfModified: asking before action 3", 2)) << Log();
  Kill();

  window = StartRun();
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_TRUE(WaitForLog("Drafts: put back")) << Log();
  EXPECT_TRUE(WaitFor([&] { return CopiedCode(window).find(note) != std::string::npos; }));
  EXPECT_EQ(Stop(), 0);
}

} // namespace

#include "QVDraftKeeper.h"

#include "qvtest_ChildProcess.h"
#include "qvtest_EndedProcess.h"
#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include "v/v_Log.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

using qvtest::EndedProcess;

QVDraft DraftOf(const v::native::ProcessIdentity &owner, const std::string &document,
                std::int64_t written = 1) {
  QVDraft draft;
  draft.owner = owner;
  draft.written = written;
  draft.documentPath = document;
  draft.renderer = "GL3";
  draft.drawn = true;
  draft.project = "<?xml version='1.0'?><qvxml v='21' a='GL3'></qvxml>";
  return draft;
}

// Only a draft of a process that has ended (or not yet been reaped) is left
// over; a draft of a process that runs stays its own, and so does one whose
// boot cannot be told. One that cannot be used is logged, listed for the
// user, and stays where it is: a start never deletes what it could not
// read.
TEST(DraftKeeper, OnlyDraftsOfEndedProcessesAreLeftAndTheRestIsListedAndKept) {
  qvtest::TempHome home;
  const std::string folder = home.Path() + "state/drafts";
  const std::string project = home.Path() + "a.qvproj";
  qvtest::WriteFile(project, "");
  Poco::File(folder).createDirectories();
  std::string error;
  ASSERT_TRUE(DraftOf(EndedProcess(), project).Write(folder + "/ended.draft", error)) << error;
  ASSERT_TRUE(DraftOf(v::native::GetCurrentProcessIdentity(), project)
                  .Write(folder + "/running.draft", error))
      << error;
  v::native::ProcessIdentity otherBoot = v::native::GetCurrentProcessIdentity();
  otherBoot.bootId = "an earlier boot";
  ASSERT_TRUE(DraftOf(otherBoot, "").Write(folder + "/rebooted.draft", error)) << error;
  v::native::ProcessIdentity unknownBoot = EndedProcess();
  unknownBoot.bootId.clear();
  ASSERT_TRUE(DraftOf(unknownBoot, "").Write(folder + "/unknown-boot.draft", error)) << error;
  // Killed, and not yet reaped.
  const pid_t zombie = fork();
  if (zombie == 0)
    _exit(0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
  v::native::ProcessIdentity zombieOwner = v::native::GetCurrentProcessIdentity();
  zombieOwner.pid = zombie;
  {
    // Its start as /proc tells it while it is a zombie.
    std::ifstream stat("/proc/" + std::to_string(zombie) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 21; ++i)
      fields >> field;
    fields >> zombieOwner.startTicks;
  }
  ASSERT_TRUE(DraftOf(zombieOwner, project).Write(folder + "/zombie.draft", error)) << error;
  qvtest::WriteFile(folder + "/damaged.draft", "{\"format\": \"quorvane-draft\"");
  qvtest::WriteFile(folder + "/first.draft",
                    "{\"format\":\"quorvane-draft\",\"version\":1,\"stages\":[]}");
  ASSERT_TRUE(DraftOf(EndedProcess(), project).Write(home.Path() + "outside.draft", error));
  ASSERT_EQ(symlink((home.Path() + "outside.draft").c_str(), (folder + "/link.draft").c_str()), 0);

  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  const std::string renderer = "GL3";
  QVDraftKeeper keeper(folder, renderer, "this-run", v::Log::GetLogger("qv.Drafts"));
  keeper.FindLeftDrafts();
  int status = 0;
  waitpid(zombie, &status, 0);
  std::vector<std::string> left;
  for (const QVDraft &draft : keeper.GetLeftDrafts())
    left.push_back(draft.file);
  EXPECT_EQ(left, (std::vector<std::string>{folder + "/ended.draft", folder + "/rebooted.draft",
                                            folder + "/zombie.draft"}));
  EXPECT_TRUE(
      log.Contains("Drafts: ignoring '" + folder + "/damaged.draft': not a readable draft"));
  EXPECT_TRUE(log.Contains("Drafts: ignoring '" + folder +
                           "/first.draft': a draft of an earlier "
                           "version of the program"));
  EXPECT_TRUE(log.Contains("Drafts: ignoring '" + folder + "/link.draft': cannot read it"));
  std::vector<std::string> unusable;
  for (const QVDraftKeeper::Unusable &draft : keeper.GetUnusableDrafts())
    unusable.push_back(draft.file);
  EXPECT_EQ(unusable, (std::vector<std::string>{folder + "/damaged.draft", folder + "/first.draft",
                                                folder + "/link.draft"}));
  for (const char *name :
       {"ended", "running", "rebooted", "unknown-boot", "zombie", "damaged", "first", "link"})
    EXPECT_TRUE(Poco::File(folder + "/" + name + ".draft").exists()) << name;

  // The project's drafts are found by any name of the project's file,
  // newest first.
  ASSERT_EQ(symlink(project.c_str(), (home.Path() + "b.qvproj").c_str()), 0);
  const std::vector<QVDraft> found = keeper.FindDrafts(home.Path() + "b.qvproj");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found.front().file, folder + "/ended.draft");
  EXPECT_EQ(found.back().file, folder + "/zombie.draft");
  EXPECT_EQ(keeper.ReasonOf(found.front()), QVDraftKeeper::Reason::STOPPED);
  EXPECT_TRUE(keeper.FindDrafts("").empty());
}

// A mark left by a process that ended, its fields as this build reads
// them: a file digest in capitals or one that is no digest leaves it a
// mark like any other; a reason to hold that this build does not know
// holds the document all the same; a damaged one is a left draft that
// holds its file as a whole, listed for the user as well (and logged),
// first among the file's marks, and replaced by no other. Nothing is
// dropped for a field it cannot read.
TEST(DraftKeeper, AMarksUnreadFieldsNeverFreeItsFile) {
  qvtest::TempHome home;
  const std::string project = home.Path() + "p.qvproj";
  qvtest::WriteFile(project, "<qvxml/>");
  QVDraft mark = DraftOf(EndedProcess(), project, 5);
  mark.project.reset();
  mark.fileDrawn = false;
  mark.fileStamp = QVDraft::StampOf(project);
  ASSERT_TRUE(mark.fileStamp);
  const std::string md5 = mark.fileStamp->digest;
  std::string upper = md5;
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string json = mark.ToJSON();
  const auto replace = [&json](const std::string &from, const std::string &to) {
    std::string text = json;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  using Reason = QVDraftKeeper::Reason;
  const struct {
    const char *what;
    std::string text;
    bool unusable;
    Reason reason;
    std::string digest; // the stamp's, as read
  } cases[] = {
      {"a digest in capitals", replace(md5, upper), false, Reason::STOPPED, md5},
      {"a digest that is none", replace(md5, "not a digest"), false, Reason::STOPPED, ""},
      {"a reason to hold of a later version",
       replace(",\"ended\"", ",\"held\":\"frozen\",\"ended\""), false, Reason::UNKNOWN, md5},
      {"a held text of no stage",
       replace("\"fileHolds\":[]",
               "\"fileHolds\":[{\"pass\":0,\"type\":9,\"renderer\":\"GL3\",\"digest\":\"" + md5 +
                   "\",\"good\":null}]"),
       true, Reason::UNREADABLE, ""},
      {"no time of writing", replace("\"written\"", "\"writen\""), true, Reason::UNREADABLE, ""},
  };
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    const std::string folder = home.Path() + "drafts-" + std::to_string(i++);
    Poco::File(folder).createDirectories();
    qvtest::WriteFile(folder + "/left.draft", c.text);
    // A readable mark of the same file, newer.
    QVDraft newer = mark;
    newer.written = 50;
    newer.fileDrawn = true;
    std::string error;
    ASSERT_TRUE(newer.Write(folder + "/newer.draft", error)) << error;
    const std::string renderer = "GL3";
    QVDraftKeeper keeper(folder, renderer, "this-run", v::Log::GetLogger("qv.Drafts"));
    keeper.FindLeftDrafts();
    ASSERT_EQ(keeper.GetLeftDrafts().size(), 2u) << "nothing is dropped";
    EXPECT_EQ(keeper.GetUnusableDrafts().size(), c.unusable ? 1u : 0u);
    EXPECT_EQ(log.Contains("Drafts: '" + folder + "/left.draft' of '" + project + "' is damaged: "),
              c.unusable);
    const std::vector<QVDraft> found = keeper.FindDrafts(project);
    ASSERT_EQ(found.size(), 2u);
    // A damaged mark is the one the file opens with.
    const QVDraft &left = c.unusable ? found.front() : found.back();
    ASSERT_EQ(left.file, folder + "/left.draft");
    EXPECT_EQ(keeper.ReasonOf(left), c.reason);
    EXPECT_EQ(QVDraftKeeper::HoldsWhole(c.reason), c.reason != Reason::STOPPED);
    EXPECT_EQ(QVDraftKeeper::Replaceable(found, folder + "/newer.draft").empty(), c.unusable);
    if (!c.unusable) {
      ASSERT_TRUE(left.fileStamp);
      EXPECT_EQ(left.fileStamp->digest, c.digest);
      EXPECT_EQ(QVDraft::SameFileAt(project, *left.fileStamp), true);
    }
  }
}

// A write that a killed process left half done is removed by the next
// start; one of a process that runs is not.
TEST(DraftKeeper, TemporaryFilesOfKilledWritesGo) {
  qvtest::TempHome home;
  const std::string folder = home.Path() + "drafts";
  Poco::File(folder).createDirectories();
  const std::string killed =
      folder + "/.x-1.draft." + v::native::GetProcessTag(EndedProcess()) + ".Ab12Cd";
  const std::string running = folder + "/.x-2.draft." +
                              v::native::GetProcessTag(v::native::GetCurrentProcessIdentity()) +
                              ".Ab12Cd";
  qvtest::WriteFile(killed, "{");
  qvtest::WriteFile(running, "{");
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  const std::string renderer = "GL3";
  QVDraftKeeper keeper(folder, renderer, "this-run", v::Log::GetLogger("qv.Drafts"));
  keeper.FindLeftDrafts();
  EXPECT_FALSE(Poco::File(killed).exists());
  EXPECT_TRUE(Poco::File(running).exists());
  EXPECT_TRUE(log.Contains("Drafts: removed '" + killed + "'"));
}

// The drafts' folder is the user's alone; one that is a link to somewhere
// else, or someone else's, is not read.
TEST(DraftKeeper, AFolderThatIsALinkIsNotRead) {
  qvtest::TempHome home;
  const std::string elsewhere = home.Path() + "elsewhere";
  Poco::File(elsewhere).createDirectories();
  std::string error;
  ASSERT_TRUE(DraftOf(EndedProcess(), "").Write(elsewhere + "/x.draft", error)) << error;
  Poco::File(home.Path() + "state").createDirectories();
  const std::string folder = home.Path() + "state/drafts";
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  const std::string renderer = "GL3";
  QVDraftKeeper keeper(folder, renderer, "this-run", v::Log::GetLogger("qv.Drafts"));
  keeper.FindLeftDrafts();
  EXPECT_TRUE(keeper.GetLeftDrafts().empty());
  EXPECT_TRUE(log.Contains("Drafts: not reading '" + folder + "'"));
}

// Another instance (a runtime folder of its own) that runs at the start
// and stops later leaves its drafts and marks for an open of their file to
// find; so does one whose draft appears only after the start. What was
// read before is not read again, this process's own drafts are not left
// ones, and a folder that is a link by then is not read.
TEST(DraftKeeper, AnOpenFindsDraftsLeftSinceTheStart) {
  qvtest::TempHome home;
  const std::string folder = home.Path() + "state/drafts";
  const std::string project = home.Path() + "s.qvproj";
  qvtest::WriteFile(project, "");
  Poco::File(folder).createDirectories();
  qvtest::ChildProcess other;
  ASSERT_TRUE(other.Started());
  std::string error;
  QVDraft stalled = DraftOf(other.Identity(), project, 2);
  stalled.project.reset();
  stalled.stalled = true;
  ASSERT_TRUE(stalled.Write(folder + "/other-1.draft", error)) << error;
  qvtest::WriteFile(folder + "/damaged.draft", "{");
  ASSERT_TRUE(DraftOf(v::native::GetCurrentProcessIdentity(), project, 3)
                  .Write(folder + "/mine.draft", error))
      << error;

  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  const std::string renderer = "GL3";
  QVDraftKeeper keeper(folder, renderer, "this-run", v::Log::GetLogger("qv.Drafts"));
  keeper.FindLeftDrafts();
  EXPECT_TRUE(keeper.GetLeftDrafts().empty());
  EXPECT_TRUE(keeper.FindDrafts(project).empty()) << "its owner still runs";

  // The other instance is killed; a process that ended leaves unsaved
  // work of the file after the start.
  ASSERT_TRUE(other.End(SIGKILL));
  other.Reap();
  ASSERT_TRUE(DraftOf(EndedProcess(), project, 1).Write(folder + "/later.draft", error)) << error;
  const std::vector<QVDraft> found = keeper.FindDrafts(project);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].file, folder + "/other-1.draft");
  EXPECT_EQ(keeper.ReasonOf(found[0]), QVDraftKeeper::Reason::STALLED);
  EXPECT_FALSE(found[0].project.has_value());
  EXPECT_EQ(found[1].file, folder + "/later.draft");
  EXPECT_TRUE(found[1].project.has_value());
  EXPECT_EQ(keeper.GetLeftDrafts().size(), 2u);
  const auto ignoredLines = [&] {
    int lines = 0;
    for (const std::string &line : log.Lines())
      lines += line.find("Drafts: ignoring '" + folder + "/damaged.draft'") != std::string::npos;
    return lines;
  };
  EXPECT_EQ(ignoredLines(), 1) << "read once, at the start";

  // Read before: a change of the file on the disk since is not taken.
  QVDraft changed = DraftOf(EndedProcess(), home.Path() + "other.qvproj", 4);
  ASSERT_TRUE(changed.Write(folder + "/later.draft", error)) << error;
  EXPECT_EQ(keeper.FindDrafts(project).size(), 2u);
  EXPECT_EQ(ignoredLines(), 1);

  // The folder moved away and a link put in its place: nothing more is
  // read from it.
  const std::string elsewhere = home.Path() + "elsewhere";
  Poco::File(folder).renameTo(elsewhere);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  ASSERT_TRUE(DraftOf(EndedProcess(), project, 5).Write(elsewhere + "/through-link.draft", error))
      << error;
  EXPECT_EQ(keeper.FindDrafts(project).size(), 2u);
}

// Of the drafts of one file, a draft put back replaces only the marks: a
// draft of unsaved work stays whether it is older or newer, and so does a
// damaged mark.
TEST(DraftKeeper, ADraftPutBackReplacesOnlyMarksOfItsFile) {
  const auto draft = [](const std::string &file, bool unsaved) {
    QVDraft d = DraftOf(v::native::GetCurrentProcessIdentity(), "/p.qvproj");
    d.file = file;
    if (!unsaved)
      d.project.reset();
    return d;
  };
  // What it held back is not known: it goes only once taken itself.
  const auto damaged = [&draft](const std::string &file) {
    QVDraft d = draft(file, false);
    d.damage = "'fileHolds' is missing or not a list";
    return d;
  };
  struct Case {
    const char *name;
    std::vector<QVDraft> drafts;
    std::string taken;
    std::vector<std::string> replaced;
  };
  const std::vector<Case> cases = {
      {"two of unsaved work", {draft("new", true), draft("old", true)}, "new", {}},
      {"the older one taken", {draft("new", true), draft("old", true)}, "old", {}},
      {"marks beside", {draft("new", true), draft("m1", false), draft("m2", false)}, "new",
       {"m1", "m2"}},
      {"a mark taken", {draft("m1", false), draft("m2", false), draft("u", true)}, "m1", {"m2"}},
      {"nothing else", {draft("new", true)}, "new", {}},
      {"a damaged mark beside", {draft("new", true), damaged("d"), draft("m", false)}, "new",
       {"m"}},
      {"a mark taken beside a damaged one", {draft("m", false), damaged("d")}, "m", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(QVDraftKeeper::Replaceable(c.drafts, c.taken), c.replaced) << c.name;
}

// A draft put aside leaves the drafts folder for the private folder beside
// it, under a name of its own when the name is taken there, and is off the
// keeper's lists; the next start finds it no more. Nothing is deleted, and
// a file outside the drafts folder is never moved.
TEST(DraftKeeper, ADraftPutAsideMovesBesideTheFolderAndIsFoundNoMore) {
  qvtest::TempHome home;
  const std::string folder = home.Path() + "state/drafts";
  const std::string aside = home.Path() + "state/drafts-set-aside";
  Poco::File(folder).createDirectories();
  std::string error;
  ASSERT_TRUE(DraftOf(EndedProcess(), "").Write(folder + "/a.draft", error)) << error;
  qvtest::WriteFile(folder + "/damaged.draft", "{");
  // One of that name was put aside before.
  Poco::File(aside).createDirectories();
  qvtest::WriteFile(aside + "/a.draft", "earlier");
  const std::string outside = home.Path() + "outside.draft";
  qvtest::WriteFile(outside, "{");
  const std::string renderer = "GL3";
  {
    QVDraftKeeper keeper(folder, renderer, "this-run", v::Log::GetLogger("qv.Drafts"));
    keeper.FindLeftDrafts();
    ASSERT_EQ(keeper.GetLeftDrafts().size(), 1u);
    ASSERT_EQ(keeper.GetUnusableDrafts().size(), 1u);
    EXPECT_EQ(keeper.GetSetAsideFolder(), aside);

    std::string moved;
    ASSERT_TRUE(keeper.SetAside(folder + "/a.draft", moved, error)) << error;
    EXPECT_EQ(moved, aside + "/a-1.draft");
    EXPECT_TRUE(keeper.GetLeftDrafts().empty());
    ASSERT_TRUE(keeper.SetAside(folder + "/damaged.draft", moved, error)) << error;
    EXPECT_EQ(moved, aside + "/damaged.draft");
    EXPECT_TRUE(keeper.GetUnusableDrafts().empty());

    EXPECT_FALSE(keeper.SetAside(outside, moved, error));
    EXPECT_THAT(error, HasSubstr("not in the drafts folder"));
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(keeper.SetAside(folder + "/missing.draft", moved, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(Poco::File(outside).exists());
  EXPECT_EQ(qvtest::ReadFile(aside + "/a.draft"), "earlier");
  EXPECT_EQ(qvtest::ReadFile(aside + "/damaged.draft"), "{");
  QVDraft read;
  EXPECT_EQ(QVDraft::Read(aside + "/a-1.draft", read, error), QVDraft::ReadResult::OK) << error;
  struct stat info {};
  ASSERT_EQ(stat(aside.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  QVDraftKeeper again(folder, renderer, "next-run", v::Log::GetLogger("qv.Drafts"));
  again.FindLeftDrafts();
  EXPECT_TRUE(again.GetLeftDrafts().empty());
  EXPECT_TRUE(again.GetUnusableDrafts().empty());
}

} // namespace

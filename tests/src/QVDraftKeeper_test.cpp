#include "QVDraftKeeper.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include "v/v_Log.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;

// The identity of a process that has ended.
v::native::ProcessIdentity EndedProcess() {
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  v::native::ProcessIdentity ended = v::native::GetCurrentProcessIdentity();
  ended.pid = child;
  int status = 0;
  waitpid(child, &status, 0);
  return ended;
}

QVDraft DraftOf(const v::native::ProcessIdentity &owner, const std::string &document) {
  QVDraft draft;
  draft.owner = owner;
  draft.documentPath = document;
  draft.renderer = "GL3";
  QVDraftStage stage;
  stage.renderer = "GL3";
  stage.type = 4;
  stage.text = "void main() {}";
  draft.stages.push_back(stage);
  return draft;
}

// Only a draft of a process that has ended is left over; a draft of a
// process that runs stays its own. One that cannot be used is logged, once,
// and stays where it is: a start never deletes what it could not read.
TEST(DraftKeeper, OnlyDraftsOfEndedProcessesAreLeftAndTheRestIsLoggedAndKept) {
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
  qvtest::WriteFile(folder + "/damaged.draft", "{\"format\": \"quorvane-draft\"");
  ASSERT_TRUE(DraftOf(EndedProcess(), project).Write(home.Path() + "outside.draft", error));
  ASSERT_EQ(symlink((home.Path() + "outside.draft").c_str(), (folder + "/link.draft").c_str()), 0);

  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  const std::string renderer = "GL3";
  QVDraftKeeper keeper(folder, renderer, "this-run", v::Log::GetLogger("qv.Drafts"));
  keeper.FindLeftDrafts();
  std::vector<std::string> left;
  for (const QVDraft &draft : keeper.GetLeftDrafts())
    left.push_back(draft.file);
  EXPECT_EQ(left, (std::vector<std::string>{folder + "/ended.draft", folder + "/rebooted.draft"}));
  EXPECT_TRUE(
      log.Contains("Drafts: ignoring '" + folder + "/damaged.draft': not a readable draft"));
  EXPECT_TRUE(log.Contains("Drafts: ignoring '" + folder + "/link.draft': cannot read it"));
  for (const char *name : {"ended", "running", "rebooted", "damaged", "link"})
    EXPECT_TRUE(Poco::File(folder + "/" + name + ".draft").exists()) << name;

  // The project's drafts are found by any name of the project's file.
  ASSERT_EQ(symlink(project.c_str(), (home.Path() + "b.qvproj").c_str()), 0);
  const std::vector<const QVDraft *> found = keeper.FindLeftDrafts(home.Path() + "b.qvproj");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front()->file, folder + "/ended.draft");
  EXPECT_TRUE(keeper.FindLeftDrafts("").empty());

  // Taken, a left draft goes.
  keeper.DropLeftDraft(folder + "/ended.draft");
  EXPECT_FALSE(Poco::File(folder + "/ended.draft").exists());
  EXPECT_EQ(keeper.GetLeftDrafts().size(), 1u);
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

} // namespace

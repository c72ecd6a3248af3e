#include "QVDraft.h"

#include "qvtest_Env.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

QVDraft Sample() {
  QVDraft draft;
  draft.owner = {4242, 123456789012ull, "0b1d2c3e-aaaa-bbbb-cccc-000000000000"};
  draft.documentPath = "/home/user/projects/wave \"one\".qvproj";
  draft.renderer = "GL3";
  draft.drawn = true;
  QVDraftStage fragment;
  fragment.renderer = "GL3";
  fragment.pass = 0;
  fragment.passType = 0;
  fragment.passName = "A";
  fragment.type = 4;
  // Everything a shader's text may hold: quotes, backslashes, tabs,
  // control characters, a byte order mark and text beyond ASCII.
  fragment.text = "#version 150\n\t// \"quoted\" \\ back\r\n\x01\x1f\xEF\xBB\xBF"
                  "\xE3\x81\x82 \xF0\x9F\x98\x80\nvoid main(){}";
  fragment.good = "#version 150\nvoid main(){}";
  QVDraftStage compute;
  compute.renderer = "ES3";
  compute.pass = 2;
  compute.passType = 1;
  compute.passName = "C";
  compute.type = 5;
  compute.text = "";
  draft.stages = {fragment, compute};
  return draft;
}

// What is written reads back the same, whatever the texts hold, and a text
// never known to have drawn reads back as none rather than as empty.
TEST(Draft, TextsRoundTripExactly) {
  const QVDraft draft = Sample();
  QVDraft read;
  std::string error;
  ASSERT_TRUE(QVDraft::FromJSON(draft.ToJSON(), read, error)) << error;
  EXPECT_EQ(read.owner.pid, draft.owner.pid);
  EXPECT_EQ(read.owner.startTicks, draft.owner.startTicks);
  EXPECT_EQ(read.owner.bootId, draft.owner.bootId);
  EXPECT_EQ(read.documentPath, draft.documentPath);
  EXPECT_EQ(read.renderer, "GL3");
  EXPECT_TRUE(read.drawn);
  EXPECT_FALSE(read.ended);
  ASSERT_EQ(read.stages.size(), 2u);
  EXPECT_EQ(read.stages[0], draft.stages[0]);
  EXPECT_EQ(read.stages[1], draft.stages[1]);
  EXPECT_FALSE(read.stages[1].good.has_value());
}

// A draft read from disk is outside input: anything that is not a whole
// draft of this program is refused, with a reason, and leaves the target as
// it was.
TEST(Draft, AnythingButAWholeDraftIsRefusedWithAReason) {
  const std::string good = Sample().ToJSON();
  QVDraft twice = Sample();
  twice.stages[1] = twice.stages[0];
  const auto replace = [&good](const std::string &from, const std::string &to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    const char *what;
    std::string text;
    const char *reason;
  } cases[] = {
      {"empty", "", "no JSON object"},
      {"not JSON", "draft: yes", "no JSON object"},
      {"a JSON array", "[1, 2]", "no JSON object"},
      {"cut short", good.substr(0, good.size() / 2), "no JSON object"},
      {"another program's", replace("quorvane-draft", "other-draft"), "not a draft"},
      {"another version", replace("\"version\":1", "\"version\":2"), "another version"},
      {"no owner", replace("\"owner\"", "\"ownr\""), "'owner'"},
      {"a process id of 0", replace("\"pid\":4242", "\"pid\":0"), "'pid'"},
      {"a process id as text", replace("\"pid\":4242", "\"pid\":\"4242\""), "'pid'"},
      {"drawn as a number", replace("\"drawn\":true", "\"drawn\":1"), "'drawn'"},
      {"no stages", replace("\"stages\"", "\"stagez\""), "'stages'"},
      {"a pass past the limit", replace("\"pass\":2", "\"pass\":1024"), "out of range"},
      {"a negative pass", replace("\"pass\":2", "\"pass\":-1"), "out of range"},
      {"a stage type past compute", replace("\"type\":5", "\"type\":6"), "out of range"},
      {"a pass kind that is none", replace("\"passType\":1", "\"passType\":2"), "out of range"},
      {"a text as a number", replace("\"text\":\"\"", "\"text\":7"), "'text'"},
      {"a good text as a number", replace("\"good\":null", "\"good\":7"), "'good'"},
      {"one stage twice", twice.ToJSON(), "named twice"},
      {"invalid UTF-8", replace("\\u0001", "\xC3\x28"), "UTF-8"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVDraft draft;
    draft.renderer = "untouched";
    std::string error;
    EXPECT_FALSE(QVDraft::FromJSON(c.text, draft, error));
    EXPECT_THAT(error, HasSubstr(c.reason));
    EXPECT_EQ(draft.renderer, "untouched");
  }
}

// A draft is written whole and private, over an earlier one, with nothing
// left beside it; it reads back from its file.
TEST(Draft, IsWrittenWholeAndPrivate) {
  qvtest::TempHome home;
  const std::string path = home.Path() + "a.draft";
  // An earlier file anyone could read.
  qvtest::WriteFile(path, "earlier");
  chmod(path.c_str(), 0644);
  std::string error;
  ASSERT_TRUE(Sample().Write(path, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_THAT(QVDraft::List(home.Path()), ElementsAre(path));
  QVDraft read;
  ASSERT_EQ(QVDraft::Read(path, read, error), QVDraft::ReadResult::OK) << error;
  EXPECT_EQ(read.file, path);
  EXPECT_EQ(read.stages, Sample().stages);
}

// Only the user's own regular files in the folder are read: a link is not
// followed out of it (even to a good draft), and another user's file, a
// folder or a file too large to be a draft is refused.
TEST(Draft, OnlyTheUsersOwnFilesAreRead) {
  qvtest::TempHome home;
  const std::string folder = home.Path() + "drafts/";
  const std::string outside = home.Path() + "elsewhere.draft";
  Poco::File(folder).createDirectories();
  std::string error;
  ASSERT_TRUE(Sample().Write(outside, error)) << error;
  ASSERT_EQ(symlink(outside.c_str(), (folder + "link.draft").c_str()), 0);
  Poco::File(folder + "folder.draft").createDirectories();
  qvtest::WriteFile(folder + "huge.draft", std::string(QVDraft::kMaxFileBytes + 1, ' '));
  qvtest::WriteFile(folder + "note.txt", "not a draft by its name");
  const bool superuser = geteuid() == 0;
  if (superuser) {
    ASSERT_TRUE(Sample().Write(folder + "foreign.draft", error)) << error;
    ASSERT_EQ(chown((folder + "foreign.draft").c_str(), 65534, 65534), 0);
  }
  const struct {
    const char *name;
    QVDraft::ReadResult result;
  } cases[] = {
      {"link.draft", QVDraft::ReadResult::UNREADABLE},
      {"folder.draft", QVDraft::ReadResult::UNREADABLE},
      {"huge.draft", QVDraft::ReadResult::UNREADABLE},
      {"missing.draft", QVDraft::ReadResult::UNREADABLE},
      {"foreign.draft", superuser ? QVDraft::ReadResult::FOREIGN : QVDraft::ReadResult::UNREADABLE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QVDraft draft;
    EXPECT_EQ(QVDraft::Read(folder + c.name, draft, error), c.result);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(draft.stages.empty());
  }
  // The listing names drafts by their names alone; Read decides.
  std::vector<std::string> expected = {folder + "folder.draft"};
  if (superuser)
    expected.push_back(folder + "foreign.draft");
  expected.push_back(folder + "huge.draft");
  expected.push_back(folder + "link.draft");
  EXPECT_EQ(QVDraft::List(folder), expected);
  EXPECT_TRUE(QVDraft::List(home.Path() + "no such folder/").empty());
}

} // namespace

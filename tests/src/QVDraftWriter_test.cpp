#include "QVDraftWriter.h"

#include "qvtest_Env.h"
#include "qvtest_Net.h"
#include "qvtest_Wait.h"

#include "v/v_Log.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <string>

#include <sys/stat.h>

namespace {

// A job of the file: with `keep` a mark that stays on the disk (the file's
// texts have not drawn); without, one that holds nothing worth a file (a
// saved project with nothing unsaved, as a clean document's draft is).
QVDraftWriter::Job JobOf(const std::string &file, std::uint64_t generation, std::uint64_t serial,
                         bool keep) {
  QVDraftWriter::Job job;
  job.generation = generation;
  job.serial = serial;
  job.file = file;
  job.draft.owner = v::native::GetCurrentProcessIdentity();
  job.draft.written = 1;
  job.draft.documentPath = "/projects/a.qvproj";
  job.draft.renderer = "GL3";
  job.draft.drawn = true;
  job.draft.fileDrawn = !keep;
  job.keepMarks = keep;
  // No layout: the document's text is empty, the saved state's too.
  job.savedDigest = QVDraft::Digest("");
  return job;
}

// What the file holds now; nullopt when it cannot be read as a draft.
std::optional<QVDraft> ReadBack(const std::string &file) {
  QVDraft draft;
  std::string error;
  if (QVDraft::Read(file, draft, error) != QVDraft::ReadResult::OK)
    return std::nullopt;
  return draft;
}

class DraftWriter : public ::testing::Test {
protected:
  qvtest::TempHome home;
  const std::string folder = home.Path() + "state/drafts";
  QVDraftWriter writer{folder, v::native::GetCurrentProcessIdentity(),
                       v::Log::GetLogger("qv.Drafts")};
};

// The draw gate is per file: a job of another file that is done says
// nothing of a file whose own draft is not on the disk yet.
TEST_F(DraftWriter, WhatIsDoneIsToldPerFile) {
  const std::string a = folder + "/a.draft";
  const std::string b = folder + "/b.draft";
  writer.Queue(JobOf(b, 7, 2, true));
  writer.WaitForWrites();
  EXPECT_EQ(writer.Done(b), 7u);
  EXPECT_EQ(writer.Done(a), 0u) << "another file's job opened the gate";

  writer.Queue(JobOf(a, 8, 1, true));
  writer.Queue(JobOf(b, 9, 2, true));
  writer.WaitForWrites();
  EXPECT_EQ(writer.Done(a), 8u);
  EXPECT_EQ(writer.Done(b), 9u);
  // A failed write is done too: the document draws, the failure is told.
  writer.SetWriteFailureForTest("full (test)");
  writer.Queue(JobOf(a, 10, 1, true));
  writer.WaitForWrites();
  EXPECT_EQ(writer.Done(a), 10u);
  EXPECT_TRUE(writer.Failed());
}

// The drafts folder removed while the program runs (a cleaner, a reset of
// the program's state) is made again, private, and the write lands.
TEST_F(DraftWriter, AFolderRemovedWhileRunningIsMadeAgain) {
  const std::string file = folder + "/a.draft";
  writer.Queue(JobOf(file, 1, 1, true));
  writer.WaitForWrites();
  ASSERT_TRUE(Poco::File(file).exists());

  Poco::File(folder).remove(true);
  QVDraftWriter::Job job = JobOf(file, 2, 1, true);
  job.draft.written = 2;
  writer.Queue(std::move(job));
  writer.WaitForWrites();
  EXPECT_FALSE(writer.Failed());
  const std::optional<QVDraft> draft = ReadBack(file);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->written, 2);
  struct stat info {};
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// A frame that runs for seconds marks the newest draft of the document it
// draws as stalled, also when that document had nothing worth a file (a
// saved project's mark); the frame's end takes the mark back, leaving the
// draft as it was (or no file).
struct StallCase {
  const char *name;
  bool keep;
};

class StallMark : public DraftWriter, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StallMark, IsWrittenWhileAFrameStallsAndTakenBackWhenItEnds) {
  const std::string mine = folder + "/mine.draft";
  const std::string other = folder + "/other.draft";
  writer.Queue(JobOf(mine, 1, 1, GetParam().keep));
  writer.Queue(JobOf(other, 2, 2, true));
  writer.WaitForWrites();
  ASSERT_EQ(Poco::File(mine).exists(), GetParam().keep);

  writer.FrameStarted(1);
  ASSERT_TRUE(qvtest::WaitUntil([&] {
    const std::optional<QVDraft> draft = ReadBack(mine);
    return draft && draft->stalled;
  }));
  const std::optional<QVDraft> marked = ReadBack(mine);
  EXPECT_EQ(marked->documentPath, "/projects/a.qvproj");
  EXPECT_FALSE(marked->ended);
  const std::optional<QVDraft> untouched = ReadBack(other);
  ASSERT_TRUE(untouched);
  EXPECT_FALSE(untouched->stalled) << "only the stalled document's draft is marked";

  // A write of the document while its frame stalls keeps the mark.
  writer.Queue(JobOf(mine, 3, 1, GetParam().keep));
  writer.WaitForWrites();
  const std::optional<QVDraft> rewritten = ReadBack(mine);
  ASSERT_TRUE(rewritten);
  EXPECT_TRUE(rewritten->stalled);

  writer.FrameEnded();
  ASSERT_TRUE(qvtest::WaitUntil([&] {
    const std::optional<QVDraft> draft = ReadBack(mine);
    return GetParam().keep ? draft && !draft->stalled : !Poco::File(mine).exists();
  }));
}

INSTANTIATE_TEST_SUITE_P(DraftWriter, StallMark,
                         ::testing::Values(StallCase{"DraftOnTheDisk", true},
                                           StallCase{"NothingWorthAFile", false}),
                         [](const ::testing::TestParamInfo<StallCase> &info) {
                           return std::string(info.param.name);
                         });

// A frame that ends in time marks nothing.
TEST_F(DraftWriter, AFrameThatEndsMarksNothing) {
  const std::string mine = folder + "/mine.draft";
  writer.Queue(JobOf(mine, 1, 1, true));
  writer.WaitForWrites();
  for (int i = 0; i < 50; ++i) {
    writer.FrameStarted(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    writer.FrameEnded();
  }
  // Longer than the watch's interval: it has looked.
  std::this_thread::sleep_for(
      std::chrono::milliseconds(QVDraftWriter::kWatchMilliseconds * 3));
  const std::optional<QVDraft> draft = ReadBack(mine);
  ASSERT_TRUE(draft);
  EXPECT_FALSE(draft->stalled);
}

} // namespace

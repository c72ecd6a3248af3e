#include "QVDraftWriter.h"

#include "qvtest_Env.h"
#include "qvtest_Net.h"
#include "qvtest_Wait.h"

#include "v/v_Log.h"

#include <Poco/File.h>

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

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

// What is put in the folder's place while the program runs: each write
// checks the folder as the first did. A link (the state moved elsewhere)
// or a file fails the write, saying what stands there, and nothing is
// written through it; the failure is reported until a write lands again. A
// folder others may read is made private again and written.
struct InPlaceCase {
  const char *name;
  // Makes it at the folder's path; `elsewhere` is a folder of the user's
  // outside.
  std::function<void(const std::string &folder, const std::string &elsewhere)> put;
  // What the failure says; empty when the write lands.
  std::string said;
};

std::ostream &operator<<(std::ostream &out, const InPlaceCase &c) {
  return out << c.name;
}

class InTheFolderPlace : public DraftWriter, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(InTheFolderPlace, EachWriteChecksTheFolderAsTheFirstDid) {
  const InPlaceCase &c = GetParam();
  const std::string file = folder + "/a.draft";
  const std::string elsewhere = home.Path() + "elsewhere";
  writer.Queue(JobOf(file, 1, 1, true));
  writer.WaitForWrites();
  ASSERT_TRUE(Poco::File(file).exists());

  // Moved aside with what it held, something else put in its place.
  Poco::File(folder).renameTo(elsewhere);
  ASSERT_EQ(chmod(elsewhere.c_str(), 0700), 0);
  c.put(folder, elsewhere);
  QVDraftWriter::Job job = JobOf(file, 2, 1, true);
  job.draft.written = 2;
  writer.Queue(std::move(job));
  writer.WaitForWrites();
  std::string error;
  if (!c.said.empty()) {
    EXPECT_TRUE(writer.Failed());
    ASSERT_TRUE(writer.TakeWriteFailure(error));
    std::string said = c.said;
    if (const std::size_t at = said.find("<elsewhere>"); at != std::string::npos)
      said.replace(at, 11, elsewhere);
    EXPECT_EQ(error, "cannot use the folder '" + folder + "': in the folder's place is " + said);
    const std::optional<QVDraft> outside = ReadBack(elsewhere + "/a.draft");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->written, 1) << "nothing written through what stands there";
    // Put back as it was: the next write lands, and the failure is over.
    Poco::File(folder).remove();
    Poco::File(elsewhere).renameTo(folder);
    QVDraftWriter::Job again = JobOf(file, 3, 1, true);
    again.draft.written = 3;
    writer.Queue(std::move(again));
    writer.WaitForWrites();
  }
  EXPECT_FALSE(writer.Failed());
  EXPECT_FALSE(writer.TakeWriteFailure(error)) << error;
  const std::optional<QVDraft> draft = ReadBack(file);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->written, c.said.empty() ? 2 : 3);
  struct stat info {};
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(
    DraftWriter, InTheFolderPlace,
    ::testing::Values(
        InPlaceCase{"ALink",
                    [](const std::string &folder, const std::string &elsewhere) {
                      ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
                    },
                    "a symbolic link to '<elsewhere>'"},
        InPlaceCase{"AFile",
                    [](const std::string &folder, const std::string &) {
                      qvtest::WriteFile(folder, "not a folder");
                    },
                    "a file"},
        InPlaceCase{"AFolderOthersCanRead",
                    [](const std::string &folder, const std::string &) {
                      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
                      ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
                    },
                    ""}),
    [](const ::testing::TestParamInfo<InPlaceCase> &info) { return std::string(info.param.name); });

// A run of slow frames marks the newest draft of the document it draws as
// stalled, also when that document had nothing worth a file (a saved
// project's mark); the mark stays while frames end over the limit and
// through writes of the document, and a frame that ends under the limit
// takes it back, leaving the draft as it was (or no file). The watch's
// clock is moved on instead of waiting for it.
struct StallCase {
  const char *name;
  bool keep;
};

class StallMark : public DraftWriter, public ::testing::WithParamInterface<StallCase> {
protected:
  // A frame of the document that takes `milliseconds` by the watch's clock.
  void Frame(std::uint64_t serial, std::int64_t milliseconds) {
    writer.FrameStarted(serial);
    writer.AdvanceClockForTest(milliseconds);
    writer.FrameEnded();
  }
  bool Stalled(const std::string &file) {
    const std::optional<QVDraft> draft = ReadBack(file);
    return draft && draft->stalled;
  }
  static constexpr std::int64_t kSlow = QVDraftWriter::kStallMilliseconds + 1000;
};

TEST_P(StallMark, IsWrittenOnceForARunOfSlowFramesAndTakenBackWhenOneEndsInTime) {
  const std::string mine = folder + "/mine.draft";
  const std::string other = folder + "/other.draft";
  writer.Queue(JobOf(mine, 1, 1, GetParam().keep));
  writer.Queue(JobOf(other, 2, 2, true));
  writer.WaitForWrites();
  ASSERT_EQ(Poco::File(mine).exists(), GetParam().keep);

  // The first frame over the limit is marked while it runs.
  writer.FrameStarted(1);
  writer.AdvanceClockForTest(kSlow);
  // Its own draft (when worth a file), the other's, and the mark.
  const std::uint64_t writes = (GetParam().keep ? 1 : 0) + 2;
  ASSERT_TRUE(qvtest::WaitUntil([&] { return writer.GetWriteCount() == writes; }));
  const std::optional<QVDraft> marked = ReadBack(mine);
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->stalled);
  EXPECT_EQ(marked->documentPath, "/projects/a.qvproj");
  EXPECT_FALSE(marked->ended);
  EXPECT_FALSE(Stalled(other)) << "only the slow document's draft is marked";

  // More slow frames that end: the mark stays and nothing is written.
  writer.FrameEnded();
  for (int i = 0; i < 8; ++i) {
    Frame(1, kSlow);
    std::this_thread::sleep_for(std::chrono::milliseconds(QVDraftWriter::kWatchMilliseconds));
  }
  EXPECT_EQ(writer.GetWriteCount(), writes) << "a run of slow frames is marked once";
  EXPECT_TRUE(Stalled(mine));

  // A write of the document during the run keeps the mark.
  writer.Queue(JobOf(mine, 3, 1, GetParam().keep));
  writer.WaitForWrites();
  EXPECT_TRUE(Stalled(mine));

  // A frame in time ends the run.
  Frame(1, 10);
  ASSERT_TRUE(qvtest::WaitUntil([&] {
    return GetParam().keep ? ReadBack(mine) && !Stalled(mine) : !Poco::File(mine).exists();
  }));
}

INSTANTIATE_TEST_SUITE_P(DraftWriter, StallMark,
                         ::testing::Values(StallCase{"DraftOnTheDisk", true},
                                           StallCase{"NothingWorthAFile", false}),
                         [](const ::testing::TestParamInfo<StallCase> &info) {
                           return std::string(info.param.name);
                         });

// What ends a run other than a frame in time: what draws starting afresh
// (an edit, Ctrl+R), and the document closed (its last draft is written
// unmarked, and nothing of it is kept to mark again).
class SlowFrames : public StallMark {};

TEST_F(SlowFrames, ARunEndsWhenWhatDrawsStartsAfreshOrItsDocumentCloses) {
  const std::string mine = folder + "/mine.draft";
  writer.Queue(JobOf(mine, 1, 1, true));
  writer.WaitForWrites();

  Frame(1, kSlow);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return Stalled(mine); }));
  writer.StartAfresh();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !Stalled(mine); }));

  Frame(1, kSlow);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return writer.GetWriteCount() == 4; }))
      << "the draft, its mark, the mark taken back, the mark again";
  ASSERT_TRUE(Stalled(mine));
  QVDraftWriter::Job closing = JobOf(mine, 2, 1, true);
  closing.closing = true;
  writer.Queue(std::move(closing));
  writer.WaitForWrites();
  EXPECT_FALSE(Stalled(mine)) << "a closed document draws no more";
  const std::uint64_t writes = writer.GetWriteCount();
  Frame(1, kSlow);
  std::this_thread::sleep_for(std::chrono::milliseconds(QVDraftWriter::kWatchMilliseconds * 3));
  EXPECT_EQ(writer.GetWriteCount(), writes) << "the closed document's draft was kept to mark";
  EXPECT_FALSE(Stalled(mine));
}

// A take-back that fails (a full disk for a moment) is tried again until it
// succeeds: a mark left on the disk would hold a document whose frames are
// fine at the next start.
TEST_F(SlowFrames, ATakeBackThatFailsIsTriedAgain) {
  const std::string mine = folder + "/mine.draft";
  writer.Queue(JobOf(mine, 1, 1, true));
  writer.WaitForWrites();
  Frame(1, kSlow);
  // The draft and its mark.
  const std::uint64_t writes = 2;
  ASSERT_TRUE(qvtest::WaitUntil([&] { return writer.GetWriteCount() == writes; }));
  ASSERT_TRUE(Stalled(mine));

  writer.SetWriteFailureForTest("no space left on the device (test)");
  Frame(1, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(QVDraftWriter::kWatchMilliseconds * 3));
  EXPECT_EQ(writer.GetWriteCount(), writes);
  EXPECT_TRUE(Stalled(mine));
  writer.SetWriteFailureForTest("");
  EXPECT_TRUE(qvtest::WaitUntil([&] { return !Stalled(mine); }));
}

// At a clean exit the watch tells which document's frames ran over the
// limit: a frame running over it, or the last one ended over it; none once
// a frame ended in time or what draws started afresh.
TEST_F(SlowFrames, EndWatchTellsTheDocumentWhoseFramesRanOverTheLimit) {
  const struct {
    const char *what;
    std::int64_t lastFrame; // 0: no frame ended
    std::int64_t running;   // -1: no frame runs
    bool afresh;
    std::uint64_t slow;
  } cases[] = {
      {"a slow frame runs", 0, kSlow, false, 7},
      {"the last frame ended slow", kSlow, -1, false, 7},
      {"the last frame ended slow, the next runs in time", kSlow, 10, false, 7},
      {"the last frame ended in time", 10, -1, false, 0},
      {"started afresh after a slow frame", kSlow, -1, true, 0},
      {"no frame", 0, -1, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVDraftWriter watch{folder, v::native::GetCurrentProcessIdentity(),
                        v::Log::GetLogger("qv.Drafts")};
    if (c.lastFrame != 0) {
      watch.FrameStarted(7);
      watch.AdvanceClockForTest(c.lastFrame);
      watch.FrameEnded();
    }
    if (c.afresh)
      watch.StartAfresh();
    if (c.running >= 0) {
      watch.FrameStarted(7);
      watch.AdvanceClockForTest(c.running);
    }
    EXPECT_EQ(watch.EndWatch(), c.slow);
  }
}

} // namespace

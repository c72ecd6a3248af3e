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
#include <vector>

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
// through writes of the document, and frames in time for a while take it
// back, leaving the draft as it was (or no file). The watch's clock is
// moved on instead of waiting for it.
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
  // Frames in time for long enough to end a run: the watch's clock moved
  // on past the quiet time, and as many frames in time as an end takes.
  void FramesInTime(std::uint64_t serial) {
    writer.AdvanceClockForTest(QVDraftWriter::kRunEndMilliseconds);
    for (int i = 0; i < QVDraftWriter::kRunEndFrames; ++i)
      Frame(serial, 10);
  }
  bool Stalled(const std::string &file) {
    const std::optional<QVDraft> draft = ReadBack(file);
    return draft && draft->stalled;
  }
  static constexpr std::int64_t kSlow = QVDraftWriter::kStallMilliseconds + 1000;
};

TEST_P(StallMark, IsWrittenOnceForARunOfSlowFramesAndTakenBackWhenFramesRunInTimeAgain) {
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

  // One frame in time is no end; frames in time for a while are.
  Frame(1, 10);
  writer.LookNowForTest();
  EXPECT_TRUE(Stalled(mine));
  FramesInTime(1);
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

// The texts that drew during each run of slow frames are recorded, once
// for a run of the same texts (the latest last); a draft written stalled
// names those of its run, and the mark taken back names none. A closed
// document's runs are kept no more.
TEST_F(SlowFrames, TheTextsThatDrewDuringEachRunAreRecordedAndTheMarkNamesThem) {
  const std::string mine = folder + "/mine.draft";
  const auto texts = [](const std::string &fragment) {
    QVDraftHold vertex;
    vertex.pass = 0;
    vertex.type = 0;
    vertex.renderer = "GL3";
    vertex.digest = QVDraft::Digest("the vertex text");
    QVDraftHold slow = vertex;
    slow.type = 4;
    slow.digest = QVDraft::Digest(fragment);
    return std::vector<QVDraftHold>{vertex, slow};
  };
  const std::vector<QVDraftHold> first = texts("the fragment text");
  const std::vector<QVDraftHold> second = texts("the fragment text, edited");
  writer.Queue(JobOf(mine, 1, 1, true));
  writer.WaitForWrites();
  EXPECT_TRUE(writer.RunTexts(1).empty());

  const struct {
    const char *what;
    const std::vector<QVDraftHold> *drawing;
    std::vector<std::vector<QVDraftHold>> runs;
  } steps[] = {
      {"a run", &first, {first}},
      {"another run of other texts", &second, {first, second}},
      {"the first texts slow again", &first, {second, first}},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.what);
    writer.Drawing(1, *step.drawing);
    // Slow frames, more than one look of them: one run.
    Frame(1, kSlow);
    writer.LookNowForTest();
    Frame(1, kSlow);
    writer.LookNowForTest();
    ASSERT_TRUE(Stalled(mine));
    EXPECT_EQ(writer.RunTexts(1), step.runs);
    EXPECT_EQ(ReadBack(mine)->runTexts, *step.drawing);
    // A draft of the document written during the run names them too.
    writer.Queue(JobOf(mine, 2, 1, true));
    writer.WaitForWrites();
    EXPECT_EQ(ReadBack(mine)->runTexts, *step.drawing);
    FramesInTime(1);
    writer.LookNowForTest();
    ASSERT_FALSE(Stalled(mine));
    EXPECT_TRUE(ReadBack(mine)->runTexts.empty()) << "the mark taken back names no run";
  }
  EXPECT_TRUE(writer.RunTexts(2).empty()) << "another document ran nothing slow";

  QVDraftWriter::Job closing = JobOf(mine, 3, 1, true);
  closing.closing = true;
  writer.Queue(std::move(closing));
  writer.WaitForWrites();
  EXPECT_TRUE(writer.RunTexts(1).empty());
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
  FramesInTime(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(QVDraftWriter::kWatchMilliseconds * 3));
  EXPECT_EQ(writer.GetWriteCount(), writes);
  EXPECT_TRUE(Stalled(mine));
  writer.SetWriteFailureForTest("");
  EXPECT_TRUE(qvtest::WaitUntil([&] { return !Stalled(mine); }));
}

// At a clean exit the watch tells which document's run of slow frames was
// on: a frame running over the limit, or a run not yet ended by frames in
// time for a while; none once it ended or what draws started afresh.
TEST_F(SlowFrames, EndWatchTellsTheDocumentWhoseRunWasOn) {
  const struct {
    const char *what;
    // Frames ended, by how long each took; a negative figure is time
    // passing between frames.
    std::vector<std::int64_t> frames;
    std::int64_t running; // -1: no frame runs
    bool afresh;
    std::uint64_t slow;
  } cases[] = {
      {"a slow frame runs", {}, kSlow, false, 7},
      {"the last frame ended slow", {kSlow}, -1, false, 7},
      {"the last frame ended slow, the next runs in time", {kSlow}, 10, false, 7},
      {"one frame ended in time after a slow one", {kSlow, 10}, -1, false, 7},
      {"frames in time for a while after a slow one",
       {kSlow, 10, 10, -QVDraftWriter::kRunEndMilliseconds, 10},
       -1,
       false,
       0},
      {"started afresh after a slow frame", {kSlow}, -1, true, 0},
      {"frames near the limit only", {1500, 1900, 1500}, -1, false, 0},
      {"no frame", {}, -1, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVDraftWriter watch{folder, v::native::GetCurrentProcessIdentity(),
                        v::Log::GetLogger("qv.Drafts")};
    for (const std::int64_t frame : c.frames) {
      if (frame < 0) {
        watch.AdvanceClockForTest(-frame);
        continue;
      }
      watch.FrameStarted(7);
      watch.AdvanceClockForTest(frame);
      watch.FrameEnded();
    }
    if (c.afresh)
      watch.StartAfresh();
    if (c.running >= 0) {
      watch.FrameStarted(7);
      watch.AdvanceClockForTest(c.running);
    }
    EXPECT_EQ(watch.RunOn(7), c.slow != 0);
    EXPECT_EQ(watch.EndWatch(), c.slow);
    EXPECT_FALSE(watch.RunOn(7)) << "the watch has ended";
  }
}

// Frames near the stall limit are one run: what the watch writes for a
// sequence of frames, counted in writes (marks set and taken back), what
// the disk says after it, and whether the run is on at the end. The
// document's draft is a mark of its file, or holds unsaved work (a
// project text): the mark of unsaved work is not taken back when frames
// run in time again, only with the document's next draft (or once it has
// been kept for its time), and a new run before that costs nothing. The
// watch looks after every step.
struct RunCase {
  const char *name;
  // Frames by how long each took; a negative figure is time passing
  // between frames, 0 what draws starting afresh.
  std::vector<std::int64_t> steps;
  bool unsaved;
  std::uint64_t writes;
  bool stalledOnDisk;
  bool runOn;
};

std::ostream &operator<<(std::ostream &out, const RunCase &c) { return out << c.name; }

class RunTable : public DraftWriter, public ::testing::WithParamInterface<RunCase> {
protected:
  QVDraftWriter::Job Draft(std::uint64_t generation) {
    QVDraftWriter::Job job = JobOf(folder + "/mine.draft", generation, 1, true);
    if (GetParam().unsaved)
      job.savedDigest = QVDraft::Digest("the file as saved");
    return job;
  }
};

TEST_P(RunTable, FramesNearTheLimitAreOneRun) {
  const RunCase &c = GetParam();
  const std::string mine = folder + "/mine.draft";
  writer.Queue(Draft(1));
  writer.WaitForWrites();
  ASSERT_EQ(ReadBack(mine)->project.has_value(), c.unsaved);
  const std::uint64_t before = writer.GetWriteCount();
  for (const std::int64_t step : c.steps) {
    if (step < 0) {
      writer.AdvanceClockForTest(-step);
    } else if (step == 0) {
      writer.StartAfresh();
    } else {
      writer.FrameStarted(1);
      writer.AdvanceClockForTest(step);
      writer.FrameEnded();
    }
    writer.LookNowForTest();
  }
  EXPECT_EQ(writer.GetWriteCount() - before, c.writes);
  const std::optional<QVDraft> after = ReadBack(mine);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->stalled, c.stalledOnDisk);
  EXPECT_EQ(after->project.has_value(), c.unsaved);
  EXPECT_EQ(writer.RunOn(1), c.runOn);

  // The document's next draft says what the run says now.
  writer.Queue(Draft(2));
  writer.WaitForWrites();
  EXPECT_EQ(ReadBack(mine)->stalled, c.runOn);
  EXPECT_EQ(writer.EndWatch(), c.runOn ? 1u : 0u);
}

constexpr std::int64_t kQuiet = -QVDraftWriter::kRunEndMilliseconds;

INSTANTIATE_TEST_SUITE_P(
    DraftWriter, RunTable,
    ::testing::Values(
        RunCase{"StraddlingTheLimit", {2500, 1500, 2500, 1500, 2500, 1500, 2500}, false, 1, true,
                true},
        RunCase{"OneFrameInTimeBetweenSlowOnes", {3000, 10, 3000, 10}, false, 1, true, true},
        RunCase{"ThreeFramesInTimeWithinTheQuietTime", {3000, 10, 10, 10}, false, 1, true, true},
        RunCase{"TheQuietTimeWithTwoFramesInTime", {3000, 10, -6000, 10}, false, 1, true, true},
        RunCase{"ThreeFramesInTimeOverTheQuietTime", {3000, 10, 10, kQuiet, 10}, false, 2, false,
                false},
        RunCase{"FramesNearTheLimitKeepItOn",
                {3000, 1500, 1500, 1500, 1500, 1500, 10, 10, 10},
                false,
                1,
                true,
                true},
        RunCase{"FramesNearTheLimitStartNone", {1500, 1900, 1500, 10}, false, 0, false, false},
        RunCase{"AFrameNearTheLimitCountsTheQuietTimeAfresh",
                {3000, 10, 10, kQuiet, 1500, 10, 10},
                false,
                1,
                true,
                true},
        RunCase{"ASlowFrameAfterTheEndIsANewRun",
                {3000, 10, 10, kQuiet, 10, 3000},
                false,
                3,
                true,
                true},
        RunCase{"FramesNearTheLimitAfterTheEndStartNone",
                {3000, 10, 10, kQuiet, 10, 1500, 1900},
                false,
                2,
                false,
                false},
        RunCase{"StartedAfresh", {3000, 1500, 0}, false, 2, false, false},
        RunCase{"UnsavedWorkStraddlingTheLimit", {2500, 1500, 2500, 1500, 2500}, true, 1, true,
                true},
        RunCase{"UnsavedWorkKeepsTheMarkUntilItsNextDraft",
                {3000, 10, 10, kQuiet, 10},
                true,
                1,
                true,
                false},
        RunCase{"UnsavedWorkMarkedAgainBeforeItsNextDraft",
                {3000, 10, 10, kQuiet, 10, 3000},
                true,
                1,
                true,
                true},
        RunCase{"UnsavedWorkKeepsTheMarkNoLongerThanItsTime",
                {3000, 10, 10, kQuiet, 10, -QVDraftWriter::kMarkKeptMilliseconds, 10},
                true,
                2,
                false,
                false},
        RunCase{"UnsavedWorkStartedAfresh", {3000, 0}, true, 2, false, false}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

// A file saved away from during a run (Save As) keeps a mark of the run
// too: its own marks with the run's on top, taken back with the run (a
// file that holds nothing else goes), and kept as the run was when the
// program quits during it.
struct SavedAwayCase {
  const char *name;
  // The file's marks hold a text of it that never drew.
  bool holdsMore;
  // How the run ends: frames in time, or a quit (during the run, or once
  // frames ran in time, before the watch looked again).
  enum { IN_TIME, QUIT_DURING, QUIT_AFTER } end;
};

std::ostream &operator<<(std::ostream &out, const SavedAwayCase &c) { return out << c.name; }

class SavedAwayTable : public DraftWriter, public ::testing::WithParamInterface<SavedAwayCase> {
protected:
  void Frame(std::uint64_t serial, std::int64_t milliseconds) {
    writer.FrameStarted(serial);
    writer.AdvanceClockForTest(milliseconds);
    writer.FrameEnded();
  }
  // The mark the keeper writes of the file saved away from, as it is (and
  // as the exit rewrites it, read back, when `ended`).
  QVDraftWriter::Job OldMark(std::uint64_t generation, std::uint64_t runOf, bool ended) {
    QVDraftWriter::Job job;
    job.generation = generation;
    job.file = folder + "/old.draft";
    job.asIs = true;
    job.runOf = runOf;
    if (ended) {
      const std::optional<QVDraft> read = ReadBack(job.file);
      EXPECT_TRUE(read);
      if (read)
        job.draft = *read;
      job.draft.ended = true;
      return job;
    }
    job.draft.owner = v::native::GetCurrentProcessIdentity();
    job.draft.written = 1;
    job.draft.documentPath = "/projects/old.qvproj";
    job.draft.renderer = "GL3";
    job.draft.drawn = true;
    job.draft.fileDrawn = !GetParam().holdsMore;
    if (GetParam().holdsMore) {
      QVDraftHold hold;
      hold.digest = QVDraft::Digest("a text that never drew");
      job.draft.fileHolds.push_back(hold);
    }
    return job;
  }
};

TEST_P(SavedAwayTable, TheFileSavedAwayFromDuringARunKeepsAMarkTakenBackWithIt) {
  const SavedAwayCase &c = GetParam();
  const std::string old = folder + "/old.draft";
  QVDraftWriter::Job document = JobOf(folder + "/new.draft", 1, 1, false);
  document.draft.documentPath = "/projects/new.qvproj";
  writer.Queue(std::move(document));
  writer.WaitForWrites();
  Frame(1, 3000);
  writer.LookNowForTest();
  ASSERT_TRUE(writer.RunOn(1));

  writer.Queue(OldMark(2, 1, false));
  writer.WaitForWrites();
  std::optional<QVDraft> marked = ReadBack(old);
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->stalled);
  EXPECT_EQ(marked->documentPath, "/projects/old.qvproj");
  EXPECT_EQ(marked->fileHolds.size(), c.holdsMore ? 1u : 0u);
  // More slow frames: nothing more is written of it.
  const std::uint64_t writes = writer.GetWriteCount();
  Frame(1, 1500);
  Frame(1, 2500);
  writer.LookNowForTest();
  EXPECT_EQ(writer.GetWriteCount(), writes);

  if (c.end != SavedAwayCase::QUIT_DURING) {
    writer.AdvanceClockForTest(QVDraftWriter::kRunEndMilliseconds);
    for (int i = 0; i < QVDraftWriter::kRunEndFrames; ++i)
      Frame(1, 10);
  }
  if (c.end == SavedAwayCase::IN_TIME)
    writer.LookNowForTest();
  bool stalled = true;
  if (c.end != SavedAwayCase::IN_TIME) {
    // The exit: the watch ends, and the marks of closed documents and
    // files are rewritten as ended, as they are on the disk.
    EXPECT_EQ(writer.EndWatch(), c.end == SavedAwayCase::QUIT_DURING ? 1u : 0u);
    if (Poco::File(old).exists())
      writer.Queue(OldMark(3, 0, true));
    writer.WaitForWrites();
    stalled = c.end == SavedAwayCase::QUIT_DURING;
  } else {
    stalled = false;
  }
  const std::optional<QVDraft> after = ReadBack(old);
  if (!stalled && !c.holdsMore) {
    EXPECT_FALSE(Poco::File(old).exists()) << "a mark of nothing but the run stays";
    return;
  }
  ASSERT_TRUE(after);
  EXPECT_EQ(after->stalled, stalled);
  EXPECT_EQ(after->ended, c.end != SavedAwayCase::IN_TIME);
  EXPECT_EQ(after->fileHolds.size(), c.holdsMore ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DraftWriter, SavedAwayTable,
    ::testing::Values(SavedAwayCase{"HoldingNothingElse", false, SavedAwayCase::IN_TIME},
                      SavedAwayCase{"HoldingATextThatNeverDrew", true, SavedAwayCase::IN_TIME},
                      SavedAwayCase{"QuitDuringTheRun", false, SavedAwayCase::QUIT_DURING},
                      SavedAwayCase{"QuitOnceFramesRanInTime", true, SavedAwayCase::QUIT_AFTER}),
    [](const ::testing::TestParamInfo<SavedAwayCase> &info) {
      return std::string(info.param.name);
    });

} // namespace

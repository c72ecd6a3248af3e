#pragma once

#include "QVDraft.h"
#include "QVLoader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Poco {
class Logger;
}

// Writes the drafts that QVDraftKeeper decides on, on a thread of its own,
// so that the main thread only hands over a document's layout and the
// texts that changed. The keeper says what is written and when; this unit
// says how: the queue, the thread, the order of flushes (the file beside
// its place, flushed, renamed there, the folder flushed), the folder, and
// what a failed write leaves.
//
// A job names the file it writes. A newer job of the same file waiting
// behind an older one makes the older moot: only the newer is written,
// taking over the files the older was to replace. Files a job replaces go
// only once its own draft is on the disk. A write that fails is logged
// once per run of failures and reported (TakeWriteFailure) until one
// succeeds again. Every write checks the folder as the first made it (a
// folder, not a link, the user's own, private): anything else in its place
// fails the write, saying what stands there, and nothing is written
// through it. A folder gone at a write is made again, and the write
// retried at once.
//
// The draw gate is per file: Done(file) says which generation of that
// file's drafts is done (written or failed), so that a job of another file
// finishing lets no document draw before its own draft is on the disk.
//
// The thread also watches the main thread's frames (FrameStarted,
// FrameEnded: atomics only, nothing allocated). A run of slow frames of a
// document starts when a frame has run for more than kStallMilliseconds,
// and is marked once: the last draft of the document is written as
// stalled (QVDraft::stalled) and flushed, a file of its own when the
// document had none to keep. While the run lasts every draft of the
// document says so. Frames that straddle the limit are one run: it ends
// only once kRunEndFrames frames in a row have ended under the lower
// kInTimeMilliseconds, the last of them kRunEndMilliseconds or more after
// the last frame of the run that did not; a frame between the two limits
// starts no run and ends none. It ends at once when what draws starts
// afresh (an edit, Ctrl+R: StartAfresh), when another document draws, or
// when the document is closed. The run is logged once as it starts and
// once as it ends. The texts that drew during each run (Drawing) are
// recorded, for the keeper to decide what a quit holds (RunTexts), and
// every draft written stalled names those of its run.
//
// Setting the mark rewrites the document's draft once a run. Taking it
// back when frames ran in time again costs a small write or none: a mark
// alone (no unsaved work) is rewritten or removed at once, while the mark
// of a draft that holds unsaved work (a project text of megabytes) stays
// until the document's next draft (or kMarkKeptMilliseconds), so that a
// machine near the limit does not rewrite the project at each turn, and a
// new run before that draft costs no write at all. What ends a run at once (StartAfresh, another
// document, a close: the user's doing, not a turn of the frames) takes the
// mark back at once, through a draft of the document waiting in the queue
// when there is one (an edit's). A take-back that fails is tried again
// until it succeeds. So a process killed during a run of slow frames
// leaves a draft that says so, and a save during one keeps the mark. A
// file saved away from during a run (Save As) keeps a mark too
// (Job::runOf), taken back with the run. At a clean exit EndWatch tells
// whether a run was on, for the last drafts to say so.
//
// Queue, Done, TakeWriteFailure, WaitForWrites, Stop and the frame calls
// are for the main thread.
class QVDraftWriter {
public:
  struct Job {
    std::uint64_t generation = 0;
    std::string file;
    QVDraft draft;
    // A draft read back, written as it is (no document).
    bool asIs = false;
    // The document: its layout and its slots' texts in the layout's order
    // (none where a profile has no text); its saved state: a text equal to
    // it holds nothing unsaved and is left out, as it is after "Don't
    // Save".
    std::shared_ptr<const QVLoader::DocumentLayout> layout;
    std::vector<std::shared_ptr<const std::string>> texts;
    std::string savedDigest;
    bool dropped = false;
    // The held texts, whose digests the thread takes.
    std::vector<std::shared_ptr<const std::string>> holdTexts;
    // Whether the draft stays as a mark of its file when nothing is unsaved.
    bool keepMarks = false;
    std::vector<std::string> replaces;
    // The document the draft is of (its serial; 0 for a draft read back):
    // the frame watch marks the newest draft of the document it draws.
    std::uint64_t serial = 0;
    // The document is closed: its run of slow frames ends, and the thread
    // keeps nothing of it after this job.
    bool closing = false;
    // A mark of another file (one the document of this serial was saved
    // away from): it says stalled while that document's run of slow frames
    // lasts, and is taken back with the run (removed when it holds nothing
    // else). The file keeps following the run at later writes of it.
    std::uint64_t runOf = 0;
  };

  // A frame longer than this stalls the window as far as the user sees it.
  static constexpr std::int64_t kStallMilliseconds = 2000;
  // A run of slow frames ends only after frames ran in time for a while
  // (the class comment). In time is half the limit: frames of 1.5 to 2 s
  // on a busy machine are the same slowness, not its end. Three in a row,
  // as many as a drawn frame takes to reach the screen
  // (QVDraftKeeper::kFramesToDraw): one quick frame between slow ones is
  // no sign. Five seconds, more than two frames at the limit: a heavy
  // frame now and then among quick ones stays one run instead of a mark
  // and a take-back each time.
  static constexpr std::int64_t kInTimeMilliseconds = kStallMilliseconds / 2;
  static constexpr int kRunEndFrames = 3;
  static constexpr std::int64_t kRunEndMilliseconds = 5000;
  // The mark of unsaved work left to the document's next draft goes by
  // itself, one rewrite of the draft, once no run came back for this long:
  // a kill long after frames ran fine again does not hold the document,
  // and a document that turns slow and fine again rewrites its draft at
  // most about once a minute.
  static constexpr std::int64_t kMarkKeptMilliseconds = 60000;
  // How often the thread looks at the frame while it has nothing to write.
  static constexpr std::int64_t kWatchMilliseconds = 250;

  // `folder`: where the drafts live, made private by the first write.
  QVDraftWriter(std::string folder, const v::native::ProcessIdentity &self, Poco::Logger &logger);
  ~QVDraftWriter();
  QVDraftWriter(const QVDraftWriter &) = delete;
  QVDraftWriter &operator=(const QVDraftWriter &) = delete;

  // A text as a project file holds it and reads it back: a compute
  // stage's work-group defines out, no leading white space.
  static std::string NormalText(const std::string &text);
  // The document's text from a job's layout and texts.
  static std::string DocumentText(const Job &job);
  // Fills in what the thread works out of a job (the holds' digests, the
  // project text when it differs from the saved state); false when the
  // draft holds nothing worth a file (no unsaved work and no marks).
  static bool Complete(Job &job);

  // Hands the job to the thread (nothing after Stop).
  void Queue(Job job);
  // The generation of the newest job of the file done (written or
  // failed); 0 for a file of which none is done. Allocates nothing.
  std::uint64_t Done(const std::string &file) const;
  // Whether the last write failed.
  bool Failed() const { return failed_.load(); }
  // A failed write since the last call, once per run of failures: true
  // with its reason. Allocates nothing when there is none.
  bool TakeWriteFailure(std::string &error);
  // Waits until every job queued is done.
  void WaitForWrites();
  // Waits for the queued jobs and ends the thread; later jobs are dropped.
  void Stop();

  // The main thread begins a frame that draws the document (its serial),
  // and ends it. Allocate nothing and log nothing.
  void FrameStarted(std::uint64_t serial);
  void FrameEnded();
  // What draws starts afresh (an edit that has not drawn, Ctrl+R, a frame
  // that is not watched): a run of slow frames ends here, and the next
  // watched frames are judged anew. Allocates nothing and logs nothing.
  void StartAfresh();
  // Whether a run of slow frames of the document is on now (for a save
  // during one). Allocates nothing.
  bool RunOn(std::uint64_t serial) const;
  // The texts the document draws now (digests, no good texts), told once
  // its frames are watched: a run of slow frames of it records them as
  // the texts that drew during the run, and a draft marked for the run
  // names them (QVDraft::runTexts). Not from a frame: it allocates.
  void Drawing(std::uint64_t serial, std::vector<QVDraftHold> texts);
  // The texts that drew during the document's runs of slow frames in this
  // process, one list a run (those of the same texts once), oldest first,
  // at most kRunsKept; none once it is closed.
  std::vector<std::vector<QVDraftHold>> RunTexts(std::uint64_t serial) const;
  static constexpr std::size_t kRunsKept = 16;
  // At a clean exit, before the last drafts: the watch stops, and the
  // serial of the document whose run of slow frames was on (or whose frame
  // runs over the limit) is returned; 0 for none. The last drafts say so
  // (Job::draft.stalled); a mark left of another document is then the last
  // drafts' to rewrite, and a mark that went with an ended run
  // (Job::runOf) is taken back as the exit rewrites it.
  std::uint64_t EndWatch();

  // What the thread has written (files and bytes, removals not counted),
  // for tests and benchmarks.
  std::uint64_t GetWriteCount() const { return writes_.load(); }
  std::uint64_t GetWrittenBytes() const { return writtenBytes_.load(); }
  // A hook for tests: the watch's clock runs this many milliseconds ahead.
  void AdvanceClockForTest(std::int64_t milliseconds) { clockOffset_.fetch_add(milliseconds); }
  // A hook for tests: returns once the thread has looked at the frames as
  // they are now (it starts no thread).
  void LookNowForTest();
  // A hook for tests: called on the thread before a file of the folder is
  // replaced or removed, with its path.
  void SetBeforeChangeForTest(std::function<void(const std::string &)> hook);
  // A hook for tests: every replacement or removal of a file waits this
  // long first, as on a slow disk, and logs that it does.
  void SetWriteDelayForTest(int milliseconds);

  // A hook for tests: the next writes fail with this reason (empty: none).
  void SetWriteFailureForTest(const std::string &reason);

private:
  // The newest draft of a file as written (or as it would have been, when
  // there was nothing worth a file), for the stall mark.
  struct Last {
    std::uint64_t serial = 0;
    QVDraft draft;
    bool kept = false;
  };

  void WriteLoop();
  // `keep`: set to whether the job left a file.
  bool Perform(Job &job, std::string &error, bool &keep);
  // The thread's own: makes the folder, or checks the one there, before
  // each write.
  bool MakeFolder(std::string &error);
  // Whether the folder made before is gone (it is then made again).
  bool FolderGone() const;
  // On the thread, with `lock` held (let go while it writes): marks the
  // draft of a frame that stalls, and takes back the mark of one that
  // ended.
  void WatchFrame(std::unique_lock<std::mutex> &lock);
  // Takes the mark back, or leaves it to the document's next draft; false
  // (logged once a run) while it cannot.
  bool Unmark(std::unique_lock<std::mutex> &lock);
  // Takes back the marks that went with runs now over (Job::runOf).
  void TakeBackRunFiles(std::uint64_t running, std::unique_lock<std::mutex> &lock);
  // Takes back the marks left to a next draft for kMarkKeptMilliseconds,
  // but that of the document whose run is on (`running`).
  void TakeBackKeptMarks(std::uint64_t running, std::unique_lock<std::mutex> &lock);
  // Whether the run of the document is on as the thread sees it: by the
  // frames while they are watched, by EndWatch's answer after.
  bool RunMarked(std::uint64_t serial) const;
  // Whether the frames of the document now are in a run of slow frames.
  bool SlowNow(std::uint64_t serial) const;
  // With `lock` held: the texts of the document's frames now become those
  // of a run of slow frames.
  void RecordRun(std::uint64_t serial);
  // With the lock held: the texts of the document's latest run.
  std::vector<QVDraftHold> LatestRun(std::uint64_t serial) const;
  bool WriteMark(const Last &last, bool stalled, std::string &error);
  // Replaces the file whole and flushed, counting what it wrote.
  bool Replace(const std::string &file, const std::string &text, std::string &error,
               std::string &folderError);
  bool Remove(const std::string &file);
  // Before a file is replaced or removed: the tests' hooks.
  void BeforeChange(const std::string &file);
  std::int64_t SteadyMilliseconds() const;

  std::string folder_;
  std::string processTag_;
  Poco::Logger &logger_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  bool folderMade_ = false;
  std::string failure_;
  std::string injectedFailure_;
  // Per file: the generation of its newest job done.
  std::map<std::string, std::uint64_t> done_;
  // The thread's own: the newest draft of each open document's file.
  std::map<std::string, Last> last_;
  // Per document (serial): the texts its frames draw, and those of its
  // runs of slow frames (RunTexts).
  std::map<std::uint64_t, std::vector<QVDraftHold>> drawing_;
  std::map<std::uint64_t, std::vector<std::vector<QVDraftHold>>> runs_;
  // The frame: the document it draws, when it began (steady milliseconds;
  // 0 between frames), a count of frames begun, and whether the watch goes
  // on. The run (the main thread's to change): whether one is on, when its
  // last frame that was not in time ended, the frames in time in a row
  // since, and whether it ended because frames ran in time (not by
  // StartAfresh or another document).
  std::atomic<std::uint64_t> frameSerial_{0};
  std::atomic<std::int64_t> frameStart_{0};
  std::atomic<std::uint64_t> frameCount_{0};
  std::atomic<bool> runOn_{false};
  std::atomic<std::int64_t> lateEnd_{0};
  std::atomic<int> inTimeFrames_{0};
  std::atomic<bool> endedInTime_{false};
  std::atomic<bool> watching_{true};
  // What EndWatch answered.
  std::atomic<std::uint64_t> endSerial_{0};
  std::atomic<std::int64_t> clockOffset_{0};
  // The thread's own: the file marked as stalled (empty for none), the
  // document it was marked for, the frame a mark was last tried in (a
  // frame that cannot be marked is not tried again), and whether the
  // failure of a take-back was told.
  std::string markedFile_;
  std::uint64_t markedSerial_ = 0;
  std::uint64_t markTriedFrame_ = 0;
  bool unmarkFailureTold_ = false;
  // The thread's own: files whose mark of an ended run stays on the disk
  // until their next draft (with when the run ended), and the marks of
  // other files that go with a
  // run (Job::runOf: the document's serial, 0 once it closed; the draft
  // as it is without the mark, and whether it holds anything else).
  std::map<std::string, std::int64_t> pending_;
  std::map<std::string, Last> runFiles_;
  bool runFileFailureTold_ = false;
  // A look at the frames under way (its writes with the lock let go),
  // the looks taken, and the count a test waits for.
  bool looking_ = false;
  std::uint64_t looks_ = 0;
  std::uint64_t looksWanted_ = 0;
  std::function<void(const std::string &)> beforeChange_;
  std::atomic<int> writeDelay_{0};
  std::atomic<std::uint64_t> writes_{0};
  std::atomic<std::uint64_t> writtenBytes_{0};
  std::atomic<bool> failed_{false};
  bool failureReported_ = false;
  std::thread thread_;
};

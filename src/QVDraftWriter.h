#pragma once

#include "QVDraft.h"
#include "QVLoader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
// succeeds again.
//
// Queue, TakeWriteFailure, WaitForWrites and Stop are for the main thread.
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
  };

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
  // The generation of the newest job done (written or failed).
  std::uint64_t Done() const { return done_.load(); }
  // Whether the last write failed.
  bool Failed() const { return failed_.load(); }
  // A failed write since the last call, once per run of failures: true
  // with its reason. Allocates nothing when there is none.
  bool TakeWriteFailure(std::string &error);
  // Waits until every job queued is done.
  void WaitForWrites();
  // Waits for the queued jobs and ends the thread; later jobs are dropped.
  void Stop();

  // A hook for tests: the next writes fail with this reason (empty: none).
  void SetWriteFailureForTest(const std::string &reason);

private:
  void WriteLoop();
  bool Perform(Job &job, std::string &error);
  // The thread's own.
  bool MakeFolder(std::string &error);

  std::string folder_;
  std::string processTag_;
  Poco::Logger &logger_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  bool folderMade_ = false;
  std::string failure_;
  std::string injectedFailure_;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> failed_{false};
  bool failureReported_ = false;
  std::thread thread_;
};

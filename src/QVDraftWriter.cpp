// The writing of drafts: the queue the keeper fills, the thread that
// empties it, and the order in which a draft reaches the disk.
#include "QVDraftWriter.h"

#include "QVShaderEvaluation.h"

#include "v/native/v_FileAccess_LINUX.h"
#include "v/native/v_FileSync_LINUX.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kSpace = " \t\n\v\f\r";
constexpr const char *kLocalSize = "#define LOCAL_SIZE_X";

// Whether a mark holds more than a run of slow frames: anything of its
// file or document that has not drawn, or unsaved work.
bool HoldsMore(const QVDraft &draft) {
  return draft.project || !draft.drawn || !draft.holds.empty() || !draft.fileDrawn ||
         !draft.fileHolds.empty() || draft.recovered;
}

} // namespace

QVDraftWriter::QVDraftWriter(std::string folder, const v::native::ProcessIdentity &self,
                             Poco::Logger &logger)
    : folder_(std::move(folder)), processTag_(v::native::GetProcessTag(self)), logger_(logger) {}

QVDraftWriter::~QVDraftWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

std::string QVDraftWriter::NormalText(const std::string &text) {
  // As a save writes it and a load reads it back.
  const std::string plain = QVLoader::WritableText(text.find(kLocalSize) != std::string::npos
                                                       ? QVShaderEvaluation::RemoveLocalSize(text)
                                                       : text);
  const std::size_t first = plain.find_first_not_of(kSpace);
  return first == std::string::npos ? std::string() : plain.substr(first);
}

std::string QVDraftWriter::DocumentText(const Job &job) {
  std::string text;
  if (!job.layout || job.layout->pieces.size() != job.layout->slots.size() + 1)
    return text;
  std::size_t bytes = 0;
  for (const std::string &piece : job.layout->pieces)
    bytes += piece.size();
  for (const auto &source : job.texts)
    bytes += source != nullptr ? source->size() + 64 : 0;
  text.reserve(bytes);
  text += job.layout->pieces.front();
  std::size_t next = 0;
  for (std::size_t i = 0; i < job.layout->slots.size(); ++i) {
    const QVLoader::SourceSlot &slot = job.layout->slots[i];
    for (const std::string &name : slot.profiles) {
      const std::shared_ptr<const std::string> source =
          next < job.texts.size() ? job.texts[next] : nullptr;
      ++next;
      if (source != nullptr)
        QVLoader::AppendSource(text, name, *source, slot.compute);
    }
    text += job.layout->pieces[i + 1];
  }
  return text;
}

bool QVDraftWriter::Complete(Job &job) {
  if (job.asIs)
    return true;
  for (std::size_t i = 0; i < job.draft.holds.size() && i < job.holdTexts.size(); ++i)
    job.draft.holds[i].digest = QVDraft::Digest(NormalText(*job.holdTexts[i]));
  const std::string text = DocumentText(job);
  const bool clean = job.dropped || QVDraft::Digest(text) == job.savedDigest;
  if (!clean)
    job.draft.project = QVLoader::WrapProjectXML(text, job.draft.renderer);
  return !clean || job.keepMarks;
}

// --- the main thread's side -------------------------------------------------------------

void QVDraftWriter::Queue(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_)
      return;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable())
      thread_ = std::thread(&QVDraftWriter::WriteLoop, this);
  }
  wake_.notify_one();
}

std::uint64_t QVDraftWriter::Done(const std::string &file) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto done = done_.find(file);
  return done != done_.end() ? done->second : 0;
}

void QVDraftWriter::FrameStarted(std::uint64_t serial) {
  // Another document's frames say nothing of this one's run: it ends.
  if (frameSerial_.exchange(serial) != serial)
    StartAfresh();
  frameCount_.fetch_add(1);
  frameStart_.store(SteadyMilliseconds());
}

void QVDraftWriter::FrameEnded() {
  const std::int64_t start = frameStart_.exchange(0);
  if (start == 0)
    return;
  const std::int64_t now = SteadyMilliseconds();
  const std::int64_t took = now - start;
  if (took > kStallMilliseconds) {
    lateEnd_.store(now);
    inTimeFrames_.store(0);
    endedInTime_.store(false);
    runOn_.store(true);
  } else if (took >= kInTimeMilliseconds) {
    // Near the limit: a run goes on, and none starts.
    lateEnd_.store(now);
    inTimeFrames_.store(0);
  } else {
    const int inTime = inTimeFrames_.load() + 1;
    inTimeFrames_.store(inTime);
    if (runOn_.load() && inTime >= kRunEndFrames && now - lateEnd_.load() >= kRunEndMilliseconds) {
      // Said before the run ends, so that the thread seeing the end sees
      // why.
      endedInTime_.store(true);
      runOn_.store(false);
    }
  }
}

void QVDraftWriter::StartAfresh() {
  frameStart_.store(0);
  endedInTime_.store(false);
  runOn_.store(false);
  inTimeFrames_.store(0);
}

bool QVDraftWriter::SlowNow(std::uint64_t serial) const {
  if (serial == 0 || frameSerial_.load() != serial)
    return false;
  const std::int64_t start = frameStart_.load();
  return runOn_.load() || (start != 0 && SteadyMilliseconds() - start > kStallMilliseconds);
}

bool QVDraftWriter::RunOn(std::uint64_t serial) const {
  return watching_.load() && SlowNow(serial);
}

void QVDraftWriter::Drawing(std::uint64_t serial, std::vector<QVDraftHold> texts) {
  std::lock_guard<std::mutex> lock(mutex_);
  drawing_[serial] = std::move(texts);
}

std::vector<std::vector<QVDraftHold>> QVDraftWriter::RunTexts(std::uint64_t serial) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto runs = runs_.find(serial);
  return runs != runs_.end() ? runs->second : std::vector<std::vector<QVDraftHold>>();
}

void QVDraftWriter::RecordRun(std::uint64_t serial) {
  const auto drawing = drawing_.find(serial);
  if (serial == 0 || drawing == drawing_.end() || drawing->second.empty())
    return;
  std::vector<std::vector<QVDraftHold>> &runs = runs_[serial];
  // The same texts slow again are the same run as far as anyone can tell;
  // the latest last.
  const auto same = std::find(runs.begin(), runs.end(), drawing->second);
  if (same != runs.end() && same + 1 == runs.end())
    return;
  if (same != runs.end())
    runs.erase(same);
  runs.push_back(drawing->second);
  if (runs.size() > kRunsKept)
    runs.erase(runs.begin());
}

std::vector<QVDraftHold> QVDraftWriter::LatestRun(std::uint64_t serial) const {
  const auto runs = runs_.find(serial);
  return runs != runs_.end() && !runs->second.empty() ? runs->second.back()
                                                      : std::vector<QVDraftHold>();
}

std::uint64_t QVDraftWriter::EndWatch() {
  std::unique_lock<std::mutex> lock(mutex_);
  watching_.store(false);
  // A mark or take-back under way lands first: what the exit reads back
  // and rewrites is what the watch left.
  idle_.wait(lock, [this] { return !looking_; });
  const std::int64_t start = frameStart_.exchange(0);
  const bool running = start != 0 && SteadyMilliseconds() - start > kStallMilliseconds;
  const std::uint64_t serial = running || runOn_.load() ? frameSerial_.load() : 0;
  // A run marked whose end the thread has not seen yet is over: only a run
  // still on counts. One the thread has not looked at yet drew what draws
  // now.
  endSerial_.store(serial);
  RecordRun(serial);
  return serial;
}

void QVDraftWriter::LookNowForTest() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() || stop_)
    return;
  // A look under way may have read the frames before they were as they
  // are now: the one after it has not.
  looksWanted_ = looks_ + 2;
  wake_.notify_all();
  idle_.wait(lock, [this] { return looks_ >= looksWanted_ || stop_; });
}

std::int64_t QVDraftWriter::SteadyMilliseconds() const {
  // Never 0, which means "no frame".
  return 1 + clockOffset_.load() +
         std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count();
}

void QVDraftWriter::SetBeforeChangeForTest(std::function<void(const std::string &)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  beforeChange_ = std::move(hook);
}

bool QVDraftWriter::TakeWriteFailure(std::string &error) {
  if (!failed_.load()) {
    failureReported_ = false;
    return false;
  }
  if (failureReported_)
    return false;
  failureReported_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  error = failure_;
  return true;
}

void QVDraftWriter::WaitForWrites() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return (jobs_.empty() && !busy_) || !thread_.joinable(); });
}

void QVDraftWriter::Stop() {
  WaitForWrites();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void QVDraftWriter::SetWriteDelayForTest(int milliseconds) { writeDelay_.store(milliseconds); }

void QVDraftWriter::SetWriteFailureForTest(const std::string &reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  injectedFailure_ = reason;
}

// --- the writing thread -----------------------------------------------------------------

void QVDraftWriter::WriteLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Awake now and then while idle: the frame is watched.
    wake_.wait_for(lock, std::chrono::milliseconds(kWatchMilliseconds),
                   [this] { return stop_ || !jobs_.empty() || looks_ < looksWanted_; });
    looking_ = true;
    WatchFrame(lock);
    looking_ = false;
    if (++looks_ <= looksWanted_ || !watching_.load())
      idle_.notify_all();
    if (jobs_.empty()) {
      if (!stop_)
        continue;
      idle_.notify_all();
      return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // A newer draft of the same file waiting behind makes this one moot:
    // it goes with that one, files to replace included.
    const auto newer = std::find_if(jobs_.begin(), jobs_.end(),
                                    [&job](const Job &other) { return other.file == job.file; });
    if (newer != jobs_.end()) {
      for (std::string &file : job.replaces)
        if (std::find(newer->replaces.begin(), newer->replaces.end(), file) ==
            newer->replaces.end())
          newer->replaces.push_back(std::move(file));
      newer->closing = newer->closing || job.closing;
      continue;
    }
    busy_ = true;
    const std::string injected = injectedFailure_;
    lock.unlock();
    std::string error = injected;
    bool keep = false;
    const bool written = error.empty() && Perform(job, error, keep);
    if (job.closing)
      last_.erase(job.file);
    else if (written && !job.asIs)
      last_[job.file] = {job.serial, std::move(job.draft), keep};
    lock.lock();
    if (job.closing && markedFile_ == job.file) {
      // Its run of slow frames ended with it: the draft just written says
      // so no more.
      poco_notice(logger_, Poco::format("Drafts: '%s' is closed; its slow frames are marked no "
                                        "more",
                                        markedFile_));
      markedFile_.clear();
      unmarkFailureTold_ = false;
    }
    if (job.closing) {
      drawing_.erase(job.serial);
      runs_.erase(job.serial);
      // The marks of files it was saved away from go at the next look.
      for (auto &[file, run] : runFiles_)
        if (run.serial == job.serial)
          run.serial = 0;
    }
    busy_ = false;
    if (written) {
      failed_.store(false);
    } else {
      if (failure_ != error || !failed_.load()) {
        poco_error(logger_, Poco::format("Drafts: cannot write '%s': %s", job.file, error));
      }
      failure_ = error;
      failed_.store(true);
    }
    std::uint64_t &done = done_[job.file];
    done = std::max(done, job.generation);
    if (jobs_.empty())
      idle_.notify_all();
  }
}

void QVDraftWriter::WatchFrame(std::unique_lock<std::mutex> &lock) {
  if (!watching_.load())
    return;
  const std::int64_t start = frameStart_.load();
  const std::uint64_t frame = frameCount_.load();
  const std::uint64_t serial = frameSerial_.load();
  const bool stalls = start != 0 && SteadyMilliseconds() - start > kStallMilliseconds;
  // A run goes on while a frame runs over the limit, or until frames have
  // run in time for a while (FrameEnded).
  const bool slow = stalls || runOn_.load();
  if (slow)
    RecordRun(serial);
  TakeBackRunFiles(slow ? serial : 0, lock);
  TakeBackKeptMarks(slow ? serial : 0, lock);
  if (!markedFile_.empty() && (!slow || serial != markedSerial_)) {
    // Tried again at every look until it succeeds: a mark left on the disk
    // would hold a document whose frames are fine.
    if (!Unmark(lock))
      return;
  }
  if (!slow || !markedFile_.empty() || frame == markTriedFrame_)
    return;
  markTriedFrame_ = frame;
  const auto last =
      std::find_if(last_.begin(), last_.end(),
                   [serial](const std::pair<const std::string, Last> &entry) {
                     return entry.second.serial == serial;
                   });
  if (last == last_.end()) {
    poco_warning(logger_, "Drafts: frames run slow, but their document has no draft to mark");
    return;
  }
  const std::string file = last->first;
  if (pending_.erase(file) == 0) {
    std::string error;
    Last marked = last->second;
    marked.draft.runTexts = LatestRun(serial);
    lock.unlock();
    const bool written = WriteMark(marked, true, error);
    lock.lock();
    if (!written) {
      poco_error(logger_, Poco::format("Drafts: frames run slow; cannot mark '%s': %s", file,
                                       error));
      return;
    }
  }
  // Otherwise the mark of the run before is on the disk still: no write.
  markedFile_ = file;
  markedSerial_ = serial;
  poco_warning(logger_, Poco::format("Drafts: a frame has run for more than %s ms; '%s' is "
                                     "marked as stalled until %s frames in a row run under %s "
                                     "ms for %s s",
                                     std::to_string(kStallMilliseconds), markedFile_,
                                     std::to_string(kRunEndFrames),
                                     std::to_string(kInTimeMilliseconds),
                                     std::to_string(kRunEndMilliseconds / 1000)));
}

bool QVDraftWriter::Unmark(std::unique_lock<std::mutex> &lock) {
  const bool inTime = endedInTime_.load() && frameSerial_.load() == markedSerial_;
  const std::string why =
      inTime ? "frames ran in time again" : "what draws started afresh, or another document draws";
  // A draft of the document waiting in the queue says it at once; the
  // mark of unsaved work (a whole project text) waits for the next draft
  // when frames ran in time again, which a machine near the limit may do
  // again and again.
  const auto last = last_.find(markedFile_);
  const bool queued = std::any_of(jobs_.begin(), jobs_.end(),
                                  [this](const Job &job) { return job.file == markedFile_; });
  const bool large = last != last_.end() && last->second.draft.project.has_value();
  if (queued || (large && inTime)) {
    pending_[markedFile_] = SteadyMilliseconds();
    poco_notice(logger_, Poco::format("Drafts: the run of slow frames ended (%s); the mark of "
                                      "'%s' goes with its next draft",
                                      why, markedFile_));
    markedFile_.clear();
    unmarkFailureTold_ = false;
    return true;
  }
  // The draft as it was, or no file.
  std::string error;
  bool unmarked = true;
  if (last != last_.end()) {
    const Last copy = last->second;
    lock.unlock();
    unmarked = WriteMark(copy, false, error);
    lock.lock();
  }
  if (!unmarked) {
    if (!unmarkFailureTold_) {
      unmarkFailureTold_ = true;
      poco_error(logger_, Poco::format("Drafts: cannot take the slow-frame mark off '%s' (tried "
                                       "again until it goes): %s",
                                       markedFile_, error));
    }
    return false;
  }
  poco_notice(logger_, Poco::format("Drafts: the run of slow frames ended (%s); '%s' is marked "
                                    "no more",
                                    why, markedFile_));
  pending_.erase(markedFile_);
  markedFile_.clear();
  unmarkFailureTold_ = false;
  return true;
}

void QVDraftWriter::TakeBackRunFiles(std::uint64_t running, std::unique_lock<std::mutex> &lock) {
  for (auto it = runFiles_.begin(); it != runFiles_.end();) {
    if (it->second.serial != 0 && it->second.serial == running) {
      ++it;
      continue;
    }
    const std::string file = it->first;
    const Last copy = it->second;
    std::string error;
    lock.unlock();
    const bool unmarked = WriteMark(copy, false, error);
    lock.lock();
    // The map is the thread's own: nothing changed it meanwhile.
    it = runFiles_.find(file);
    if (!unmarked) {
      if (!runFileFailureTold_) {
        runFileFailureTold_ = true;
        poco_error(logger_, Poco::format("Drafts: cannot take the slow-frame mark off '%s' (tried "
                                         "again until it goes): %s",
                                         file, error));
      }
      ++it;
      continue;
    }
    runFileFailureTold_ = false;
    poco_debug(logger_,
               Poco::format("Drafts: the slow-frame mark of '%s' went with its run", file));
    it = runFiles_.erase(it);
  }
}

void QVDraftWriter::TakeBackKeptMarks(std::uint64_t running,
                                      std::unique_lock<std::mutex> &lock) {
  const std::int64_t now = SteadyMilliseconds();
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A document whose frames run slow again keeps it for its new run.
    const auto last = last_.find(it->first);
    if (now - it->second < kMarkKeptMilliseconds || last == last_.end() ||
        last->second.serial == running) {
      ++it;
      continue;
    }
    const std::string file = it->first;
    const Last copy = last->second;
    std::string error;
    lock.unlock();
    const bool unmarked = WriteMark(copy, false, error);
    lock.lock();
    it = pending_.find(file);
    if (!unmarked) {
      // Tried again at the next look; said once.
      if (!unmarkFailureTold_) {
        unmarkFailureTold_ = true;
        poco_error(logger_, Poco::format("Drafts: cannot take the slow-frame mark off '%s' (tried "
                                         "again until it goes): %s",
                                         file, error));
      }
      ++it;
      continue;
    }
    poco_debug(logger_, Poco::format("Drafts: frames ran in time for %s s; the slow-frame mark "
                                     "of '%s' goes before its next draft",
                                     std::to_string(kMarkKeptMilliseconds / 1000), file));
    it = pending_.erase(it);
  }
}

bool QVDraftWriter::RunMarked(std::uint64_t serial) const {
  return watching_.load() ? SlowNow(serial) : serial != 0 && endSerial_.load() == serial;
}

bool QVDraftWriter::WriteMark(const Last &last, bool stalled, std::string &error) {
  if (!MakeFolder(error))
    return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!injectedFailure_.empty()) {
      error = injectedFailure_;
      return false;
    }
  }
  const std::string &file = last.draft.file;
  if (!stalled && !last.kept) {
    if (!Remove(file)) {
      error = std::string("cannot remove it: ") + std::strerror(errno);
      return false;
    }
    std::string folderError;
    if (!v::native::SyncFolder(folder_, &folderError)) {
      poco_warning(logger_, Poco::format("Drafts: the folder '%s' was not flushed: %s", folder_,
                                         folderError));
    }
    return true;
  }
  QVDraft draft = last.draft;
  draft.stalled = stalled;
  if (!stalled)
    draft.runTexts.clear();
  std::string folderError;
  return Replace(file, draft.ToJSON(), error, folderError);
}

bool QVDraftWriter::Replace(const std::string &file, const std::string &text, std::string &error,
                            std::string &folderError) {
  BeforeChange(file);
  if (!v::native::ReplacePrivateFile(file, text, processTag_, &error, &folderError))
    return false;
  writes_.fetch_add(1);
  writtenBytes_.fetch_add(text.size());
  return true;
}

void QVDraftWriter::BeforeChange(const std::string &file) {
  if (beforeChange_)
    beforeChange_(file);
  if (const int delay = writeDelay_.load(); delay > 0) {
    poco_notice(logger_, Poco::format("Drafts: a change of '%s' waits on purpose (test)", file));
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
}

bool QVDraftWriter::Remove(const std::string &file) {
  BeforeChange(file);
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

bool QVDraftWriter::Perform(Job &job, std::string &error, bool &keep) {
  if (!MakeFolder(error))
    return false;
  keep = Complete(job);
  job.draft.file = job.file;
  // While a run of slow frames of the document is marked, its draft keeps
  // saying so; the last drafts of a clean exit say what EndWatch found. A
  // document closed is drawn no more. The mark of a file saved away from
  // during a run says what the run does (also as the exit rewrites it),
  // and goes with it when it holds nothing else.
  const auto runFile = runFiles_.find(job.file);
  const bool followsRun = job.runOf != 0 || runFile != runFiles_.end();
  const std::uint64_t runOf = job.runOf != 0 ? job.runOf : followsRun ? runFile->second.serial : 0;
  bool stalled = false;
  if (followsRun) {
    stalled = RunMarked(runOf);
    keep = HoldsMore(job.draft);
  } else {
    stalled = job.draft.stalled || (!job.closing && watching_.load() && !markedFile_.empty() &&
                                    markedFile_ == job.file);
  }
  std::string folderError;
  if (keep || stalled) {
    job.draft.stalled = stalled;
    if (stalled) {
      std::lock_guard<std::mutex> lock(mutex_);
      job.draft.runTexts = LatestRun(runOf != 0 ? runOf : job.serial);
    }
    const std::string text = job.draft.ToJSON();
    job.draft.stalled = false;
    job.draft.runTexts.clear();
    // Nothing is written that a start would refuse to read.
    if (text.size() > QVDraft::kMaxFileBytes) {
      error = "the draft would be larger than " + std::to_string(QVDraft::kMaxFileBytes >> 20) +
              " MiB, more than a draft is read back";
      return false;
    }
    bool written = Replace(job.file, text, error, folderError);
    // The folder removed while the program runs (a cleaner, a reset of the
    // program's state): made again, and the write tried once more.
    if (!written && FolderGone()) {
      error.clear();
      folderError.clear();
      written = MakeFolder(error) && Replace(job.file, text, error, folderError);
    }
    if (!written)
      return false;
    poco_debug(logger_, Poco::format("Drafts: wrote '%s'%s", job.file,
                                     std::string(job.draft.project ? "" : " (a mark)")));
  } else if (!Remove(job.file)) {
    error = std::string("cannot remove it: ") + std::strerror(errno);
    return false;
  }
  // What the disk said of an ended run is said no more.
  pending_.erase(job.file);
  if (followsRun && stalled)
    runFiles_[job.file] = {runOf, job.draft, keep};
  else if (followsRun)
    runFiles_.erase(job.file);
  // What this draft replaces goes once it is on the disk.
  bool removed = !keep;
  for (const std::string &file : job.replaces) {
    if (file == job.file)
      continue;
    BeforeChange(file);
    if (::unlink(file.c_str()) == 0) {
      removed = true;
      poco_debug(logger_,
                 Poco::format("Drafts: removed '%s', which '%s' replaces", file, job.file));
    } else if (errno != ENOENT) {
      poco_warning(logger_, Poco::format("Drafts: cannot remove '%s': %s", file,
                                         std::string(std::strerror(errno))));
    }
  }
  if (removed && !v::native::SyncFolder(folder_, &folderError)) {
    poco_warning(logger_,
                 Poco::format("Drafts: the folder '%s' was not flushed: %s", folder_, folderError));
  }
  return true;
}

bool QVDraftWriter::MakeFolder(std::string &error) {
  // Checked at every write as at the first, not trusted once made: a link
  // put in the folder's place (the state moved to another disk) would take
  // the drafts where the next start refuses to read them.
  if (folderMade_ && FolderGone()) {
    poco_warning(logger_, Poco::format("Drafts: the folder '%s' is gone; making it again",
                                       folder_));
  }
  if (!v::native::MakePrivateFolder(folder_, &error)) {
    error = "cannot use the folder '" + folder_ + "': " + error;
    return false;
  }
  folderMade_ = true;
  return true;
}

bool QVDraftWriter::FolderGone() const {
  struct stat info {};
  return ::lstat(folder_.c_str(), &info) != 0 && errno == ENOENT;
}

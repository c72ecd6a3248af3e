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
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char *kSpace = " \t\n\v\f\r";
constexpr const char *kLocalSize = "#define LOCAL_SIZE_X";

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

void QVDraftWriter::SetWriteFailureForTest(const std::string &reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  injectedFailure_ = reason;
}

// --- the writing thread -----------------------------------------------------------------

void QVDraftWriter::WriteLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) {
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
      continue;
    }
    busy_ = true;
    const std::string injected = injectedFailure_;
    lock.unlock();
    std::string error = injected;
    const bool written = error.empty() && Perform(job, error);
    lock.lock();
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
    done_.store(job.generation);
    if (jobs_.empty())
      idle_.notify_all();
  }
}

bool QVDraftWriter::Perform(Job &job, std::string &error) {
  if (!MakeFolder(error))
    return false;
  const bool keep = Complete(job);
  std::string folderError;
  if (keep) {
    const std::string json = job.draft.ToJSON();
    // Nothing is written that a start would refuse to read.
    if (json.size() > QVDraft::kMaxFileBytes) {
      error = "the draft would be larger than " + std::to_string(QVDraft::kMaxFileBytes >> 20) +
              " MiB, more than a draft is read back";
      return false;
    }
    if (!v::native::ReplacePrivateFile(job.file, json, processTag_, &error, &folderError))
      return false;
    poco_debug(logger_, Poco::format("Drafts: wrote '%s'%s", job.file,
                                     std::string(job.draft.project ? "" : " (a mark)")));
  } else {
    if (::unlink(job.file.c_str()) != 0 && errno != ENOENT) {
      error = std::string("cannot remove it: ") + std::strerror(errno);
      return false;
    }
  }
  // What this draft replaces goes once it is on the disk.
  bool removed = !keep;
  for (const std::string &file : job.replaces) {
    if (file == job.file)
      continue;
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
  if (folderMade_)
    return true;
  if (!v::native::MakePrivateFolder(folder_, &error)) {
    error = "cannot use the folder '" + folder_ + "': " + error;
    return false;
  }
  folderMade_ = true;
  return true;
}

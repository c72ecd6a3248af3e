#include "QVDraftKeeper.h"

#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVPass.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"

#include "v/native/v_FileAccess_LINUX.h"
#include "v/native/v_FileSync_LINUX.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/Path.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The absolute path with links resolved, so that one file named two ways
// is one document; the path as it is when that cannot be worked out.
std::string CanonicalPath(const std::string &path) {
  if (path.empty())
    return path;
  try {
    Poco::Path absolute(path);
    absolute.makeAbsolute();
    return v::native::ResolveLinks(absolute.toString());
  } catch (const std::exception &) {
    return path;
  }
}

bool SameProcess(const v::native::ProcessIdentity &a, const v::native::ProcessIdentity &b) {
  return a.pid == b.pid && a.startTicks == b.startTicks && a.bootId == b.bootId;
}

} // namespace

QVDraftKeeper::QVDraftKeeper(std::string folder, const std::string &renderer, std::string name,
                             Poco::Logger &logger)
    : folder_(std::move(folder)), name_(std::move(name)), renderer_(renderer), logger_(logger),
      self_(v::native::GetCurrentProcessIdentity()) {
  while (folder_.size() > 1 && folder_.back() == '/')
    folder_.pop_back();
}

QVDraftKeeper::~QVDraftKeeper() {
  {
    std::lock_guard<std::mutex> lock(flushMutex_);
    stopFlushing_ = true;
  }
  flushWake_.notify_all();
  if (flusher_.joinable())
    flusher_.join();
}

// --- left drafts ------------------------------------------------------------------------

void QVDraftKeeper::FindLeftDrafts() {
  left_.clear();
  if (folder_.empty() || !Poco::File(folder_).exists())
    return;
  // The folder itself, not a link to somewhere else, and the user's alone.
  std::string error;
  if (!v::native::MakePrivateFolder(folder_, &error)) {
    poco_warning(logger_, Poco::format("Drafts: not reading '%s': %s", folder_, error));
    return;
  }
  for (const std::string &path : QVDraft::List(folder_)) {
    QVDraft draft;
    switch (QVDraft::Read(path, draft, error)) {
    case QVDraft::ReadResult::OK:
      break;
    case QVDraft::ReadResult::FOREIGN:
      poco_warning(logger_, Poco::format("Drafts: ignoring '%s': %s", path, error));
      continue;
    case QVDraft::ReadResult::UNREADABLE:
      poco_warning(logger_, Poco::format("Drafts: ignoring '%s': cannot read it: %s", path, error));
      continue;
    case QVDraft::ReadResult::CORRUPT:
      poco_warning(logger_,
                   Poco::format("Drafts: ignoring '%s': not a readable draft: %s", path, error));
      continue;
    }
    // A process that still runs keeps its draft (an instance with a runtime
    // folder of its own, say).
    if (SameProcess(draft.owner, self_) || v::native::IsProcessRunning(draft.owner)) {
      poco_debug(logger_, Poco::format("Drafts: '%s' belongs to a running process", path));
      continue;
    }
    draft.documentPath = CanonicalPath(draft.documentPath);
    poco_debug(logger_, Poco::format("Drafts: '%s' of '%s' was left by a process that ended", path,
                                     draft.documentPath));
    left_.push_back(std::move(draft));
  }
}

std::vector<const QVDraft *> QVDraftKeeper::FindLeftDrafts(const std::string &path) const {
  std::vector<const QVDraft *> found;
  if (path.empty())
    return found;
  const std::string wanted = CanonicalPath(path);
  for (const QVDraft &draft : left_)
    if (draft.documentPath == wanted)
      found.push_back(&draft);
  return found;
}

void QVDraftKeeper::DropLeftDraft(const std::string &file) {
  const auto it = std::find_if(left_.begin(), left_.end(),
                               [&file](const QVDraft &draft) { return draft.file == file; });
  if (it == left_.end())
    return;
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    poco_warning(logger_, Poco::format("Drafts: cannot remove '%s': %s", file,
                                       std::string(std::strerror(errno))));
  }
  left_.erase(it);
  FlushLater(file);
}

// --- the open documents' drafts -------------------------------------------------------

QVDraftKeeper::Kept *QVDraftKeeper::Find(const QVDocument &document) {
  for (Kept &kept : kept_)
    if (kept.serial == document.GetSerial())
      return &kept;
  return nullptr;
}

const QVDraftKeeper::Kept *QVDraftKeeper::Find(const QVDocument &document) const {
  for (const Kept &kept : kept_)
    if (kept.serial == document.GetSerial())
      return &kept;
  return nullptr;
}

void QVDraftKeeper::Open(const QVDocument &document, const QVEditorDocumentView &editor,
                         bool opening) {
  if (Find(document) != nullptr)
    return;
  Kept kept;
  kept.serial = document.GetSerial();
  kept.file = folder_ + "/" + name_ + "-" + std::to_string(kept.serial) + QVDraft::kExtension;
  TakeBaseline(document, editor, kept);
  kept_.push_back(std::move(kept));
  if (opening)
    Write(document, kept_.back(), {}, false);
}

void QVDraftKeeper::Close(const QVDocument &document) {
  const auto it = std::find_if(kept_.begin(), kept_.end(), [&document](const Kept &kept) {
    return kept.serial == document.GetSerial();
  });
  if (it == kept_.end())
    return;
  Remove(*it);
  kept_.erase(it);
}

void QVDraftKeeper::Saved(const QVDocument &document, const QVEditorDocumentView &editor) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  TakeBaseline(document, editor, *kept);
  kept->edited.clear();
  // A document that has not drawn yet keeps saying so.
  if (kept->drawn)
    Remove(*kept);
  else if (kept->onDisk)
    Write(document, *kept, {}, false);
}

void QVDraftKeeper::TakeBaseline(const QVDocument &document, const QVEditorDocumentView &editor,
                                 Kept &kept) {
  kept.baselineRenderer = renderer_;
  kept.baseline.clear();
  const std::vector<QVPass *> &passes = document.GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVEditorShaderStageView *view = editor.GetStageView(i, type);
      if (view != nullptr && passes[i]->GetShaderStage(static_cast<std::size_t>(type)) != nullptr)
        kept.baseline[{passes[i]->GetSerial(), type}] = view->GetText();
    }
  }
}

std::vector<QVDraftStage> QVDraftKeeper::Edited(const QVDocument &document,
                                                const QVEditorDocumentView &editor,
                                                const Kept &kept) const {
  std::vector<QVDraftStage> stages;
  const std::vector<QVPass *> &passes = document.GetPasses();
  const v::Resources &resources = v::Resources::GetInstance();
  for (const auto &[renderer, key] : kept.edited) {
    const auto at = std::find_if(passes.begin(), passes.end(), [&key = key](const QVPass *pass) {
      return pass->GetSerial() == key.first;
    });
    const QVShaderStage *stage =
        at != passes.end() ? (*at)->GetShaderStage(static_cast<std::size_t>(key.second)) : nullptr;
    if (stage == nullptr)
      continue;
    const auto index = static_cast<std::size_t>(at - passes.begin());
    QVDraftStage entry;
    if (renderer == renderer_) {
      // What the editor shows; edited back to the text as opened, nothing.
      const QVEditorShaderStageView *view = editor.GetStageView(index, key.second);
      if (view == nullptr)
        continue;
      entry.text = view->GetText();
      const auto base = kept.baseline.find(key);
      if (renderer == kept.baselineRenderer && base != kept.baseline.end() &&
          base->second == entry.text)
        continue;
      const auto good = kept.good.find(key);
      if (kept.goodRenderer == renderer_ && good != kept.good.end())
        entry.good = good->second;
    } else {
      // Edited under another back-end: the editors stored their texts in
      // that back-end's profile before the switch.
      const v::ShaderResource *shader = resources.GetShaderResource(stage->GetShaderId());
      const std::optional<std::string> text =
          shader != nullptr ? shader->FindSource(renderer) : std::nullopt;
      if (!text)
        continue;
      entry.text = QVShaderEvaluation::RemoveLocalSize(*text);
    }
    entry.renderer = renderer;
    entry.pass = static_cast<std::int32_t>(index);
    entry.passType = (*at)->GetType();
    entry.passName = (*at)->GetName();
    entry.type = key.second;
    stages.push_back(std::move(entry));
  }
  return stages;
}

void QVDraftKeeper::NoteEdits(const QVDocument &document, const QVEditorDocumentView &editor,
                              Kept &kept) const {
  const std::vector<QVPass *> &passes = document.GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVEditorShaderStageView *view = editor.GetStageView(i, type);
      if (view != nullptr && view->IsModified())
        kept.edited.insert({renderer_, {passes[i]->GetSerial(), type}});
    }
  }
}

void QVDraftKeeper::BeforeEvaluation(const QVDocument &document,
                                     const QVEditorDocumentView &editor) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  NoteEdits(document, editor, *kept);
  std::vector<QVDraftStage> stages = Edited(document, editor, *kept);
  if (stages.empty()) {
    // Undone back to the baseline: nothing to keep, but a document that has
    // not drawn keeps saying so.
    if (kept->drawn)
      Remove(*kept);
    else if (kept->onDisk && !kept->written.empty())
      Write(document, *kept, {}, false);
    return;
  }
  if (kept->onDisk && stages == kept->written)
    return;
  Write(document, *kept, std::move(stages), false);
}

void QVDraftKeeper::Stored(const QVDocument &document) {
  if (Kept *kept = Find(document)) {
    kept->checkDue = true;
    kept->frames = 0;
  }
}

bool QVDraftKeeper::Frame(const QVDocument &document) const {
  const Kept *kept = Find(document);
  return kept != nullptr && kept->checkDue && kept->frames >= kFramesToDraw;
}

void QVDraftKeeper::Drew(const QVDocument &document) {
  Kept *kept = Find(document);
  if (kept != nullptr && kept->checkDue && kept->frames < kFramesToDraw)
    ++kept->frames;
}

void QVDraftKeeper::Recovered(const QVDocument &document, const QVEditorDocumentView &editor,
                              const std::vector<QVDraftStage> &placed) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  if (kept->goodRenderer != renderer_) {
    kept->good.clear();
    kept->goodRenderer = renderer_;
  }
  const std::vector<QVPass *> &passes = document.GetPasses();
  for (const QVDraftStage &stage : placed) {
    if (static_cast<std::size_t>(stage.pass) >= passes.size())
      continue;
    const StageKey key{passes[static_cast<std::size_t>(stage.pass)]->GetSerial(), stage.type};
    kept->edited.insert({stage.renderer, key});
    if (stage.renderer == renderer_ && stage.good)
      kept->good[key] = *stage.good;
  }
  std::vector<QVDraftStage> stages = Edited(document, editor, *kept);
  if (!stages.empty() || !kept->drawn)
    Write(document, *kept, std::move(stages), false);
}

void QVDraftKeeper::CheckDrawn(const QVDocument &document, const QVEditorDocumentView &editor) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  kept->checkDue = false;
  if (kept->goodRenderer != renderer_) {
    kept->good.clear();
    kept->goodRenderer = renderer_;
  }
  const v::Resources &resources = v::Resources::GetInstance();
  for (const QVPass *pass : document.GetPasses()) {
    if (!pass->IsEnabled())
      continue;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (stage == nullptr || !pass->IsShaderStageEnabled(type))
        continue;
      if (const v::ShaderResource *shader = resources.GetShaderResource(stage->GetShaderId())) {
        kept->good[{pass->GetSerial(), type}] =
            QVShaderEvaluation::RemoveLocalSize(shader->GetDrawnSource(""));
      }
    }
  }
  const bool firstFrames = !kept->drawn;
  kept->drawn = true;
  std::vector<QVDraftStage> stages = Edited(document, editor, *kept);
  if (stages.empty()) {
    Remove(*kept);
    return;
  }
  if (kept->onDisk && !firstFrames && stages == kept->written)
    return;
  Write(document, *kept, std::move(stages), false);
}

void QVDraftKeeper::Exit(
    const std::vector<std::pair<const QVDocument *, const QVEditorDocumentView *>> &open) {
  for (const auto &[document, editor] : open) {
    Kept *kept = document != nullptr ? Find(*document) : nullptr;
    if (kept == nullptr || editor == nullptr)
      continue;
    NoteEdits(*document, *editor, *kept);
    std::vector<QVDraftStage> stages = Edited(*document, *editor, *kept);
    // A document that has not drawn yet (held, say) keeps saying so, or the
    // next start would draw it unasked.
    if (stages.empty()) {
      if (kept->drawn)
        Remove(*kept);
      continue;
    }
    Write(*document, *kept, std::move(stages), true);
    if (kept->onDisk) {
      poco_notice(logger_, Poco::format("Drafts: the unsaved texts of '%s' are kept in '%s' for "
                                        "the next start",
                                        document->GetDisplayName(), kept->file));
    }
  }
  // Everything written reaches the disk before the process ends.
  {
    std::lock_guard<std::mutex> lock(flushMutex_);
    stopFlushing_ = true;
  }
  flushWake_.notify_all();
  if (flusher_.joinable())
    flusher_.join();
  std::set<std::string> rest;
  {
    std::lock_guard<std::mutex> lock(flushMutex_);
    rest.swap(toFlush_);
  }
  for (const std::string &file : rest) {
    if (!v::native::FlushFile(file))
      v::native::SyncFolder(folder_);
  }
}

bool QVDraftKeeper::Collect(const QVDocument &document, const QVEditorDocumentView &editor,
                            QVDraft &draft) const {
  const Kept *kept = Find(document);
  if (kept == nullptr)
    return false;
  draft = QVDraft();
  draft.owner = self_;
  draft.documentPath = CanonicalPath(document.path);
  draft.renderer = renderer_;
  draft.drawn = kept->drawn;
  draft.stages = Edited(document, editor, *kept);
  return true;
}

std::string QVDraftKeeper::GetDraftFile(const QVDocument &document) const {
  const Kept *kept = Find(document);
  return kept != nullptr && kept->onDisk ? kept->file : std::string();
}

std::string QVDraftKeeper::KeepText(const std::string &name, const std::string &text) {
  if (!MakeFolder())
    return {};
  const std::string path = folder_ + "/" + name;
  std::string error;
  if (!v::native::ReplacePrivateFileUnflushed(path, text, &error)) {
    poco_error(logger_, Poco::format("Drafts: cannot write '%s': %s", path, error));
    return {};
  }
  FlushLater(path);
  return path;
}

// --- files -------------------------------------------------------------------------------

bool QVDraftKeeper::MakeFolder() {
  if (folder_.empty() || folderFailed_)
    return false;
  if (folderMade_)
    return true;
  std::string error;
  if (!v::native::MakePrivateFolder(folder_, &error)) {
    folderFailed_ = true;
    poco_error(logger_, Poco::format("Drafts: cannot use the folder '%s': %s; unsaved texts are "
                                     "not kept",
                                     folder_, error));
    return false;
  }
  folderMade_ = true;
  return true;
}

void QVDraftKeeper::Write(const QVDocument &document, Kept &kept, std::vector<QVDraftStage> stages,
                          bool ended) {
  if (!MakeFolder())
    return;
  QVDraft draft;
  draft.owner = self_;
  draft.documentPath = CanonicalPath(document.path);
  draft.renderer = renderer_;
  draft.drawn = kept.drawn;
  draft.ended = ended;
  draft.stages = std::move(stages);
  std::string error;
  if (!draft.Write(kept.file, error)) {
    if (!kept.writeFailed) {
      poco_error(logger_, Poco::format("Drafts: cannot write '%s': %s", kept.file, error));
      kept.writeFailed = true;
    }
    return;
  }
  poco_debug(logger_,
             Poco::format("Drafts: wrote '%s' (%z stages)", kept.file, draft.stages.size()));
  kept.writeFailed = false;
  kept.onDisk = true;
  kept.written = std::move(draft.stages);
  FlushLater(kept.file);
}

void QVDraftKeeper::Remove(Kept &kept) {
  if (!kept.onDisk)
    return;
  if (::unlink(kept.file.c_str()) != 0 && errno != ENOENT) {
    poco_warning(logger_, Poco::format("Drafts: cannot remove '%s': %s", kept.file,
                                       std::string(std::strerror(errno))));
    return;
  }
  kept.onDisk = false;
  kept.written.clear();
  FlushLater(kept.file);
}

void QVDraftKeeper::FlushLater(const std::string &file) {
  {
    std::lock_guard<std::mutex> lock(flushMutex_);
    if (stopFlushing_)
      return;
    toFlush_.insert(file);
    if (!flusher_.joinable())
      flusher_ = std::thread(&QVDraftKeeper::FlushLoop, this);
  }
  flushWake_.notify_one();
}

void QVDraftKeeper::FlushLoop() {
  std::unique_lock<std::mutex> lock(flushMutex_);
  for (;;) {
    flushWake_.wait(lock, [this] { return stopFlushing_ || !toFlush_.empty(); });
    if (toFlush_.empty())
      return;
    std::set<std::string> files;
    files.swap(toFlush_);
    lock.unlock();
    // A file removed since only needs its folder's names flushed.
    for (const std::string &file : files) {
      if (!v::native::FlushFile(file))
        v::native::SyncFolder(folder_);
    }
    lock.lock();
  }
}

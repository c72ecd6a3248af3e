// The drafts of the open documents and of the processes that came before.
//
//   paths and texts     AbsolutePath, CanonicalPath, NormalText, SameNormal
//   left drafts         FindLeftDrafts, FindDrafts, ReasonOf
//   open documents      Open, Close, Saved, Dropped (Adopt: QVDraftKeeper_Adopt.cpp)
//   looking for change  BeforeEvaluation, Check, Stored, Frame, Drew, CheckDrawn
//   held texts          GetHeld, Release, GetHolds
//   drafts as written   Snapshot, WriteIfChanged, Collect
//   ending              Exit, and what is handed to the writer
#include "QVDraftKeeper.h"

#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVLoader.h"
#include "QVPass.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"

#include "v/native/v_FileAccess_LINUX.h"
#include "v/native/v_FileSync_LINUX.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"

#include <Poco/DigestEngine.h>
#include <Poco/File.h>
#include <Poco/MD5Engine.h>
#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace {

constexpr const char *kSpace = " \t\n\v\f\r";
constexpr const char *kLocalSize = "#define LOCAL_SIZE_X";

// The path as the user named it, made absolute (a later start may run in
// another folder); links stay, so that a project's files beside a link
// stay beside it.
std::string AbsolutePath(const std::string &path) {
  if (path.empty())
    return path;
  try {
    Poco::Path absolute(path);
    absolute.makeAbsolute();
    return absolute.toString();
  } catch (const std::exception &) {
    return path;
  }
}

// Whether the draft says that something of its file has not drawn.
bool HasMarks(bool fileDrawn, const std::vector<QVDraftHold> &fileHolds) {
  return !fileDrawn || !fileHolds.empty();
}

bool SameProcess(const v::native::ProcessIdentity &a, const v::native::ProcessIdentity &b) {
  return a.pid == b.pid && a.startTicks == b.startTicks && a.bootId == b.bootId;
}

// Whether the text reads as `normal` (a NormalText) without copying it:
// the texts compared are the stages' whole sources, megabytes at times.
bool SameNormal(const std::string &text, const std::string &normal) {
  if (text.find(kLocalSize) != std::string::npos)
    return QVDraftKeeper::NormalText(text) == normal;
  const std::size_t first = text.find_first_not_of(kSpace);
  const std::string_view rest =
      first == std::string::npos ? std::string_view() : std::string_view(text).substr(first);
  return rest == normal;
}

// The text the stage draws under the back-end in use, as a save writes it;
// empty for a stage without a text for that back-end (one it cannot run),
// whose text asked for would be logged as an error that is none.
std::string DrawnText(const v::ShaderResource &shader) {
  return shader.FindSource("") ? QVDraftKeeper::NormalText(shader.GetDrawnSource(""))
                               : std::string();
}

// The settings' digest takes the document as it draws: which stage's tab
// is selected changes nothing drawn, and a click on one neither ends a run
// of slow frames nor writes the draft. (The project text of a draft still
// has it.) The pieces between the stage texts hold no user text
// unescaped, so the element's name is found only where it is one.
void UpdateWithoutViewState(Poco::MD5Engine &md5, const std::string &piece) {
  static const std::string open = "<selectedShaderStageIndex>";
  static const std::string close = "</selectedShaderStageIndex>";
  std::size_t from = 0;
  for (std::size_t at = piece.find(open); at != std::string::npos; at = piece.find(open, from)) {
    const std::size_t end = piece.find(close, at);
    if (end == std::string::npos)
      break;
    md5.update(piece.data() + from, at - from);
    from = end + close.size();
  }
  md5.update(piece.data() + from, piece.size() - from);
}

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

std::int64_t NowMilliseconds() {
  return static_cast<std::int64_t>(Poco::Timestamp().epochMicroseconds() / 1000);
}

// Each stage editor the document's passes have.
template <class Visit>
void ForEachStageView(const QVDocument &document, const QVEditorDocumentView &editor, Visit visit) {
  for (std::size_t i = 0; i < document.GetPasses().size(); ++i) {
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      if (const QVEditorShaderStageView *view = editor.GetStageView(i, type))
        visit(*view);
    }
  }
}

// Each stage that draws: of an enabled pass, switched on, with a shader.
// The visit returns false to stop; false when it did.
template <class Visit> bool ForEachDrawingStage(const QVDocument &document, Visit visit) {
  const v::Resources &resources = v::Resources::GetInstance();
  for (const QVPass *pass : document.GetPasses()) {
    if (!pass->IsEnabled())
      continue;
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (stage == nullptr || !pass->IsShaderStageEnabled(type))
        continue;
      const v::ShaderResource *shader = resources.GetShaderResource(stage->GetShaderId());
      if (shader != nullptr && !visit(*pass, type, *shader))
        return false;
    }
  }
  return true;
}

} // namespace

QVDraftKeeper::QVDraftKeeper(std::string folder, const std::string &renderer, std::string name,
                             Poco::Logger &logger)
    : folder_(WithoutSlash(std::move(folder))), name_(std::move(name)), renderer_(renderer),
      logger_(logger), self_(v::native::GetCurrentProcessIdentity()),
      writer_(folder_, self_, logger) {}

QVDraftKeeper::~QVDraftKeeper() = default;

std::string QVDraftKeeper::CanonicalPath(const std::string &path) {
  if (path.empty())
    return path;
  return v::native::ResolveLinks(AbsolutePath(path));
}

std::string QVDraftKeeper::GetProfile() const {
  return renderer_ == "ES2" ? std::string("GL2") : renderer_;
}

std::string QVDraftKeeper::NormalText(const std::string &text) {
  return QVDraftWriter::NormalText(text);
}

// --- left drafts ------------------------------------------------------------------------

void QVDraftKeeper::AddUnusable(const std::string &file, const std::string &reason) {
  unusable_.push_back({file, reason});
}

void QVDraftKeeper::FindLeftDrafts() {
  left_.clear();
  unusable_.clear();
  running_.clear();
  read_.clear();
  looked_ = true;
  folderRefused_ = false;
  if (folder_.empty())
    return;
  // The folder itself, not a link to somewhere else, and the user's alone.
  std::string what;
  const v::native::PrivateFolder found = v::native::CheckPrivateFolder(folder_, &what);
  if (found == v::native::PrivateFolder::MISSING)
    return;
  std::string error;
  if (!v::native::MakePrivateFolder(folder_, &error)) {
    poco_warning(logger_, Poco::format("Drafts: not reading '%s': %s. Drafts are read only from a "
                                       "folder of this user's that no one else may enter: move "
                                       "the drafts back into such a folder at '%s'",
                                       folder_, error, folder_));
    folderRefused_ = true;
    return;
  }
  for (const std::string &removed :
       v::native::RemoveStaleTemporaryFiles(folder_, QVDraft::kExtension)) {
    poco_notice(logger_,
                Poco::format("Drafts: removed '%s', a write that a stopped process left", removed));
  }
  for (const std::string &path : QVDraft::List(folder_))
    ReadCandidate(path);
}

void QVDraftKeeper::ReadCandidate(const std::string &path) {
  QVDraft draft;
  std::string error;
  std::string why;
  switch (QVDraft::Read(path, draft, error)) {
  case QVDraft::ReadResult::OK:
    break;
  case QVDraft::ReadResult::FOREIGN:
    why = error;
    break;
  case QVDraft::ReadResult::UNREADABLE:
    why = "cannot read it: " + error;
    break;
  case QVDraft::ReadResult::CORRUPT:
    why = "not a readable draft: " + error;
    break;
  case QVDraft::ReadResult::OLD_FORMAT:
    why = error + "; not put back";
    break;
  case QVDraft::ReadResult::DAMAGED:
    // Not dropped for it (below).
    break;
  }
  if (!why.empty()) {
    poco_warning(logger_, Poco::format("Drafts: ignoring '%s': %s", path, why));
    unusable_.push_back({path, why});
    read_.insert(path);
    return;
  }
  // A process that still runs keeps its draft (an instance with a runtime
  // folder of its own, say); read again once it runs no more.
  if (SameProcess(draft.owner, self_) || v::native::IsProcessRunning(draft.owner)) {
    poco_debug(logger_, Poco::format("Drafts: '%s' belongs to a running process", path));
    running_[path] = draft.owner;
    return;
  }
  running_.erase(path);
  read_.insert(path);
  poco_debug(logger_, Poco::format("Drafts: '%s' of '%s' was left by a process that ended", path,
                                   draft.documentPath));
  if (!draft.damage.empty()) {
    // What it held back is not known: it holds its file as a whole, and
    // its work, when that reads, opens held, until it is taken or put
    // aside; the user is offered it as well. (Its owner, when that does
    // not read, is taken for a process that ended.)
    poco_warning(logger_,
                 Poco::format("Drafts: '%s' of '%s' is damaged: %s; %s", path, draft.documentPath,
                              draft.damage,
                              std::string(draft.project ? "its work opens held"
                                          : draft.workUnread
                                              ? "its work cannot be read, and the project opens "
                                                "held"
                                              : "the project opens held")));
    unusable_.push_back({path, "part of it cannot be read (" + draft.damage + ")"});
  }
  left_.push_back(std::move(draft));
}

void QVDraftKeeper::FindDraftsLeftSince() {
  // Only after the start's look, and not in a folder it refused: what
  // stands there now is not read either.
  if (!looked_ || folderRefused_ || folder_.empty() ||
      v::native::CheckPrivateFolder(folder_) != v::native::PrivateFolder::OK)
    return;
  const auto known = [this](const std::string &path) {
    // Read already (put back or set aside since, some of them), or this
    // process's own.
    if (read_.count(path) != 0 ||
        std::any_of(kept_.begin(), kept_.end(),
                    [&path](const Kept &kept) { return kept.file == path; }) ||
        std::find(closed_.begin(), closed_.end(), path) != closed_.end())
      return true;
    // Another process's, while it runs.
    const auto running = running_.find(path);
    return running != running_.end() &&
           (SameProcess(running->second, self_) || v::native::IsProcessRunning(running->second));
  };
  for (const std::string &path : QVDraft::List(folder_))
    if (!known(path))
      ReadCandidate(path);
}

std::vector<QVDraft> QVDraftKeeper::FindDrafts(const std::string &path) {
  std::vector<QVDraft> found;
  if (path.empty())
    return found;
  const std::string wanted = CanonicalPath(path);
  // Another instance may have stopped since the start, leaving a draft or
  // a stall mark of this file.
  FindDraftsLeftSince();
  for (const QVDraft &draft : left_)
    if (!draft.documentPath.empty() && CanonicalPath(draft.documentPath) == wanted)
      found.push_back(draft);
  if (!closed_.empty()) {
    // What this process wrote for documents it closed, once on the disk.
    WaitForWrites();
    std::vector<std::string> still;
    for (const std::string &file : closed_) {
      QVDraft draft;
      std::string error;
      // A damaged one still holds its file.
      const QVDraft::ReadResult read = QVDraft::Read(file, draft, error);
      if (read != QVDraft::ReadResult::OK && read != QVDraft::ReadResult::DAMAGED)
        continue;
      still.push_back(file);
      if (CanonicalPath(draft.documentPath) == wanted)
        found.push_back(std::move(draft));
    }
    closed_.swap(still);
  }
  // A document open now from the same file (opened again over itself):
  // what its file holds that has not drawn.
  for (const Kept &kept : kept_) {
    if (kept.path != wanted)
      continue;
    QVDraft mark;
    mark.owner = self_;
    mark.written = NowMilliseconds();
    mark.documentPath = kept.opened;
    mark.fileStamp = kept.stamp;
    mark.renderer = renderer_;
    mark.fileDrawn = kept.fileDrawn;
    mark.fileHolds = kept.fileHolds;
    mark.recovered = kept.recovered;
    mark.held = kept.heldFor;
    mark.file = kept.file;
    found.push_back(std::move(mark));
  }
  // A damaged mark first: what it held back is not known, and the first
  // mark is the one the file opens with.
  const auto damagedMark = [](const QVDraft &draft) {
    return !draft.damage.empty() && !draft.project;
  };
  std::stable_sort(found.begin(), found.end(), [&](const QVDraft &a, const QVDraft &b) {
    if (damagedMark(a) != damagedMark(b))
      return damagedMark(a);
    return a.written > b.written;
  });
  return found;
}

std::vector<std::string> QVDraftKeeper::Replaceable(const std::vector<QVDraft> &drafts,
                                                    const std::string &taken) {
  std::vector<std::string> files;
  for (const QVDraft &draft : drafts)
    if (!draft.project && draft.damage.empty() && draft.file != taken)
      files.push_back(draft.file);
  return files;
}

std::string QVDraftKeeper::GetSetAsideFolder() const {
  return folder_.empty() ? std::string() : folder_ + "-set-aside";
}

bool QVDraftKeeper::SetAside(const std::string &file, std::string &moved, std::string &error) {
  moved.clear();
  const std::string aside = GetSetAsideFolder();
  const std::string name = Poco::Path(file).getFileName();
  // Only a file of the drafts folder itself: the name comes from a list
  // the program made, but a path elsewhere must never be moved.
  if (aside.empty() || name.empty() ||
      WithoutSlash(Poco::Path(file).parent().toString()) != folder_) {
    error = "it is not in the drafts folder '" + folder_ + "'";
    return false;
  }
  if (!v::native::MakePrivateFolder(aside, &error)) {
    error = "cannot use the folder '" + aside + "': " + error;
    return false;
  }
  // A name already taken (a draft of that name put aside before) gets a
  // number; link() refuses to replace, so nothing there is overwritten.
  const std::string stem =
      name.substr(0, name.size() - std::min(name.size(), std::strlen(QVDraft::kExtension)));
  for (int n = 0; n < 1000 && moved.empty(); ++n) {
    const std::string target =
        aside + "/" + (n == 0 ? name : stem + "-" + std::to_string(n) + QVDraft::kExtension);
    if (::link(file.c_str(), target.c_str()) == 0) {
      moved = target;
    } else if (errno != EEXIST) {
      error = "cannot move it to '" + aside + "': " + std::strerror(errno);
      return false;
    }
  }
  if (moved.empty()) {
    error = "the folder '" + aside + "' has no free name for it";
    return false;
  }
  if (::unlink(file.c_str()) != 0) {
    error = std::string("cannot remove it from the drafts folder: ") + std::strerror(errno);
    ::unlink(moved.c_str());
    moved.clear();
    return false;
  }
  std::string syncError;
  if (!v::native::SyncFolder(aside, &syncError) || !v::native::SyncFolder(folder_, &syncError)) {
    poco_warning(logger_, Poco::format("Drafts: '%s' was moved to '%s', but the folders were not "
                                       "flushed: %s",
                                       file, moved, syncError));
  }
  left_.erase(std::remove_if(left_.begin(), left_.end(),
                             [&](const QVDraft &left) { return left.file == file; }),
              left_.end());
  unusable_.erase(std::remove_if(unusable_.begin(), unusable_.end(),
                                 [&](const Unusable &draft) { return draft.file == file; }),
                  unusable_.end());
  return true;
}

QVDraftKeeper::Reason QVDraftKeeper::ReasonOf(const QVDraft &draft) const {
  // Held since, unasked: what held it still holds it.
  switch (draft.held) {
  case QVDraft::Held::STALLED:
    return Reason::STALLED;
  case QVDraft::Held::SLOW:
    return Reason::SLOW;
  case QVDraft::Held::STOPPED_AGAIN:
    return Reason::STOPPED_AGAIN;
  case QVDraft::Held::UNREADABLE:
    return Reason::UNREADABLE;
  case QVDraft::Held::UNKNOWN:
    return Reason::UNKNOWN;
  case QVDraft::Held::NONE:
    break;
  }
  // Damaged: nothing it says of how the process ended can be trusted.
  if (!draft.damage.empty())
    return Reason::UNREADABLE;
  if (SameProcess(draft.owner, self_))
    return Reason::CLOSED;
  if (draft.ended)
    return draft.stalled ? Reason::SLOW : Reason::QUIT;
  if (draft.stalled)
    return Reason::STALLED;
  return draft.recovered ? Reason::STOPPED_AGAIN : Reason::STOPPED;
}

bool QVDraftKeeper::HoldsWhole(Reason reason) {
  return HeldFor(reason) != QVDraft::Held::NONE;
}

QVDraft::Held QVDraftKeeper::HeldFor(Reason reason) {
  switch (reason) {
  case Reason::STALLED:
    return QVDraft::Held::STALLED;
  case Reason::SLOW:
    return QVDraft::Held::SLOW;
  case Reason::STOPPED_AGAIN:
    return QVDraft::Held::STOPPED_AGAIN;
  case Reason::UNREADABLE:
    return QVDraft::Held::UNREADABLE;
  case Reason::UNKNOWN:
    return QVDraft::Held::UNKNOWN;
  case Reason::STOPPED:
  case Reason::QUIT:
  case Reason::CLOSED:
    break;
  }
  return QVDraft::Held::NONE;
}

// --- the open documents ---------------------------------------------------------------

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

std::string QVDraftKeeper::Look(const QVDocument &document, Kept &kept) const {
  auto layout = std::make_shared<QVLoader::DocumentLayout>(
      QVLoader::WriteDocumentLayout(&document, GetProfile()));
  kept.slotStages.clear();
  for (const QVPass *pass : document.GetPasses())
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type)
      if (pass->GetShaderStage(static_cast<std::size_t>(type)) != nullptr)
        kept.slotStages.emplace_back(pass->GetSerial(), type);
  if (kept.slotStages.size() != layout->slots.size())
    kept.slotStages.clear();
  Poco::MD5Engine md5;
  for (const std::string &piece : layout->pieces)
    UpdateWithoutViewState(md5, piece);
  for (const QVLoader::SourceSlot &slot : layout->slots) {
    md5.update(slot.shaderId);
    for (const std::string &profile : slot.profiles)
      md5.update(profile + "\n");
  }
  kept.layout = std::move(layout);
  return Poco::DigestEngine::digestToHex(md5.digest());
}

void QVDraftKeeper::TakeTexts(const QVDocument &document, const QVEditorDocumentView &editor,
                              Kept &kept, bool all) const {
  if (!kept.layout)
    return;
  all = all || kept.textsVersion != sourcesVersion_;
  if (all) {
    kept.texts.clear();
    kept.textTimes.clear();
  }
  v::Resources &resources = v::Resources::GetInstance();
  const std::string profile = GetProfile();
  std::map<std::uint64_t, std::size_t> index;
  for (std::size_t i = 0; i < document.GetPasses().size(); ++i)
    index[document.GetPasses()[i]->GetSerial()] = i;
  for (std::size_t i = 0; i < kept.layout->slots.size() && i < kept.slotStages.size(); ++i) {
    const QVLoader::SourceSlot &slot = kept.layout->slots[i];
    const auto at = index.find(kept.slotStages[i].first);
    const QVEditorShaderStageView *view =
        at != index.end() ? editor.GetStageView(at->second, kept.slotStages[i].second) : nullptr;
    const v::ShaderResource *shader = nullptr;
    bool looked = false;
    const auto resource = [&]() {
      if (!looked)
        shader = resources.GetShaderResource(slot.shaderId);
      looked = true;
      return shader;
    };
    for (const std::string &name : slot.profiles) {
      const std::pair<std::string, std::string> key{slot.shaderId, name};
      const bool isStored = name != slot.extra;
      if (name == profile && view != nullptr) {
        // What the editor shows, while it is not its stage's text.
        const std::int64_t time = view->GetModifiedTime();
        const auto taken = kept.textTimes.find(key);
        if (taken != kept.textTimes.end() && taken->second == time)
          continue;
        std::string shown = view->GetText();
        std::optional<std::string> text;
        if (view->HoldsUnstoredText(shown))
          text = std::move(shown);
        else if (isStored && resource() != nullptr)
          text = shader->FindSource(name);
        kept.textTimes[key] = time;
        if (text)
          kept.texts[key] = std::make_shared<const std::string>(std::move(*text));
        else
          kept.texts.erase(key);
        continue;
      }
      if (kept.texts.count(key) != 0 || !isStored || resource() == nullptr)
        continue;
      if (std::optional<std::string> text = shader->FindSource(name))
        kept.texts[key] = std::make_shared<const std::string>(std::move(*text));
    }
  }
  kept.textsVersion = sourcesVersion_;
}

std::int64_t QVDraftKeeper::EditTime(const QVDocument &document,
                                     const QVEditorDocumentView &editor) const {
  std::int64_t newest = 0;
  ForEachStageView(document, editor, [&](const QVEditorShaderStageView &view) {
    newest = std::max(newest, view.GetModifiedTime());
  });
  return newest;
}

std::uint64_t QVDraftKeeper::EditCount(const QVDocument &document,
                                       const QVEditorDocumentView &editor) const {
  std::uint64_t edits = 0;
  ForEachStageView(document, editor,
                   [&](const QVEditorShaderStageView &view) { edits += view.GetEditCount(); });
  return edits;
}

void QVDraftKeeper::Open(const QVDocument &document, const QVEditorDocumentView &editor,
                         bool opening) {
  if (Find(document) != nullptr)
    return;
  Kept kept;
  kept.serial = document.GetSerial();
  kept.file = folder_ + "/" + name_ + "-" + std::to_string(kept.serial) + QVDraft::kExtension;
  kept.opened = AbsolutePath(document.path);
  kept.path = CanonicalPath(kept.opened);
  kept.stamp = QVDraft::StampOf(kept.opened);
  // The texts as they are now are the good ones: a file's, a sample's, a
  // new document's.
  v::Resources &resources = v::Resources::GetInstance();
  const std::string profile = GetProfile();
  for (const QVPass *pass : document.GetPasses()) {
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      v::ShaderResource *shader =
          stage != nullptr ? resources.GetShaderResource(stage->GetShaderId()) : nullptr;
      if (shader == nullptr)
        continue;
      for (const std::string &stored : resources.GetShaderProfiles(stage->GetShaderId())) {
        if (const std::optional<std::string> text = shader->FindSource(stored))
          kept.good[{pass->GetSerial(), type, stored}] = NormalText(*text);
      }
      if (kept.good.count({pass->GetSerial(), type, profile}) == 0)
        kept.good[{pass->GetSerial(), type, profile}] = DrawnText(*shader);
    }
    kept.fileOrder.push_back(pass->GetSerial());
  }
  kept.settings = Look(document, kept);
  TakeTexts(document, editor, kept, true);
  kept.fileSettings = kept.settings;
  kept.fileTexts = TextDigests(kept);
  // A document without a file has none to mark; one just opened has not
  // drawn yet.
  kept.fileDrawn = !opening;
  kept.writtenEditTime = EditTime(document, editor);
  kept.writtenSettings = kept.settings;
  kept.writtenVersion = kept.version;
  kept_.push_back(std::move(kept));
  if (opening)
    WriteIfChanged(document, editor, kept_.back(), true, true);
}

void QVDraftKeeper::OpenedFrom(const QVDocument &document, const QVEditorDocumentView &editor,
                               const std::string &path) {
  Kept *kept = Find(document);
  if (kept == nullptr || path.empty())
    return;
  kept->untitledFrom = AbsolutePath(path);
  kept->opened = kept->untitledFrom;
  kept->path = CanonicalPath(kept->opened);
  kept->stamp = QVDraft::StampOf(kept->opened);
  // Just opened from a file: it has not drawn yet, and says so before it
  // draws.
  kept->fileDrawn = false;
  ++kept->version;
  WriteIfChanged(document, editor, *kept, true, true);
}

void QVDraftKeeper::Close(const QVDocument &document, const QVEditorDocumentView *editor) {
  const auto it = std::find_if(kept_.begin(), kept_.end(), [&document](const Kept &kept) {
    return kept.serial == document.GetSerial();
  });
  if (it == kept_.end())
    return;
  // The last word on the document: its file goes when nothing is left to
  // keep, and is found again by FindDrafts otherwise.
  if (editor != nullptr) {
    it->reason = Reason::CLOSED;
    WriteIfChanged(document, *editor, *it, false, true, false, true);
    closed_.push_back(it->file);
  }
  kept_.erase(it);
}

std::vector<QVDraftKeeper::Suspect> QVDraftKeeper::Suspects(const QVDocument &document,
                                                            const Kept &kept) const {
  std::vector<Suspect> suspects;
  if (!kept.layout)
    return suspects;
  const std::vector<QVPass *> &passes = document.GetPasses();
  const auto check = [&](std::size_t slot, std::size_t pass, const StageKey &key) {
    const auto text = kept.texts.find({kept.layout->slots[slot].shaderId, std::get<2>(key)});
    if (text == kept.texts.end())
      return;
    const auto settled = kept.settled.find(key);
    if (settled != kept.settled.end() && settled->second == text->second)
      return;
    const auto held = kept.held.find(key);
    const auto good = kept.good.find(key);
    const bool isHeld = held != kept.held.end() && SameNormal(*text->second, held->second);
    if (!isHeld && (good == kept.good.end() || SameNormal(*text->second, good->second))) {
      kept.settled[key] = text->second;
      return;
    }
    Suspect suspect;
    suspect.pass = pass;
    suspect.type = std::get<1>(key);
    suspect.renderer = std::get<2>(key);
    suspect.text = text->second;
    if (good != kept.good.end())
      suspect.good = good->second;
    suspects.push_back(std::move(suspect));
  };
  std::size_t pass = 0;
  for (std::size_t i = 0; i < kept.layout->slots.size() && i < kept.slotStages.size(); ++i) {
    const std::uint64_t serial = kept.slotStages[i].first;
    const std::int32_t type = kept.slotStages[i].second;
    // The slots are in the passes' order.
    while (pass < passes.size() && passes[pass]->GetSerial() != serial)
      ++pass;
    if (pass == passes.size())
      break;
    // The profiles the keeper knows anything of for the stage: a text of
    // which nothing is known is not held back.
    const StageKey first{serial, type, std::string()};
    const auto within = [serial = serial, type = type](const StageKey &key) {
      return std::get<0>(key) == serial && std::get<1>(key) == type;
    };
    for (auto it = kept.good.lower_bound(first); it != kept.good.end() && within(it->first); ++it)
      check(i, pass, it->first);
    for (auto it = kept.held.lower_bound(first); it != kept.held.end() && within(it->first); ++it)
      if (kept.good.count(it->first) == 0)
        check(i, pass, it->first);
  }
  return suspects;
}

void QVDraftKeeper::Saved(const QVDocument &document, const QVEditorDocumentView &editor) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  // Saved to another file: the one saved before keeps its own marks, in a
  // mark of its own, while anything of it has not drawn, and while the run
  // of slow frames it is in lasts (the writer takes that back with it).
  const std::string now = DraftPath(document, *kept);
  const std::uint64_t run = writer_.RunOn(kept->serial) ? kept->serial : 0;
  if (!kept->opened.empty() && CanonicalPath(kept->opened) != CanonicalPath(now) &&
      (HasMarks(kept->fileDrawn, kept->fileHolds) || run != 0))
    KeepMarks(kept->opened, kept->fileDrawn, kept->fileHolds, kept->stamp, std::string(), run);
  kept->opened = now;
  kept->path = CanonicalPath(now);
  kept->stamp = QVDraft::StampOf(now);
  // The file holds what the stages hold now: what of that has not drawn is
  // held when the file is opened again.
  // The editors' texts are their stages' now.
  ++sourcesVersion_;
  kept->fileSettings = Look(document, *kept);
  kept->settings = kept->fileSettings;
  TakeTexts(document, editor, *kept, true);
  kept->fileTexts = TextDigests(*kept);
  kept->fileDrawn = !kept->drawnSettings.empty() && kept->drawnSettings == kept->fileSettings;
  kept->fileOrder.clear();
  for (const QVPass *pass : document.GetPasses())
    kept->fileOrder.push_back(pass->GetSerial());
  kept->fileHolds.clear();
  for (Suspect &suspect : Suspects(document, *kept)) {
    QVDraftHold hold;
    hold.pass = static_cast<std::int32_t>(suspect.pass);
    hold.type = suspect.type;
    hold.renderer = suspect.renderer;
    hold.digest = QVDraft::Digest(NormalText(*suspect.text));
    hold.good = std::move(suspect.good);
    kept->fileHolds.push_back(std::move(hold));
  }
  kept->dropped = false;
  // A document put back and saved unedited is still what ran when the
  // process stopped: a save keeps what a second unclean end says of it.
  ++kept->version;
  WriteIfChanged(document, editor, *kept, false, true);
}

void QVDraftKeeper::Dropped(const QVDocument &document, const QVEditorDocumentView &editor) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  // Until the document changes again.
  kept->dropped = true;
  kept->droppedEditTime = EditTime(document, editor);
  kept->settings = Look(document, *kept);
  kept->droppedSettings = kept->settings;
  ++kept->version;
  kept->droppedVersion = kept->version;
  WriteIfChanged(document, editor, *kept, false, true);
}

// --- looking for change -----------------------------------------------------------------

void QVDraftKeeper::NoteNewStages(const QVDocument &document, Kept &kept) const {
  // Passes added since the document opened: their stages' texts as they
  // draw now (before any edit of them is evaluated) are good.
  const v::Resources &resources = v::Resources::GetInstance();
  const std::string profile = GetProfile();
  for (const QVPass *pass : document.GetPasses()) {
    for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const StageKey key{pass->GetSerial(), type, profile};
      if (kept.good.count(key) != 0 || kept.held.count(key) != 0)
        continue;
      const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      if (const v::ShaderResource *shader =
              stage != nullptr ? resources.GetShaderResource(stage->GetShaderId()) : nullptr)
        kept.good[key] = DrawnText(*shader);
    }
  }
}

void QVDraftKeeper::BeforeEvaluation(const QVDocument &document,
                                     const QVEditorDocumentView &editor) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  // An edit the user runs: what comes of it is theirs. (A save, and an
  // editor that loads another back-end's text, evaluate too, and edit
  // nothing.)
  if ((kept->recovered || kept->heldFor != QVDraft::Held::NONE) &&
      EditCount(document, editor) != kept->recoveredEdits) {
    kept->recovered = false;
    kept->heldFor = QVDraft::Held::NONE;
    ++kept->version;
  }
  WriteIfChanged(document, editor, *kept, true, false);
}

void QVDraftKeeper::Check(const QVDocument &document, const QVEditorDocumentView &editor,
                          bool input, double nowMilliseconds) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  const bool due = nowMilliseconds - kept->lastLook >= kCheckInterval;
  if (!input && !due)
    return;
  const std::string settings = Look(document, *kept);
  // Passes added since: what their stages draw now is good, before any
  // edit of them is evaluated.
  NoteNewStages(document, *kept);
  if (settings != kept->settings) {
    // Changed settings draw whole frames before they count as drawn.
    kept->settings = settings;
    kept->checkDue = true;
    kept->frames = 0;
    kept->watched = false;
    if (input) {
      kept->recovered = false;
      kept->heldFor = QVDraft::Held::NONE;
      // A change the user just made may hold the window once drawn (a
      // million instances, say): it is on the disk before that.
      WriteIfChanged(document, editor, *kept, true, false);
      return;
    }
  }
  if (!due)
    return;
  kept->lastLook = nowMilliseconds;
  WriteIfChanged(document, editor, *kept, false, writer_.Failed());
}

bool QVDraftKeeper::MayDraw(const QVDocument &document) const {
  const Kept *kept = Find(document);
  return kept == nullptr || kept->gate == 0 || kept->gate <= writer_.Done(kept->file);
}

void QVDraftKeeper::FrameStarted(const QVDocument &document) {
  // Only a document that has drawn as it is is watched: what has not drawn
  // yet is held back by its draft's holds already, and a stall of it says
  // nothing more.
  const Kept *kept = Find(document);
  if (kept != nullptr && kept->watched)
    writer_.FrameStarted(document.GetSerial());
  else
    writer_.StartAfresh();
}

void QVDraftKeeper::FrameEnded() { writer_.FrameEnded(); }

void QVDraftKeeper::Stored(const QVDocument &document) {
  ++sourcesVersion_;
  if (Kept *kept = Find(document)) {
    kept->checkDue = true;
    kept->frames = 0;
    ++kept->version;
    // An evaluation that changed nothing drawn (a save, Ctrl+R of the same
    // texts, a back-end switch to texts that drew) keeps the watch on.
    if (kept->watched && !DrawsAsDrawn(document, *kept))
      kept->watched = false;
    else if (kept->watched)
      TellDrawing(document, *kept);
  }
}

bool QVDraftKeeper::DrawsAsDrawn(const QVDocument &document, Kept &kept) const {
  if (kept.drawnSettings.empty() || Look(document, kept) != kept.drawnSettings)
    return false;
  const std::string profile = GetProfile();
  return ForEachDrawingStage(document, [&](const QVPass &pass, std::int32_t type,
                                           const v::ShaderResource &shader) {
    const auto good = kept.good.find({pass.GetSerial(), type, profile});
    return good != kept.good.end() && good->second == DrawnText(shader);
  });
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

void QVDraftKeeper::CheckDrawn(const QVDocument &document, const QVEditorDocumentView &editor) {
  (void)editor;
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  kept->checkDue = false;
  // Once for each state of the document that draws, never once a frame.
  if (!kept->watched)
    poco_debug(logger_, Poco::format("Drafts: '%s' drew as it is", document.GetDisplayName()));
  kept->watched = true;
  kept->settled.clear();
  const std::string profile = GetProfile();
  ForEachDrawingStage(document, [&](const QVPass &pass, std::int32_t type,
                                    const v::ShaderResource &shader) {
    const StageKey key{pass.GetSerial(), type, profile};
    std::string drawn = DrawnText(shader);
    // A held text that drew is held no more.
    const auto held = kept->held.find(key);
    if (held != kept->held.end() && held->second == drawn)
      kept->held.erase(held);
    kept->good[key] = std::move(drawn);
    return true;
  });
  kept->settings = Look(document, *kept);
  kept->drawnSettings = kept->settings;
  if (kept->drawnSettings == kept->fileSettings)
    kept->fileDrawn = true;
  TellDrawing(document, *kept);
  // The file's texts that have drawn now, while its passes are in its order.
  std::vector<std::uint64_t> order;
  for (const QVPass *pass : document.GetPasses())
    order.push_back(pass->GetSerial());
  if (order == kept->fileOrder) {
    kept->fileHolds.erase(std::remove_if(kept->fileHolds.begin(), kept->fileHolds.end(),
                                         [&](const QVDraftHold &hold) {
                                           if (static_cast<std::size_t>(hold.pass) >= order.size())
                                             return false;
                                           const auto good = kept->good.find(
                                               {order[static_cast<std::size_t>(hold.pass)],
                                                hold.type, hold.renderer});
                                           return good != kept->good.end() &&
                                                  QVDraft::Digest(good->second) == hold.digest;
                                         }),
                          kept->fileHolds.end());
  }
  // Written with the next look: nothing drawn is at stake.
  ++kept->version;
}

void QVDraftKeeper::RendererChanged() {
  ++sourcesVersion_;
  // The next look is due at once: the switch changed the settings, and
  // the frames it draws from now on count towards their having drawn (a
  // save and a quit right after it must not find them undrawn).
  for (Kept &kept : kept_) {
    ++kept.version;
    kept.lastLook = -1.0e18;
  }
}

// --- held texts -------------------------------------------------------------------------

const std::string *QVDraftKeeper::GetHeld(const QVDocument &document, const QVPass &pass,
                                          std::int32_t type) const {
  const Kept *kept = Find(document);
  if (kept == nullptr || kept->held.empty())
    return nullptr;
  const auto held = kept->held.find({pass.GetSerial(), type, GetProfile()});
  return held != kept->held.end() ? &held->second : nullptr;
}

bool QVDraftKeeper::IsHeld(const QVDocument &document, const QVPass &pass, std::int32_t type,
                           const std::string &text) const {
  const std::string *held = GetHeld(document, pass, type);
  return held != nullptr && SameNormal(text, *held);
}

void QVDraftKeeper::Release(const QVDocument &document, const QVPass &pass, std::int32_t type) {
  Kept *kept = Find(document);
  if (kept != nullptr && (kept->recovered || kept->heldFor != QVDraft::Held::NONE)) {
    kept->recovered = false;
    kept->heldFor = QVDraft::Held::NONE;
    ++kept->version;
  }
  if (kept != nullptr && kept->held.erase({pass.GetSerial(), type, GetProfile()}) != 0) {
    kept->settled.clear();
    ++kept->version;
  }
}

void QVDraftKeeper::ReleaseAll(const QVDocument &document) {
  Kept *kept = Find(document);
  if (kept == nullptr)
    return;
  writer_.StartAfresh();
  if (kept->recovered || kept->heldFor != QVDraft::Held::NONE) {
    kept->recovered = false;
    kept->heldFor = QVDraft::Held::NONE;
    ++kept->version;
  }
  const std::string profile = GetProfile();
  for (auto it = kept->held.begin(); it != kept->held.end();) {
    if (std::get<2>(it->first) == profile) {
      it = kept->held.erase(it);
      kept->settled.clear();
      ++kept->version;
    } else {
      ++it;
    }
  }
}

std::vector<QVDraftKeeper::Hold> QVDraftKeeper::GetHolds(const QVDocument &document) const {
  std::vector<Hold> holds;
  const Kept *kept = Find(document);
  if (kept == nullptr)
    return holds;
  const std::string profile = GetProfile();
  const std::vector<QVPass *> &passes = document.GetPasses();
  for (const auto &[key, text] : kept->held) {
    if (std::get<2>(key) != profile)
      continue;
    const auto at = std::find_if(passes.begin(), passes.end(), [&key = key](const QVPass *pass) {
      return pass->GetSerial() == std::get<0>(key);
    });
    if (at == passes.end())
      continue;
    Hold hold;
    hold.pass = static_cast<std::size_t>(at - passes.begin());
    hold.type = std::get<1>(key);
    hold.renderer = profile;
    hold.text = text;
    const auto good = kept->good.find(key);
    if (good != kept->good.end())
      hold.good = good->second;
    holds.push_back(std::move(hold));
  }
  return holds;
}

QVDraftKeeper::Reason QVDraftKeeper::GetReason(const QVDocument &document) const {
  const Kept *kept = Find(document);
  return kept != nullptr ? kept->reason : Reason::STOPPED;
}

// --- drafts as written ------------------------------------------------------------------

std::map<QVDraftKeeper::StageKey, std::string> QVDraftKeeper::TextDigests(const Kept &kept) const {
  std::map<StageKey, std::string> digests;
  if (!kept.layout)
    return digests;
  for (std::size_t i = 0; i < kept.layout->slots.size() && i < kept.slotStages.size(); ++i) {
    const QVLoader::SourceSlot &slot = kept.layout->slots[i];
    for (const std::string &name : slot.profiles) {
      const auto text = kept.texts.find({slot.shaderId, name});
      if (text != kept.texts.end() && text->second != nullptr)
        digests[{kept.slotStages[i].first, kept.slotStages[i].second, name}] =
            QVDraft::Digest(NormalText(*text->second));
    }
  }
  return digests;
}

bool QVDraftKeeper::IsDropped(const QVDocument &document, const QVEditorDocumentView &editor,
                              const Kept &kept) const {
  return kept.dropped && kept.droppedVersion == kept.version &&
         kept.droppedSettings == kept.settings &&
         kept.droppedEditTime == EditTime(document, editor);
}

void QVDraftKeeper::TellDrawing(const QVDocument &document, const Kept &kept) {
  // Named by the file's order where the pass is the file's, else by the
  // document's where the file names no pass there: only the digest has to
  // meet a text again.
  std::vector<QVDraftHold> texts;
  const std::string profile = GetProfile();
  const std::vector<QVPass *> &passes = document.GetPasses();
  ForEachDrawingStage(document, [&](const QVPass &pass, std::int32_t type,
                                    const v::ShaderResource &shader) {
    const auto at = std::find(kept.fileOrder.begin(), kept.fileOrder.end(), pass.GetSerial());
    std::size_t index = static_cast<std::size_t>(at - kept.fileOrder.begin());
    if (at == kept.fileOrder.end())
      index =
          static_cast<std::size_t>(std::find(passes.begin(), passes.end(), &pass) - passes.begin());
    const bool named = std::any_of(texts.begin(), texts.end(), [&](const QVDraftHold &text) {
      return static_cast<std::size_t>(text.pass) == index && text.type == type;
    });
    if (named || index >= static_cast<std::size_t>(QVDraft::kMaxPasses))
      return true;
    QVDraftHold text;
    text.pass = static_cast<std::int32_t>(index);
    text.type = type;
    text.renderer = profile;
    text.digest = QVDraft::Digest(DrawnText(shader));
    texts.push_back(std::move(text));
    return true;
  });
  writer_.Drawing(kept.serial, std::move(texts));
}

bool QVDraftKeeper::InFile(const Kept &kept, const QVDraftHold &text) {
  return std::any_of(kept.fileTexts.begin(), kept.fileTexts.end(), [&](const auto &file) {
    return std::get<1>(file.first) == text.type && std::get<2>(file.first) == text.renderer &&
           file.second == text.digest;
  });
}

bool QVDraftKeeper::RanOnDropped(const Kept &kept) const {
  // Work put back from a draft: the file's texts are not known, and
  // nothing tells the file's part in the run.
  if (kept.fileTexts.empty())
    return true;
  // Each run drew a text that went with the dropped work; a run of the
  // file's texts alone (an edit of another stage that never drew, or of a
  // setting only) ran slow with what the file holds.
  const std::vector<std::vector<QVDraftHold>> runs = writer_.RunTexts(kept.serial);
  return !runs.empty() && std::all_of(runs.begin(), runs.end(), [&](const auto &run) {
    return std::any_of(run.begin(), run.end(),
                       [&](const QVDraftHold &text) { return !InFile(kept, text); });
  });
}

void QVDraftKeeper::AddSlowHolds(const Kept &kept, std::vector<QVDraftHold> &holds) const {
  // Work put back from a draft: the file's texts are not known, and
  // holding the work's would hold the file's own that it shares.
  if (kept.fileTexts.empty())
    return;
  // The latest run first: a stage is named once.
  const std::vector<std::vector<QVDraftHold>> runs = writer_.RunTexts(kept.serial);
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    for (const QVDraftHold &text : *run) {
      const bool named = std::any_of(holds.begin(), holds.end(), [&](const QVDraftHold &hold) {
        return hold.pass == text.pass && hold.type == text.type && hold.renderer == text.renderer;
      });
      if (named || InFile(kept, text))
        continue;
      holds.push_back(text);
      holds.back().slow = true;
    }
  }
}

QVDraftKeeper::Job QVDraftKeeper::Snapshot(const QVDocument &document,
                                           const QVEditorDocumentView &editor, const Kept &kept,
                                           bool ended) const {
  Job job;
  QVDraft &draft = job.draft;
  draft.owner = self_;
  draft.written = NowMilliseconds();
  draft.documentPath = DraftPath(document, kept);
  draft.fileStamp = kept.stamp;
  draft.renderer = renderer_;
  draft.ended = ended;
  job.dropped = IsDropped(document, editor, kept);
  job.layout = kept.layout;
  if (kept.layout) {
    for (const QVLoader::SourceSlot &slot : kept.layout->slots) {
      for (const std::string &name : slot.profiles) {
        const auto text = kept.texts.find({slot.shaderId, name});
        job.texts.push_back(text != kept.texts.end() ? text->second : nullptr);
      }
    }
  }
  for (Suspect &suspect : Suspects(document, kept)) {
    QVDraftHold hold;
    hold.pass = static_cast<std::int32_t>(suspect.pass);
    hold.type = suspect.type;
    hold.renderer = suspect.renderer;
    hold.good = std::move(suspect.good);
    draft.holds.push_back(std::move(hold));
    job.holdTexts.push_back(std::move(suspect.text));
  }
  draft.drawn = !kept.drawnSettings.empty() && kept.drawnSettings == kept.settings;
  draft.fileDrawn = kept.fileDrawn;
  draft.fileHolds = kept.fileHolds;
  draft.recovered = kept.recovered && !ended;
  draft.held = kept.heldFor;
  // Frames ran slow as the program quit. The texts of the runs that work
  // the user dropped drew are held, by digest, should a file hold them
  // again. When each run drew such a text, the file as saved did not run
  // slow; otherwise it did, and is held as a whole (its mark names the
  // run's texts, QVDraftWriter).
  const bool slow = ended && slowAtExit_ != 0 && kept.serial == slowAtExit_;
  if (slow && job.dropped)
    AddSlowHolds(kept, draft.fileHolds);
  draft.stalled = slow && !(job.dropped && RanOnDropped(kept));
  job.file = kept.file;
  job.serial = kept.serial;
  job.savedDigest = document.GetSavedStateDigest();
  job.keepMarks =
      !draft.documentPath.empty() && (!draft.fileDrawn || !draft.fileHolds.empty() ||
                                      draft.recovered || draft.held != QVDraft::Held::NONE);
  job.replaces = kept.replaces;
  return job;
}

void QVDraftKeeper::WriteIfChanged(const QVDocument &document, const QVEditorDocumentView &editor,
                                   Kept &kept, bool gate, bool force, bool ended, bool closing) {
  if (folder_.empty())
    return;
  const std::int64_t editTime = EditTime(document, editor);
  const bool changed = force || editTime != kept.writtenEditTime ||
                       kept.settings != kept.writtenSettings || kept.version != kept.writtenVersion;
  if (!changed) {
    // The write of the state now may still be under way.
    if (gate)
      kept.gate = std::max(kept.gate, kept.lastIssued);
    return;
  }
  if (force || !kept.layout) {
    kept.settings = Look(document, kept);
    NoteNewStages(document, kept);
  }
  TakeTexts(document, editor, kept, force);
  Job job = Snapshot(document, editor, kept, ended);
  job.generation = nextGeneration_++;
  job.closing = closing;
  if (job.draft.documentPath != kept.opened) {
    kept.opened = job.draft.documentPath;
    kept.path = CanonicalPath(kept.opened);
  }
  kept.writtenEditTime = editTime;
  kept.writtenSettings = kept.settings;
  kept.writtenVersion = kept.version;
  kept.lastIssued = job.generation;
  if (gate)
    kept.gate = job.generation;
  Queue(std::move(job));
}

bool QVDraftKeeper::Collect(const QVDocument &document, const QVEditorDocumentView &editor,
                            QVDraft &draft) const {
  const Kept *kept = Find(document);
  if (kept == nullptr)
    return false;
  Kept now = *kept;
  now.settings = Look(document, now);
  TakeTexts(document, editor, now, true);
  Job job = Snapshot(document, editor, now, false);
  QVDraftWriter::Complete(job);
  draft = std::move(job.draft);
  return true;
}

std::string QVDraftKeeper::DraftPath(const QVDocument &document, const Kept &kept) const {
  return document.path.empty() ? kept.untitledFrom : AbsolutePath(document.path);
}

void QVDraftKeeper::KeepMarks(const std::string &path, bool fileDrawn,
                              const std::vector<QVDraftHold> &fileHolds,
                              const std::optional<QVDraft::FileStamp> &stamp, std::string file,
                              std::uint64_t runOf) {
  if (folder_.empty())
    return;
  Job job;
  job.generation = nextGeneration_++;
  if (file.empty())
    file = folder_ + "/" + name_ + "-mark-" + std::to_string(job.generation) + QVDraft::kExtension;
  job.file = file;
  job.asIs = true;
  job.draft.owner = self_;
  job.draft.written = NowMilliseconds();
  job.draft.documentPath = path;
  job.draft.fileStamp = stamp;
  job.draft.renderer = renderer_;
  job.draft.drawn = true;
  job.draft.fileDrawn = fileDrawn;
  job.draft.fileHolds = fileHolds;
  job.runOf = runOf;
  poco_debug(logger_, Poco::format("Drafts: '%s' keeps the marks of '%s'", file, path));
  Queue(std::move(job));
  // Found again by FindDrafts, and said to have ended at a clean exit.
  if (std::find(closed_.begin(), closed_.end(), file) == closed_.end())
    closed_.push_back(std::move(file));
}

std::string QVDraftKeeper::GetDraftFile(const QVDocument &document) const {
  const Kept *kept = Find(document);
  return kept != nullptr ? kept->file : std::string();
}

// --- ending -----------------------------------------------------------------------------

void QVDraftKeeper::Exit(
    const std::vector<std::pair<const QVDocument *, const QVEditorDocumentView *>> &open) {
  // No frame runs any more. A document whose frames ran over the stall
  // limit as the program quit keeps the mark in its last draft: the next
  // start holds it, as it would after a kill.
  slowAtExit_ = writer_.EndWatch();
  for (const auto &[document, editor] : open) {
    Kept *kept = document != nullptr ? Find(*document) : nullptr;
    if (kept == nullptr || editor == nullptr)
      continue;
    if (kept->serial == slowAtExit_ && IsDropped(*document, *editor, *kept) &&
        RanOnDropped(*kept)) {
      poco_warning(logger_,
                   Poco::format("Drafts: frames of '%s' ran over %s ms as the program "
                                "quit, in changes the user dropped; the file as saved "
                                "opens, and the texts that ran slow are held",
                                kept->file, std::to_string(QVDraftWriter::kStallMilliseconds)));
    } else if (kept->serial == slowAtExit_) {
      // The document as it is ran slow, or its file did (changes dropped
      // that no run drew).
      poco_warning(logger_,
                   Poco::format("Drafts: frames of '%s' ran over %s ms as the program "
                                "quit; the next start holds it",
                                kept->file, std::to_string(QVDraftWriter::kStallMilliseconds)));
    }
    WriteIfChanged(*document, *editor, *kept, false, true, true);
  }
  // The drafts of documents closed before say that the program ended too.
  WaitForWrites();
  for (const std::string &file : closed_) {
    QVDraft draft;
    std::string error;
    if (QVDraft::Read(file, draft, error) != QVDraft::ReadResult::OK ||
        !SameProcess(draft.owner, self_))
      continue;
    Job job;
    job.generation = nextGeneration_++;
    job.file = file;
    draft.ended = true;
    job.draft = std::move(draft);
    job.asIs = true;
    Queue(std::move(job));
  }
  WaitForWrites();
  for (const Kept &kept : kept_) {
    if (Poco::File(kept.file).exists()) {
      poco_notice(logger_, Poco::format("Drafts: '%s' is kept for the next start", kept.file));
    }
  }
  writer_.Stop();
}

bool QVDraftKeeper::TakeWriteFailure(std::string &error) {
  return writer_.TakeWriteFailure(error);
}

void QVDraftKeeper::WaitForWrites() { writer_.WaitForWrites(); }

void QVDraftKeeper::SetWriteFailureForTest(const std::string &reason) {
  writer_.SetWriteFailureForTest(reason);
}

void QVDraftKeeper::Queue(Job job) { writer_.Queue(std::move(job)); }

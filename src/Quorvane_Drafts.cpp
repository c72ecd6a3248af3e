// Drafts of unsaved stage texts: what a start finds of a process that was
// killed or crashed while a shader held it, and the holds that keep such a
// start from running that shader again by itself.
#include "Quorvane.h"

#include "QVDocument.h"
#include "QVDraft.h"
#include "QVDraftKeeper.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVFileNotification.h"
#include "QVPass.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"

#include "v/v_EventHandler.h"
#include "v/v_Log.h"
#include "v/v_NotificationQueue.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"

#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>

#include <algorithm>

namespace {

const char *const kHeldTextMessage =
    "Not run: the program stopped before this text had drawn a frame, so it was put back "
    "from a draft without running it. The stage draws its last text that drew. Edit the "
    "text, or press Ctrl+R (F5) to run it as it is.";

const char *const kHeldDocumentMessage =
    "Not run: the program stopped before this project had drawn its first frame when it was "
    "last opened, so nothing of it is drawn now. Press Ctrl+R (F5) to run it.";

Poco::Timestamp Modified(const std::string &file) {
  try {
    return Poco::File(file).getLastModified();
  } catch (const Poco::Exception &) {
    return Poco::Timestamp(0);
  }
}

// The newest of the drafts that hold texts; none when none does.
const QVDraft *NewestWithTexts(const std::vector<const QVDraft *> &drafts) {
  const QVDraft *newest = nullptr;
  for (const QVDraft *draft : drafts) {
    if (!draft->stages.empty() &&
        (newest == nullptr || Modified(draft->file) > Modified(newest->file)))
      newest = draft;
  }
  return newest;
}

} // namespace

bool Quorvane::RecoverDrafts() {
  const std::string folder = GetStatePath().empty() ? std::string() : GetStatePath() + "drafts";
  mDraftKeeper = std::make_unique<QVDraftKeeper>(folder, mRendererName, GetInstanceID(),
                                                 v::Log::GetLogger("qv.Drafts"));
  mPendingDraftEvent.SetEventQueue(&GetEventQueue());
  mPendingDraftEvent.AddHandler(
      v::EventHandler<Quorvane, v::VoidEventArg>(this, &Quorvane::OnPendingDraft));
  mDraftKeeper->FindLeftDrafts();

  std::vector<const QVDraft *> withTexts;
  for (const QVDraft &draft : mDraftKeeper->GetLeftDrafts())
    if (!draft.stages.empty())
      withTexts.push_back(&draft);
  std::sort(withTexts.begin(), withTexts.end(), [](const QVDraft *a, const QVDraft *b) {
    return Modified(a->file) > Modified(b->file);
  });
  bool recovered = false;
  bool added = false;
  for (const QVDraft *draft : withTexts) {
    if (recovered) {
      poco_notice(mLogger, Poco::format("Drafts: '%s' is kept for a later start; one draft is "
                                        "reopened at a time",
                                        draft->file));
      continue;
    }
    if (draft->documentPath.empty()) {
      // An untitled document: a new one takes the texts.
      recovered = true;
      added = true;
      QVDocument *document = QVDocument::CreateDefault();
      OpenDocument(document);
      PlaceDraft(*document, *draft);
      continue;
    }
    if (!Poco::File(draft->documentPath).exists()) {
      poco_warning(mLogger, Poco::format("Drafts: ignoring '%s': its project '%s' is gone; the "
                                         "draft stays where it is",
                                         draft->file, draft->documentPath));
      continue;
    }
    recovered = true;
    // Opened as any project is; the command line may name it as well, and
    // then its own request opens it.
    const bool named =
        std::any_of(mStartProjects.begin(), mStartProjects.end(), [&](const std::string &path) {
          const std::vector<const QVDraft *> same = mDraftKeeper->FindLeftDrafts(path);
          return std::find(same.begin(), same.end(), draft) != same.end();
        });
    if (!named)
      GetNotificationQueue().Post(new QVFileNotification(0, draft->documentPath, 0));
  }
  return added;
}

void Quorvane::ApplyLeftDrafts(QVDocument &document) {
  if (!mDraftKeeper)
    return;
  const std::vector<const QVDraft *> drafts = mDraftKeeper->FindLeftDrafts(document.path);
  if (drafts.empty())
    return;
  // A draft written as the project was opened, and never told that it
  // drew: the project stopped the program before its first frame was on
  // the screen.
  const auto stopped = std::find_if(drafts.begin(), drafts.end(),
                                    [](const QVDraft *draft) { return !draft->drawn; });
  if (stopped != drafts.end()) {
    poco_warning(mLogger, Poco::format("Drafts: '%s' opens held: the program stopped before it "
                                       "had drawn its first frame (draft '%s')",
                                       document.path, (*stopped)->file));
    HoldDocument(document, kHeldDocumentMessage);
  }
  std::vector<std::string> files;
  for (const QVDraft *draft : drafts)
    files.push_back(draft->file);
  if (const QVDraft *texts = NewestWithTexts(drafts)) {
    // Copied: placing it may switch the back-end, and the texts follow
    // later.
    const QVDraft draft = *texts;
    for (const std::string &file : files)
      if (file != draft.file)
        mDraftKeeper->DropLeftDraft(file);
    PlaceDraft(document, draft);
    return;
  }
  // Only the mark of an opening: this process's own draft says as much now.
  for (const std::string &file : files)
    mDraftKeeper->DropLeftDraft(file);
}

void Quorvane::PlaceDraft(QVDocument &document, const QVDraft &draft) {
  if (!draft.renderer.empty() && draft.renderer != mRendererName &&
      v::RenderDevice::GetFactories().count(draft.renderer) != 0) {
    poco_notice(mLogger, Poco::format("Drafts: '%s' holds texts for '%s'; switching to it",
                                      draft.file, draft.renderer));
    SetRenderer(draft.renderer);
  }
  // The preference notifications already queued (the back-end's name
  // above, or at start-up) make the editors load their stages' texts when
  // they are delivered: the draft's texts go in after them.
  mPendingDrafts.emplace_back(document.GetSerial(), std::make_unique<QVDraft>(draft));
  mPendingDraftEvent.Notify(this);
}

bool Quorvane::OnPendingDraft(void *, v::VoidEventArg &) {
  std::vector<std::pair<std::uint64_t, std::unique_ptr<QVDraft>>> pending;
  pending.swap(mPendingDrafts);
  for (const auto &[serial, draft] : pending) {
    const auto document = std::find_if(
        mDocuments.begin(), mDocuments.end(),
        [serial = serial](const QVDocument *open) { return open->GetSerial() == serial; });
    if (document != mDocuments.end()) {
      PlaceDraftTexts(**document, *draft);
      continue;
    }
    // The document went before the texts could follow: the draft stays.
    poco_warning(mLogger, Poco::format("Drafts: the document of '%s' closed before its texts were "
                                       "put back; the draft stays for a later start",
                                       draft->file));
  }
  return true;
}

void Quorvane::PlaceDraftTexts(QVDocument &document, const QVDraft &draft) {
  const QVEditorDocumentView *editor = GetDocumentEditor(&document);
  if (editor == nullptr || !mDraftKeeper)
    return;
  v::Resources &resources = v::Resources::GetInstance();
  std::vector<QVDraftStage> placed;
  int held = 0;
  int kept = 0;
  // A text with no place in the document goes to a file of its own.
  const auto keepApart = [&](const QVDraftStage &entry) {
    const std::string file = mDraftKeeper->KeepText(
        Poco::format("%s-pass%d-stage%d-%s.txt", Poco::Path(draft.file).getBaseName(), entry.pass,
                     entry.type, entry.renderer),
        entry.text);
    poco_warning(mLogger, Poco::format("Drafts: the text of stage %d of pass %d ('%s') has no "
                                       "place in '%s'; it is kept in '%s'",
                                       entry.type, entry.pass, entry.passName,
                                       document.GetDisplayName(), file));
    ++kept;
  };
  for (const QVDraftStage &entry : draft.stages) {
    // Passes added after the last save are added again, of the kind the
    // draft names for their place.
    while (document.GetPasses().size() <= static_cast<std::size_t>(entry.pass)) {
      const std::size_t index = document.GetPasses().size();
      const auto named = std::find_if(draft.stages.begin(), draft.stages.end(),
                                      [index](const QVDraftStage &other) {
                                        return static_cast<std::size_t>(other.pass) == index;
                                      });
      const bool compute = named != draft.stages.end() && named->passType == QVPass::COMPUTE;
      QVPass *added = compute ? document.AddComputePass() : document.AddRenderPass();
      if (added == nullptr)
        break;
      if (named != draft.stages.end())
        added->SetName(named->passName);
    }
    QVPass *pass = static_cast<std::size_t>(entry.pass) < document.GetPasses().size()
                       ? document.GetPasses()[static_cast<std::size_t>(entry.pass)]
                       : nullptr;
    QVShaderStage *stage = pass != nullptr && pass->GetType() == entry.passType
                               ? pass->GetShaderStage(static_cast<std::size_t>(entry.type))
                               : nullptr;
    v::ShaderResource *shader =
        stage != nullptr ? resources.GetShaderResource(stage->GetShaderId()) : nullptr;
    if (shader == nullptr) {
      keepApart(entry);
      continue;
    }
    if (!pass->IsShaderStageEnabled(entry.type))
      pass->SetShaderStageEnabled(entry.type, true);
    if (entry.renderer != mRendererName) {
      // Edited under another back-end before a switch: kept in that
      // back-end's profile, shown when it is in use again.
      shader->StoreSource(entry.text, entry.renderer);
      placed.push_back(entry);
      continue;
    }
    QVEditorShaderStageView *view =
        editor->GetStageView(static_cast<std::size_t>(entry.pass), entry.type);
    if (view == nullptr) {
      keepApart(entry);
      continue;
    }
    // The stage draws the last text that drew a frame.
    if (entry.good &&
        *entry.good != QVShaderEvaluation::RemoveLocalSize(shader->FindSource("").value_or(""))) {
      shader->SetSource(*entry.good, "");
      view->LoadSource();
    }
    if (view->GetText() != entry.text) {
      view->SetText(entry.text);
      if (draft.ended) {
        // Nothing was being drawn when the program ended: an edit as any.
        view->SetModified(true);
      } else {
        view->SetModified(false);
        view->HoldDraft(entry.text);
        view->SetMessage(kHeldTextMessage);
        ++held;
      }
    }
    placed.push_back(entry);
  }
  // A compute stage's good text is the user's; the device's needs its
  // work-group size again.
  DefineComputeLocalSizes(document);
  document.StoreSavedState(true);
  UpdateWindowTitle();
  mDraftKeeper->Recovered(document, *editor, placed);
  poco_notice(mLogger,
              Poco::format("Drafts: put back %z unsaved stage text(s) of '%s' from the draft '%s' "
                           "(%d not run, %d kept apart)",
                           placed.size(), document.GetDisplayName(), draft.file, held, kept));
  mDraftKeeper->DropLeftDraft(draft.file);
}

void Quorvane::HoldDocument(const QVDocument &document, const std::string &why) {
  mHeldDocument = document.GetSerial();
  for (QVEditorShaderStageView *view : GetStageEditors(document))
    view->SetMessage(why);
}

void Quorvane::ReleaseHolds() {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return;
  const bool held = mHeldDocument == document->GetSerial();
  for (QVEditorShaderStageView *view : GetStageEditors(*document)) {
    // Asked for: the text shown is evaluated as it is.
    if (held || view->HoldsDraft())
      view->SetModified(true);
    view->ReleaseDraft();
  }
  if (held) {
    mHeldDocument = 0;
    poco_notice(mLogger, Poco::format("Drafts: '%s' runs again", document->GetDisplayName()));
  }
}

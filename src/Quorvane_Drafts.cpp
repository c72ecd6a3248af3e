// Drafts of the open documents: what a start finds of a process that was
// killed or crashed while a shader held it, what a project brings back of
// its last run, and the holds that keep anything that never drew from
// being drawn again by itself.
#include "Quorvane.h"

#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVDraft.h"
#include "QVDraftKeeper.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageView.h"
#include "QVLoader.h"
#include "QVPass.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIDialogAlert.h"
#include "v/v_GUITextArea.h"
#include "v/v_Log.h"
#include "v/v_Resource.h"
#include "v/v_Time.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Reason = QVDraftKeeper::Reason;

// The stall limit as the messages say it.
std::string SlowSeconds() { return std::to_string(QVDraftWriter::kStallMilliseconds / 1000); }

std::string HeldTextMessage(Reason reason) {
  std::string why;
  switch (reason) {
  case Reason::STOPPED:
    why = "Not run: the program stopped before this text had drawn a frame, so it is shown "
          "without running it.";
    break;
  case Reason::QUIT:
    why = "Not run: this text had not drawn a frame when the program was last quit, so it was "
          "put back without running it.";
    break;
  case Reason::CLOSED:
    why = "Not run: this text had not drawn a frame when the project was closed, so it is shown "
          "without running it.";
    break;
  case Reason::STALLED:
  case Reason::STOPPED_AGAIN:
    why = "Not run: the program stopped while this project was drawn, so this text is shown "
          "without running it.";
    break;
  case Reason::SLOW:
    why = "Not run: drawing this project took over " + SlowSeconds() +
          " seconds a frame when the program was last quit, so this text is shown without "
          "running it.";
    break;
  case Reason::UNREADABLE:
    why = "Not run: a draft of this project could not be read whole, so this text is shown "
          "without running it.";
    break;
  case Reason::UNKNOWN:
    why = "Not run: the draft of this project holds it for a reason this version of the "
          "program does not know, so this text is shown without running it.";
    break;
  }
  return why + " The stage draws its last text that drew. Edit the text, or press Ctrl+R (F5) "
               "to run it as it is.";
}

std::string HeldDocumentMessage(Reason reason) {
  std::string why;
  switch (reason) {
  case Reason::STOPPED:
    why = "Not run: the program stopped before this project, as it is now, had drawn a frame "
          "(after it was opened, or after its last change), so nothing of it is drawn.";
    break;
  case Reason::QUIT:
    why = "Not run: the program was quit before this project, as it is now, had drawn a frame "
          "(rendering was off, or it was quit at once), so nothing of it is drawn.";
    break;
  case Reason::CLOSED:
    why = "Not run: this project was closed before it had drawn a frame as it is now, so "
          "nothing of it is drawn.";
    break;
  case Reason::STALLED:
    why = "Not run: drawing this project stalled when the program was stopped (a frame had run "
          "for seconds without ending), so nothing of it is drawn.";
    break;
  case Reason::STOPPED_AGAIN:
    // Said alike of a document put back from a draft and of one opened
    // from its file, which the marks of the second stop hold.
    why = "Not run: the program stopped twice while drawing this project, the second time "
          "before it was edited or run after the first, so nothing of it is drawn.";
    break;
  case Reason::SLOW:
    why = "Not run: drawing this project took over " + SlowSeconds() +
          " seconds a frame when the program was last quit, so nothing of it is drawn.";
    break;
  case Reason::UNREADABLE:
    why = "Not run: the mark the program keeps of what had not drawn in this project could not "
          "be read (its draft is damaged), so nothing of it is drawn.";
    break;
  case Reason::UNKNOWN:
    why = "Not run: the draft of this project says it was held, for a reason this version of "
          "the program does not know, so nothing of it is drawn.";
    break;
  }
  return why + " Press Ctrl+R (F5) to run it.";
}

// The local date and time of a draft's writing, as the user reads it.
std::string WrittenAt(std::int64_t milliseconds) {
  const Poco::Timestamp stamp(static_cast<Poco::Timestamp::TimeVal>(milliseconds) * 1000);
  return Poco::DateTimeFormatter::format(Poco::LocalDateTime(stamp), "%Y-%m-%d %H:%M:%S");
}

} // namespace

// --- at start-up ------------------------------------------------------------------------

bool Quorvane::RecoverDrafts() {
  const std::string folder = GetStatePath().empty() ? std::string() : GetStatePath() + "drafts";
  mDraftKeeper = std::make_unique<QVDraftKeeper>(folder, mRendererName, GetInstanceID(),
                                                 v::Log::GetLogger("qv.Drafts"));
#ifdef QV_TEST_HOOKS
  // Only a build whose tests are built (QV_BUILD_TESTS) reads these.
  // Tests make the drafts fail to write, which no user's folder does on
  // demand (a folder of root's is written all the same).
  if (const char *failure = std::getenv("QV_TEST_DRAFTS_WRITE_FAILURE"))
    mDraftKeeper->SetWriteFailureForTest(failure);
  // Tests slow every change of a draft file (milliseconds), as a slow disk
  // does, to stop the program between two of them.
  if (const char *delay = std::getenv("QV_TEST_DRAFTS_WRITE_DELAY"))
    mDraftKeeper->SetWriteDelayForTest(std::atoi(delay));
  // Tests make a frame stall some frames after a text marked with this
  // has drawn, as a text whose cost grows with time does; software OpenGL
  // gives no stall at a frame chosen in advance.
  if (const char *marker = std::getenv("QV_TEST_DRAFTS_STALL_MARKER"))
    mTestStallMarker = marker;
  // Tests make every frame of a text marked with this take the given time
  // ("milliseconds:marker"), as a heavy text does on a slow machine, or
  // the given times in turn ("2500/1500:marker"), as frames near the
  // stall limit on a busy machine do.
  if (const char *slow = std::getenv("QV_TEST_DRAFTS_SLOW_FRAMES")) {
    const std::string value = slow;
    const std::size_t colon = value.find(':');
    if (colon != std::string::npos && colon > 0) {
      for (std::size_t from = 0; from < colon;) {
        const std::size_t to = std::min(value.find('/', from), colon);
        const int milliseconds = std::atoi(value.substr(from, to - from).c_str());
        if (milliseconds > 0)
          mTestSlowMilliseconds.push_back(milliseconds);
        from = to + 1;
      }
      mTestSlowMarker = value.substr(colon + 1);
    }
    if (mTestSlowMilliseconds.empty() || mTestSlowMarker.empty()) {
      poco_error(mLogger, Poco::format("Drafts: QV_TEST_DRAFTS_SLOW_FRAMES='%s' is not "
                                       "\"milliseconds[/milliseconds...]:marker\"; ignored",
                                       value));
      mTestSlowMilliseconds.clear();
    }
  }
#endif
  mDraftKeeper->FindLeftDrafts();

  // The newest draft of unsaved work comes back, unless the command line
  // names other projects: the user asked for those, and a document put
  // back under them would meet the save question unseen. A project the
  // command line names takes its newest draft as it opens. The drafts of
  // unsaved work not put back are offered in the Drafts box; none is
  // replaced by a newer one of the same file.
  // Copies of the drafts' particulars, not pointers into the keeper's
  // list: a look for a project's drafts (FindDrafts) reads drafts left
  // since, which adds to the list.
  struct Candidate {
    std::int64_t written;
    std::string file;
    std::string documentPath;
  };
  std::vector<Candidate> withProject;
  // A damaged draft is never put back unasked: it is offered among the
  // unusable ones.
  for (const QVDraft &draft : mDraftKeeper->GetLeftDrafts())
    if (draft.project && draft.damage.empty())
      withProject.push_back({draft.written, draft.file, draft.documentPath});
  std::sort(withProject.begin(), withProject.end(),
            [](const Candidate &a, const Candidate &b) { return a.written > b.written; });
  const auto named = [&](const Candidate &draft) -> const std::string * {
    for (const std::string &path : mStartProjects)
      for (const QVDraft &same : mDraftKeeper->FindDrafts(path))
        if (same.file == draft.file)
          return &path;
    return nullptr;
  };
  std::vector<QVDraft> putBack;
  std::vector<std::string> claimed;
  mDraftsNotPutBack.clear();
  for (const Candidate &draft : withProject) {
    if (const std::string *path = named(draft)) {
      // The first (newest) of the named file is its open's to take.
      if (std::find(claimed.begin(), claimed.end(), *path) == claimed.end()) {
        claimed.push_back(*path);
        continue;
      }
    } else if (!draft.documentPath.empty() && !Poco::File(draft.documentPath).exists()) {
      const std::string why = "its project '" + draft.documentPath + "' is gone";
      poco_warning(mLogger, Poco::format("Drafts: ignoring '%s': %s; the draft stays where it is",
                                         draft.file, why));
      mDraftKeeper->AddUnusable(draft.file, why);
      continue;
    } else if (putBack.empty() && mStartProjects.empty()) {
      // Copied: opening it takes it off the keeper's list.
      for (const QVDraft &left : mDraftKeeper->GetLeftDrafts())
        if (left.file == draft.file)
          putBack.push_back(left);
      continue;
    }
    poco_notice(mLogger, Poco::format("Drafts: '%s' is not put back; it stays and is offered",
                                      draft.file));
    mDraftsNotPutBack.push_back(draft.file);
  }
  bool added = false;
  for (const QVDraft &draft : putBack) {
    if (!OpenFromDraft(draft, QVDraftKeeper::Replaceable(
                                  mDraftKeeper->FindDrafts(draft.documentPath), draft.file)))
      continue;
    added = true;
    if (const QVDocument *document = GetCurrentDocument()) {
      mUnseenDraftDocument = document->GetSerial();
      mUnseenDraftInput = mGUI != nullptr ? mGUI->GetInputCount() : 0;
    }
  }
  return added;
}

void Quorvane::ShowUnusableDrafts() {
  if (!mDraftKeeper || mGUI == nullptr)
    return;
  mDraftsToOffer = mDraftsNotPutBack;
  for (const QVDraftKeeper::Unusable &draft : mDraftKeeper->GetUnusableDrafts())
    if (std::find(mDraftsToOffer.begin(), mDraftsToOffer.end(), draft.file) ==
        mDraftsToOffer.end())
      mDraftsToOffer.push_back(draft.file);
  OfferNextDraft();
}

void Quorvane::OfferNextDraft() {
  mOfferedDraft.clear();
  if (mDraftsToOffer.empty() || mGUI == nullptr || !mDraftKeeper)
    return;
  mOfferedDraft = mDraftsToOffer.front();
  mDraftsToOffer.erase(mDraftsToOffer.begin());
  // A draft of this run's (a document it closed) is read once written.
  mDraftKeeper->WaitForWrites();
  // Read again: what the box says and offers is the file as it is now.
  QVDraft draft;
  std::string error;
  const QVDraft::ReadResult result = QVDraft::Read(mOfferedDraft, draft, error);
  // Taken since it was listed (an open of its project put it back).
  if (result == QVDraft::ReadResult::UNREADABLE && !Poco::File(mOfferedDraft).exists()) {
    poco_notice(mLogger, Poco::format("Drafts: '%s' is gone since; not offered", mOfferedDraft));
    OfferNextDraft();
    return;
  }
  const bool read = result == QVDraft::ReadResult::OK || result == QVDraft::ReadResult::DAMAGED;
  // Its work reads, damaged or not: it can be opened.
  const bool readable = read && draft.project.has_value();
  std::string why;
  for (const QVDraftKeeper::Unusable &unusable : mDraftKeeper->GetUnusableDrafts())
    if (unusable.file == mOfferedDraft)
      why = unusable.reason;
  if (result == QVDraft::ReadResult::DAMAGED)
    why = "part of it cannot be read (" + draft.damage + ")";
  // A document put back at start and replaced by an open (a second
  // start's hand-off) before the user touched it was put back: the box
  // says so, and by what it was replaced. A draft without unsaved work is
  // a mark of what had not drawn in its project; one that cannot be read
  // may be either.
  std::string headline = readable ? "A draft of unsaved work was not put back:"
                         : !read  ? "A draft that cannot be read was not put back:"
                         : draft.workUnread
                             ? "A draft of unsaved work that cannot be read was not put back:"
                             : "A mark of what had not drawn in a project was not taken:";
  const auto replaced = mDraftsReplacedUnseen.find(mOfferedDraft);
  if (replaced != mDraftsReplacedUnseen.end()) {
    headline = "A draft of unsaved work was put back, then replaced by '" + replaced->second +
               "' before it was touched:";
    mDraftsReplacedUnseen.erase(replaced);
  }
  std::string message = headline + "\n" + mOfferedDraft + "\n";
  if (read) {
    message += (draft.documentPath.empty() ? std::string("An untitled project")
                                           : "The project '" + draft.documentPath + "'") +
               (draft.written > 0 ? ", written " + WrittenAt(draft.written) : std::string()) +
               (why.empty() ? "." : "; " + why + ".");
    if (!draft.damage.empty())
      message += readable ? " Opened, nothing of it draws until Ctrl+R (F5)."
                          : " Until it is put aside, the project opens held, nothing of it "
                            "drawn until Ctrl+R (F5).";
  } else {
    message += (why.empty() ? error : why) + ".";
  }
  if (readable) {
    message += "\n\nOpen it in place of the current project";
    if (!draft.documentPath.empty() && !Poco::File(draft.documentPath).exists())
      message += " (as an untitled project)";
    message += ", put it aside for good";
  } else {
    message += "\n\nPut it aside for good";
  }
  message += " (moved to '" + mDraftKeeper->GetSetAsideFolder() +
             "'), or leave it for a later start.";
  if (mDraftsAlert == nullptr) {
    mDraftsAlert = new v::GUIDialogAlert;
    mDraftsAlert->name = "drafts_alert";
    mDraftsAlert->SetTitle("Drafts");
    mDraftsAlert->SetButtonTitle(v::GUIDialogButton::OK, "Open");
    mDraftsAlert->SetButtonTitle(v::GUIDialogButton::Cancel, "Later");
    mDraftsAlert->SetButtonTitle(v::GUIDialogButton::Other, "Put Aside");
    mDraftsAlert->otherButton->SetWidth(80.0f);
    mDraftsAlert->resultEvent.AddHandler(v::EventHandler<Quorvane, v::GUIDialogButton::Type>(
        this, &Quorvane::OnDraftsAnswer));
  }
  mDraftsAlert->messageView->SetText(message);
  mDraftsAlert->okButton->SetVisible(readable);
  poco_notice(mLogger, Poco::format("Drafts: offered '%s'%s: %s", mOfferedDraft,
                                    std::string(readable ? "" : " (it cannot be opened)"),
                                    headline));
  mGUI->PresentModal(mDraftsAlert, false, true);
}

bool Quorvane::OnDraftsAnswer(void *, v::GUIDialogButton::Type &button) {
  const std::string file = mOfferedDraft;
  mOfferedDraft.clear();
  if (file.empty() || !mDraftKeeper)
    return true;
  switch (button) {
  case v::GUIDialogButton::OK:
    poco_notice(mLogger, Poco::format("Drafts: the user opens '%s'", file));
    // It replaces the current document: the save question comes first.
    ConfirmIfModified(5, file);
    break;
  case v::GUIDialogButton::Other: {
    std::string moved;
    std::string error;
    if (mDraftKeeper->SetAside(file, moved, error)) {
      poco_notice(mLogger, Poco::format("Drafts: put '%s' aside as '%s'", file, moved));
    } else {
      poco_error(mLogger, Poco::format("Drafts: cannot put '%s' aside: %s; it stays where it is",
                                       file, error));
      // Said in the window, as a failed Open is; the next box waits for
      // this one.
      AlertError("The draft could not be put aside (" + error + "); it stays where it is:\n" +
                 file);
    }
    break;
  }
  default:
    poco_notice(mLogger, Poco::format("Drafts: '%s' is left for a later start", file));
    break;
  }
  // The next box once this one (and a save question or error it led to)
  // is gone.
  mOfferNext = true;
  return true;
}

void Quorvane::OpenOfferedDraft(const std::string &file) {
  QVDraft draft;
  std::string error;
  // A damaged draft whose work reads opens too, held as a whole.
  const QVDraft::ReadResult read = QVDraft::Read(file, draft, error);
  if ((read != QVDraft::ReadResult::OK && read != QVDraft::ReadResult::DAMAGED) || !draft.project) {
    poco_error(mLogger, Poco::format("Drafts: cannot open '%s': %s", file,
                                     error.empty() ? std::string("it holds no project") : error));
    AlertError("The draft could not be opened:\n" + file);
    return;
  }
  if (!draft.documentPath.empty() && !Poco::File(draft.documentPath).exists()) {
    poco_notice(mLogger, Poco::format("Drafts: '%s' opens untitled: its project '%s' is gone",
                                      file, draft.documentPath));
    draft.documentPath.clear();
  }
  // It replaces no other draft: a mark of the file is the open
  // document's, whose draft goes with it as it closes.
  OpenFromDraft(draft, {});
}

// --- putting a draft back ---------------------------------------------------------------

bool Quorvane::OpenFromDraft(const QVDraft &draft, const std::vector<std::string> &replaces) {
  if (!draft.project || !mDraftKeeper)
    return false;
  // The document as the draft wrote it, as a project file opens.
  std::vector<QVDocument *> documents = QVLoader::LoadString(*draft.project);
  if (documents.empty()) {
    const std::string why = "its document cannot be read";
    poco_warning(mLogger, Poco::format("Drafts: ignoring '%s': %s", draft.file, why));
    mDraftKeeper->AddUnusable(draft.file, why);
    return false;
  }
  QVDocument *document = documents.front();
  for (std::size_t i = 1; i < documents.size(); ++i)
    delete documents[i];
  // A file changed by someone else since the draft was made from it (a
  // checkout, a sync) is not saved over unasked: the work comes back as an
  // untitled copy, so that a save asks for a name. Its other drafts stay.
  // A file only touched (its bytes the same) is the same file.
  bool changed = false;
  if (draft.fileStamp && !draft.documentPath.empty()) {
    const std::optional<bool> same = QVDraft::SameFileAt(draft.documentPath, *draft.fileStamp);
    changed = same && !*same;
  }
  // The automatic save file opens untitled too, its drafts still its own.
  const bool fromAutosave = !changed && EndsWith(draft.documentPath, "autosave.qvproj");
  // Its file named, and unsaved from the start: quitting or opening
  // another project asks first.
  document->path = changed || fromAutosave ? std::string() : draft.documentPath;
  document->StoreSavedState(true);
  OpenDocument(document);
  if (!document->path.empty())
    RememberRecentFile(document->path);
  if (fromAutosave) {
    if (const QVEditorDocumentView *editor = GetDocumentEditor(document))
      mDraftKeeper->OpenedFrom(*document, *editor, draft.documentPath);
  }
  const std::size_t held =
      AdoptDraft(*document, draft, true, changed ? std::vector<std::string>() : replaces);
  const std::string when = WrittenAt(draft.written);
  if (changed) {
    poco_warning(mLogger, Poco::format("Drafts: the project file '%s' changed after the draft '%s' "
                                       "was written; its unsaved work comes back as an untitled "
                                       "copy and the file is left as it is",
                                       draft.documentPath, draft.file));
  }
  poco_notice(mLogger,
              Poco::format(
                  "Drafts: put back '%s' from the draft '%s' written %s (%z "
                  "text(s) not run%s)",
                  document->GetDisplayName(), draft.file, when, held,
                  std::string(mHeldDocument == document->GetSerial() ? ", the project held" : "")));
  // Said where the user looks, unless a hold says more there; a changed
  // file is said in any case.
  if (QVEditorShaderStageView *view = GetCurrentStageView()) {
    QVPass *pass = document->GetSelectedPass();
    if (changed) {
      view->SetMessage(
          "The project file '" + draft.documentPath + "' changed after this draft was written " +
          when +
          ". The unsaved changes are put back as an untitled copy: saving asks for a name, so "
          "the newer file is not saved over." +
          (held != 0 || mHeldDocument == document->GetSerial()
               ? " Texts that had not drawn are not run; press Ctrl+R (F5) to run them."
               : ""));
    } else if (mHeldDocument != document->GetSerial() && pass != nullptr &&
               !mDraftKeeper->IsHeld(*document, *pass,
                                     static_cast<std::int32_t>(pass->GetSelectedShaderStage()),
                                     view->GetText())) {
      view->SetMessage("Unsaved changes put back from a draft written " + when + ".");
    }
  }
  UpdateWindowTitle();
  return true;
}

std::size_t Quorvane::AdoptDraft(QVDocument &document, const QVDraft &draft, bool rebuilt,
                                 const std::vector<std::string> &replaces) {
  const QVEditorDocumentView *editor = GetDocumentEditor(&document);
  if (editor == nullptr || !mDraftKeeper)
    return 0;
  const QVDraftKeeper::Adopted adopted =
      mDraftKeeper->Adopt(document, *editor, draft, rebuilt, replaces);
  PlaceHolds(document, adopted.holds);
  if (adopted.fileChanged) {
    poco_notice(mLogger, Poco::format("Drafts: '%s' opens as it is: its file changed since the "
                                      "program last stopped while drawing it (draft '%s')",
                                      document.GetDisplayName(), draft.file));
    if (QVEditorShaderStageView *view = GetCurrentStageView())
      view->SetMessage("The project file changed since the program last stopped while drawing "
                       "it, so it is drawn as the file holds it now.");
  }
  if (adopted.heldWhole) {
    // As the draft came to be, or a text of it that ran slow.
    const Reason reason = mDraftKeeper->GetReason(document);
    const std::string why =
        reason == Reason::STALLED
            ? "drawing this project stalled when the program was stopped"
            : reason == Reason::STOPPED_AGAIN
                  ? "the program stopped again before it was edited or run"
            : reason == Reason::SLOW
                  ? "drawing this project took over " + SlowSeconds() +
                        " seconds a frame when the program was last quit"
            : reason == Reason::UNREADABLE ? "its mark could not be read"
            : reason == Reason::UNKNOWN
                  ? "its draft names a reason to hold it that this version does not know"
                  : std::string("it had not drawn a frame as it is");
    poco_warning(mLogger, Poco::format("Drafts: '%s' opens held: %s (draft '%s')",
                                       document.GetDisplayName(), why, draft.file));
    HoldDocument(document, HeldDocumentMessage(reason));
  }
  ShowHolds(document);
  std::size_t held = 0;
  for (const QVDraftKeeper::Hold &hold : adopted.holds)
    held += hold.renderer == mDraftKeeper->GetProfile() ? 1 : 0;
  if (!rebuilt && !adopted.holds.empty()) {
    poco_notice(mLogger, Poco::format("Drafts: '%s' opens with %z text(s) not run (draft '%s')",
                                      document.GetDisplayName(), held, draft.file));
  }
  return held;
}

void Quorvane::PlaceHolds(QVDocument &document, const std::vector<QVDraftKeeper::Hold> &holds) {
  // Each held text stays its stage's stored text, which the editor shows;
  // the stage draws the good text in its place.
  v::Resources &resources = v::Resources::GetInstance();
  const std::string profile = mDraftKeeper ? mDraftKeeper->GetProfile() : std::string();
  const bool openGL = mRendererName.rfind("GL", 0) == 0 || mRendererName.rfind("ES", 0) == 0;
  for (const QVDraftKeeper::Hold &hold : holds) {
    if (hold.pass >= document.GetPasses().size() || !hold.good)
      continue;
    const QVPass *pass = document.GetPasses()[hold.pass];
    const QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(hold.type));
    v::ShaderResource *shader =
        stage != nullptr ? resources.GetShaderResource(stage->GetShaderId()) : nullptr;
    if (shader == nullptr)
      continue;
    const bool current = hold.renderer == profile;
    std::string good = *hold.good;
    const auto *compute = dynamic_cast<const QVComputePass *>(pass);
    if (current && openGL && compute != nullptr) {
      const std::array<std::uint32_t, 3> &size = compute->GetThreads();
      good = QVShaderEvaluation::InsertLocalSize(good, size[0], size[1], size[2]);
    }
    const std::string name = current ? std::string() : hold.renderer;
    shader->SetSource(good, name);
    shader->StoreSource(hold.text, name);
  }
}

void Quorvane::ShowHolds(const QVDocument &document) {
  if (!mDraftKeeper)
    return;
  const QVEditorDocumentView *editor = GetDocumentEditor(&document);
  if (editor == nullptr)
    return;
  const bool wholeHeld = mHeldDocument == document.GetSerial();
  const std::string message = HeldTextMessage(mDraftKeeper->GetReason(document));
  for (const QVDraftKeeper::Hold &hold : mDraftKeeper->GetHolds(document)) {
    QVEditorShaderStageView *view = editor->GetStageView(hold.pass, hold.type);
    // An edit since is the user's to run.
    if (view == nullptr || !mDraftKeeper->IsHeld(document, *document.GetPasses()[hold.pass],
                                                 hold.type, view->GetText()))
      continue;
    if (!wholeHeld)
      view->SetMessage(message);
  }
}

void Quorvane::HoldAfterSwitch() {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr || !mDraftKeeper || mHeldDocument == document->GetSerial())
    return;
  // A text held under this back-end with nothing that drew to draw in its
  // place holds the whole document while it is shown here. The editors
  // show their held texts once they load this back-end's (and the check of
  // the switched document says why).
  for (const QVDraftKeeper::Hold &hold : mDraftKeeper->GetHolds(*document)) {
    const QVPass *pass = document->GetPasses()[hold.pass];
    if (!hold.good && pass->IsEnabled() && pass->IsShaderStageEnabled(hold.type)) {
      HoldDocument(*document, HeldDocumentMessage(mDraftKeeper->GetReason(*document)));
      return;
    }
  }
}

void Quorvane::HoldDocument(const QVDocument &document, const std::string &why) {
  mHeldDocument = document.GetSerial();
  mHeldDocumentMessage = why;
  for (QVEditorShaderStageView *view : GetStageEditors(document))
    view->SetMessage(why);
}

void Quorvane::ReleaseHolds() {
  QVDocument *document = GetCurrentDocument();
  if (document == nullptr)
    return;
  const bool held = mHeldDocument == document->GetSerial();
  const QVEditorDocumentView *editor = GetDocumentEditor(document);
  if (mDraftKeeper && editor != nullptr) {
    // Asked for: the held texts shown are evaluated as they are.
    for (const QVDraftKeeper::Hold &hold : mDraftKeeper->GetHolds(*document)) {
      if (QVEditorShaderStageView *view = editor->GetStageView(hold.pass, hold.type))
        view->SetModified(true);
    }
    mDraftKeeper->ReleaseAll(*document);
  }
  if (held) {
    for (QVEditorShaderStageView *view : GetStageEditors(*document))
      view->SetModified(true);
    mHeldDocument = 0;
    poco_notice(mLogger, Poco::format("Drafts: '%s' runs again", document->GetDisplayName()));
  }
}

// --- while the program runs -------------------------------------------------------------

void Quorvane::KeepDrafts() {
  if (!mDraftKeeper)
    return;
  if (mOfferNext && mGUI != nullptr && mGUI->GetModalView() == nullptr) {
    mOfferNext = false;
    OfferNextDraft();
  }
  const QVDocument *document = GetCurrentDocument();
  const QVEditorDocumentView *editor = document != nullptr ? GetDocumentEditor(document) : nullptr;
  if (editor != nullptr) {
    const std::uint64_t input = mGUI != nullptr ? mGUI->GetInputCount() : 0;
    const bool given = input != mDraftInputSeen;
    mDraftInputSeen = input;
    mDraftKeeper->Check(*document, *editor, given, v::GetElapsedMilliseconds());
  }
  // While drafts cannot be written the warning stays in view, beside any
  // compile message, until one is written again: it goes to the stage
  // editor shown now, whichever it is, not only to one there at the
  // failure.
  std::string error;
  if (mDraftKeeper->TakeWriteFailure(error)) {
    mDraftWarning = "Unsaved changes are not being kept in a draft: " + error +
                    ". The program keeps trying; save the project to keep them.";
    poco_notice(mLogger, "Drafts: told the user that drafts cannot be written");
  } else if (!mDraftWarning.empty() && !mDraftKeeper->WriteFailed()) {
    mDraftWarning.clear();
    for (const QVDocument *open : mDocuments)
      for (QVEditorShaderStageView *view : GetStageEditors(*open))
        view->SetNotice(mDraftWarning);
    poco_notice(mLogger, "Drafts: drafts are written again; the warning is taken down");
  }
  if (!mDraftWarning.empty()) {
    QVEditorShaderStageView *view = GetCurrentStageView();
    if (view != nullptr && view->GetNotice() != mDraftWarning)
      view->SetNotice(mDraftWarning);
  }
}

// --- a hook for tests -------------------------------------------------------------------

void Quorvane::ArmStallForTest(const QVDocument &document) {
  if (mTestStallMarker.empty())
    return;
  const QVEditorShaderStageView *view = GetCurrentStageView(&document);
  const bool marked =
      view != nullptr && view->GetText().find(mTestStallMarker) != std::string::npos;
  mTestStallFrames = marked ? kTestStallFrames : -1;
}

void Quorvane::StallForTest() {
  if (!mTestSlowMilliseconds.empty()) {
    const QVEditorShaderStageView *view = GetCurrentStageView();
    if (view != nullptr && view->GetText().find(mTestSlowMarker) != std::string::npos) {
      const int milliseconds = mTestSlowMilliseconds[mTestSlowNext];
      mTestSlowNext = (mTestSlowNext + 1) % mTestSlowMilliseconds.size();
      poco_notice(mLogger, Poco::format("Drafts: a frame runs slow on purpose (test): %d ms",
                                        milliseconds));
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
  }
  if (mTestStallFrames < 0)
    return;
  if (mTestStallFrames-- > 0)
    return;
  poco_notice(mLogger, "Drafts: a frame stalls on purpose (test)");
  for (;;)
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

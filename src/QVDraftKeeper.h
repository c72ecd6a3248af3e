#pragma once

#include "QVDraft.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Poco {
class Logger;
}

class QVDocument;
class QVEditorDocumentView;

// Keeps a draft (QVDraft) of each open document while it has unsaved stage
// texts, and reads the drafts that earlier processes left.
//
// What a draft holds: the texts of the stages whose editors differ from the
// texts the document had when it was opened or last saved (its baseline),
// each with the last text of the stage known to have drawn a whole frame.
// When it is written: before an edited text is evaluated (BeforeEvaluation),
// and once the stored texts have drawn (Frame), only when that changes what
// the file holds; never merely for a frame. A document opened from a project
// file also has a draft while it has not yet drawn its first frames, so that
// a start that finds one knows the document stopped the program before.
// The file goes when the document is saved, closed or discarded, or when it
// has drawn with nothing to keep.
//
// Files are written at once (a killed or crashed process leaves them whole)
// and flushed to the disk by a thread of the keeper's, so that typing never
// waits for the disk. A draft that cannot be written is logged once per
// document and the document goes on without one.
//
// Main thread only, but for the flushing thread, which only flushes files.
class QVDraftKeeper {
public:
  // `folder`: where the drafts live (made private on first write); empty
  // keeps no drafts. `renderer`: the name of the back-end in use, read at
  // each write (the application's, which outlives the keeper). `name`: the
  // part of this process's file names that no other process shares (the
  // instance id).
  QVDraftKeeper(std::string folder, const std::string &renderer, std::string name,
                Poco::Logger &logger);
  ~QVDraftKeeper();
  QVDraftKeeper(const QVDraftKeeper &) = delete;
  QVDraftKeeper &operator=(const QVDraftKeeper &) = delete;

  const std::string &GetFolder() const { return folder_; }

  // --- drafts that earlier processes left ----------------------------------------------
  // Reads every draft of the folder whose process runs no more. One that
  // cannot be read, is damaged or is another user's is logged (one line)
  // and left where it is.
  void FindLeftDrafts();
  // The left drafts not yet taken, oldest first by file name.
  const std::vector<QVDraft> &GetLeftDrafts() const { return left_; }
  // The left drafts of the project file at the path (compared with links
  // resolved); none for an empty path.
  std::vector<const QVDraft *> FindLeftDrafts(const std::string &path) const;
  // A left draft is taken: its file goes (its texts are in a draft of this
  // process by now) and it is no longer listed.
  void DropLeftDraft(const std::string &file);

  // --- the drafts of the open documents -----------------------------------------------
  // Starts a document's draft: the editors' texts now are its baseline.
  // With `opening` (a project file just opened), a draft that says the
  // document has not drawn yet is written at once.
  void Open(const QVDocument &document, const QVEditorDocumentView &editor, bool opening);
  // The document is closed or replaced: its draft goes.
  void Close(const QVDocument &document);
  // The document's file holds the editors' texts now (saved), or the user
  // chose to drop them: they are the new baseline and the draft goes
  // unless the document has not drawn yet.
  void Saved(const QVDocument &document, const QVEditorDocumentView &editor);
  // Before an edited text of the document is evaluated: the draft is
  // written when the edited texts differ from what it holds.
  void BeforeEvaluation(const QVDocument &document, const QVEditorDocumentView &editor);
  // A text of the document became a stage's source: once two more frames
  // have drawn it, it is the stage's good text.
  void Stored(const QVDocument &document);
  // At the start of a frame that will draw the document: true once the
  // document has drawn kFramesToDraw frames since it opened or a text was
  // stored (Drew), when what the stages draw has drawn whole frames and
  // CheckDrawn is due. Allocates nothing.
  bool Frame(const QVDocument &document) const;
  // After a frame that drew the document. Allocates nothing.
  void Drew(const QVDocument &document);
  // A frame drawn is on the screen only frames later: the document's output
  // is shown from a ring of textures, and a driver may keep a frame or two
  // on its way. A text that stopped the program never gets this far.
  static constexpr int kFramesToDraw = 3;
  // Each stage's text now is good, the document has drawn, and the draft
  // is rewritten when that changes it (removed when nothing is left to
  // keep).
  void CheckDrawn(const QVDocument &document, const QVEditorDocumentView &editor);
  // Texts put back from a left draft count as edited (those of the back-end
  // in use with their good texts), and the draft is written.
  void Recovered(const QVDocument &document, const QVEditorDocumentView &editor,
                 const std::vector<QVDraftStage> &placed);
  // At a clean exit: a document whose editors still hold unsaved texts
  // keeps its draft, marked as ended cleanly, and one that has not drawn
  // yet keeps its mark; every other draft goes. The files are flushed
  // before this returns.
  void Exit(const std::vector<std::pair<const QVDocument *, const QVEditorDocumentView *>> &open);

  // The draft of the document as it would be written now (for tests and
  // the exit); none for a document the keeper does not know.
  bool Collect(const QVDocument &document, const QVEditorDocumentView &editor,
               QVDraft &draft) const;
  // The file of the document's draft while there is one; empty otherwise.
  std::string GetDraftFile(const QVDocument &document) const;
  // Writes a text that could not be put back into a document next to the
  // drafts; the path written, empty when that failed (logged).
  std::string KeepText(const std::string &name, const std::string &text);

private:
  using StageKey = std::pair<std::uint64_t, std::int32_t>; // pass serial, stage type
  struct Kept {
    std::uint64_t serial = 0;
    std::string file; // this process's file of the document
    bool onDisk = false;
    bool drawn = false;
    bool writeFailed = false;
    // Frames since the document opened or a text was stored, while a check
    // of what has drawn is due.
    bool checkDue = true;
    int frames = 0;
    // The editors' texts as opened or last saved, under the back-end in use
    // then.
    std::string baselineRenderer;
    std::map<StageKey, std::string> baseline;
    // The stages edited since, each under the back-end it was edited with.
    std::set<std::pair<std::string, StageKey>> edited;
    // The texts known to have drawn a whole frame, under the back-end in
    // use.
    std::string goodRenderer;
    std::map<StageKey, std::string> good;
    std::vector<QVDraftStage> written;
  };
  // Every stage the editors show modified counts as edited under the
  // back-end in use.
  void NoteEdits(const QVDocument &document, const QVEditorDocumentView &editor, Kept &kept) const;
  void TakeBaseline(const QVDocument &document, const QVEditorDocumentView &editor, Kept &kept);
  Kept *Find(const QVDocument &document);
  const Kept *Find(const QVDocument &document) const;
  std::vector<QVDraftStage> Edited(const QVDocument &document, const QVEditorDocumentView &editor,
                                   const Kept &kept) const;
  void Write(const QVDocument &document, Kept &kept, std::vector<QVDraftStage> stages, bool ended);
  void Remove(Kept &kept);
  bool MakeFolder();
  // Hands a written or removed file to the flushing thread.
  void FlushLater(const std::string &file);
  void FlushLoop();

  std::string folder_;
  std::string name_;
  const std::string &renderer_;
  Poco::Logger &logger_;
  v::native::ProcessIdentity self_;
  bool folderMade_ = false;
  bool folderFailed_ = false;
  std::vector<Kept> kept_;
  std::vector<QVDraft> left_;

  std::mutex flushMutex_;
  std::condition_variable flushWake_;
  std::set<std::string> toFlush_;
  bool stopFlushing_ = false;
  std::thread flusher_;
};

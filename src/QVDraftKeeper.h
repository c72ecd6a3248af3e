#pragma once

#include "QVDraft.h"
#include "QVDraftWriter.h"
#include "QVLoader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Poco {
class Logger;
}

class QVDocument;
class QVEditorDocumentView;
class QVPass;

// Keeps a draft (QVDraft) of each open document, and reads the drafts that
// earlier processes left.
//
// What it knows of a document: for each stage and back-end profile, the
// last text known to have drawn whole frames (its good text; the texts of
// a file count as good as it is opened, its whole-document mark covering
// them until it has drawn); the texts held back (put back from a draft or
// a mark without running, until the user edits them or asks for them);
// and the document's settings (its project text without the stage texts)
// that last drew whole frames. A stage text that is not its stage's good
// text has not drawn; a document whose settings are not the ones that
// drew has not drawn as it is.
//
// When it writes: when the document's settings changed since the last
// write (Check after input, at once; otherwise about once a second), when
// a stage text changed (about once a second, and always before an edited
// text is evaluated: BeforeEvaluation), when what has drawn changes
// (CheckDrawn), and when the document is opened from a file, saved,
// dropped, closed, or the program ends. Never merely for a frame.
//
// This unit decides what is written and when; QVDraftWriter writes it, on
// a thread of its own: the main thread only takes the document's layout
// and the texts that changed.
// A write that precedes a change that has not drawn yet (an evaluation,
// changed settings, an opened project) holds the document's next draw
// until it is done (MayDraw). A draft another one replaces (a left draft a
// document took over) goes only once the new one is on the disk. A write
// that fails is retried with the next change or check, and reported once
// (TakeWriteFailure) until one succeeds again.
//
// Main thread only, but for the writing thread.
class QVDraftKeeper {
public:
  // Why a text or document is held back, for the message that says so.
  enum class Reason {
    STOPPED, // the process that kept the draft stopped without ending
    QUIT,    // the program ended cleanly before it drew
    CLOSED,  // this process closed the document before it drew
    STALLED, // a frame of it stalled the window when the process stopped
    // Put back after a process stopped, then stopped again before the
    // document was edited or asked for (a crash inside the driver leaves
    // no stall mark).
    STOPPED_AGAIN,
    // The program was quit while its frames ran over the stall limit.
    SLOW,
    // A draft or mark of it could not be read whole: what had not drawn
    // is not known.
    UNREADABLE,
    // Its draft says it was held for a reason this build does not know.
    UNKNOWN,
  };
  // Whether the reason holds a document as a whole whatever its drafts
  // say of what drew, and how its drafts say so until the user edits it or
  // asks for it (QVDraft::held; NONE for a reason that does not).
  static bool HoldsWhole(Reason reason);
  static QVDraft::Held HeldFor(Reason reason);

  // One held text: its pass's place in the document, the stage type, the
  // back-end profile, the text and the good text the stage draws instead
  // (none known: the document must be held as a whole while it is shown
  // under that back-end).
  struct Hold {
    std::size_t pass = 0;
    std::int32_t type = 0;
    std::string renderer;
    std::string text;
    std::optional<std::string> good;
  };

  // `folder`: where the drafts live (made private on first write); empty
  // keeps no drafts. `renderer`: the name of the back-end in use, read at
  // each use (the application's, which outlives the keeper). `name`: the
  // part of this process's file names that no other process shares (the
  // instance id).
  QVDraftKeeper(std::string folder, const std::string &renderer, std::string name,
                Poco::Logger &logger);
  ~QVDraftKeeper();
  QVDraftKeeper(const QVDraftKeeper &) = delete;
  QVDraftKeeper &operator=(const QVDraftKeeper &) = delete;

  const std::string &GetFolder() const { return folder_; }
  // The profile the back-end in use stores its texts under.
  std::string GetProfile() const;
  // A text as a project file holds it and reads it back: a compute
  // stage's work-group defines out, no leading white space.
  static std::string NormalText(const std::string &text);

  // --- drafts that earlier processes left ----------------------------------------------
  // Reads every draft of the folder whose process runs no more, and
  // removes the temporary files of writes that a killed process left. One
  // that cannot be read, is damaged, of another format or another user's is
  // logged (one line), listed in GetUnusableDrafts and left where it is. A
  // damaged one that names its project file (QVDraft::damage) is a left
  // draft as well: it holds that file as a whole when it opens, and its
  // work, when it reads, can be opened; no other draft replaces it.
  void FindLeftDrafts();
  const std::vector<QVDraft> &GetLeftDrafts() const { return left_; }
  struct Unusable {
    std::string file;
    std::string reason;
  };
  const std::vector<Unusable> &GetUnusableDrafts() const { return unusable_; }
  void AddUnusable(const std::string &file, const std::string &reason);
  // The drafts of the project file at the path (links resolved): the left
  // ones, those this process kept of documents it closed (read once every
  // write before is done), and the marks of an open document of that file;
  // newest first, but for damaged marks, which come before every other
  // mark: what they held is not known, so they hold the file as a whole. None for an empty path. The folder is looked at again
  // first: drafts left since the start by a process that ran then (another
  // instance, with a runtime folder of its own) are read as the start
  // reads them; those read before are not read again.
  std::vector<QVDraft> FindDrafts(const std::string &path);
  // How a draft came to be left, for the messages: the reason a document
  // was held for when its draft says it still is (QVDraft::held), else how
  // its process ended.
  Reason ReasonOf(const QVDraft &draft) const;
  // Of the drafts of one file, those a draft put back in their place may
  // replace: the marks (no project text) but `taken`'s own file. A draft of
  // unsaved work is never replaced by another draft of the same file, newer
  // or not; it stays for the user to open or put aside; nor is a damaged
  // one, which goes only once it is taken itself (or put aside).
  static std::vector<std::string> Replaceable(const std::vector<QVDraft> &drafts,
                                              const std::string &taken);
  // The folder beside the drafts' where drafts the user put aside go.
  std::string GetSetAsideFolder() const;
  // Puts a left or unusable draft aside for good: moves the file out of the
  // drafts folder into GetSetAsideFolder (made private), under its own name
  // or, when one of that name is there, a name with a number; no start
  // finds it again, and nothing is deleted. True with *moved the new path;
  // false with *error saying why, the file where it was. Either way it is
  // off the lists of left and unusable drafts only once moved.
  bool SetAside(const std::string &file, std::string &moved, std::string &error);

  // --- the drafts of the open documents -----------------------------------------------
  // Starts keeping a document. Its stage texts now are good (a file's as
  // opened; a new document's); with `opening` (a project file just opened)
  // it has not drawn yet, and its mark is written at once, holding its
  // first draw until it is on the disk.
  void Open(const QVDocument &document, const QVEditorDocumentView &editor, bool opening);
  // After Open: the document was opened from the file at the path but
  // stays untitled (the automatic save file), so that a save asks for a
  // name. Its drafts and marks are still that file's, keyed by its path,
  // until it is saved elsewhere; it has not drawn yet, and its mark is
  // written at once, holding its first draw until it is on the disk.
  void OpenedFrom(const QVDocument &document, const QVEditorDocumentView &editor,
                  const std::string &path);
  // After Open: the document was rebuilt from `draft`'s project text
  // (`rebuilt`), or opened from its file, to which the draft's marks apply
  // where the file's texts are the ones they name. Takes the draft's good
  // texts, holds and drawn state, and the draft's file (and `alsoReplaces`)
  // go once the document's own draft is on the disk. Returns the held
  // texts (of every back-end) for the caller to put in place, and whether
  // the document is held as a whole. Marks of a file that changed since
  // they were written (its bytes differ from their stamp's; a file only
  // touched is the same file) hold only the texts they name word for
  // word, wherever in the file such a text now is (by digest); a mark of a
  // run of slow frames names the texts that drew during the run
  // (QVDraft::runTexts), all held while the file holds each of them word
  // for word (changed outside them or not), none otherwise. A document
  // held as a whole for a stall, slow frames or a second stop stays held
  // for that reason in its drafts until the user edits it or asks for it.
  // A document rebuilt under another file than the draft's (an untitled
  // copy) leaves the draft's marks of its file in place, as a mark of that
  // file.
  struct Adopted {
    std::vector<Hold> holds;
    bool heldWhole = false;
    // Opened from its file, which was replaced on the disk since the
    // draft's marks were written: the document that they would hold as a
    // whole opens as it is.
    bool fileChanged = false;
  };
  Adopted Adopt(const QVDocument &document, const QVEditorDocumentView &editor,
                const QVDraft &draft, bool rebuilt,
                const std::vector<std::string> &alsoReplaces = {});
  // The document is closed or replaced. Its draft stays when it holds what
  // its file does not (unsaved changes the user did not drop) or marks of
  // texts that have not drawn; FindDrafts finds it again.
  void Close(const QVDocument &document, const QVEditorDocumentView *editor);
  // The document's file holds the editors' texts now: its marks are what
  // has not drawn of it. Saved to another file than before: the marks of
  // the file before stay, as a mark of that file, while they hold
  // anything back or a run of slow frames of the document lasts.
  void Saved(const QVDocument &document, const QVEditorDocumentView &editor);
  // The user chose to drop the document's unsaved changes ("Don't Save"):
  // no draft keeps them; the file's marks stay.
  void Dropped(const QVDocument &document, const QVEditorDocumentView &editor);
  // Before an edited text of the document is evaluated: the draft is
  // written when the document changed since the last write, and the next
  // draw waits for it.
  void BeforeEvaluation(const QVDocument &document, const QVEditorDocumentView &editor);
  // Looks for changes of the document: with `input` (the user gave input
  // since the last look) a change of its settings is written at once and
  // holds the next draw; any change is written when the last write is
  // kCheckInterval old (or failed). Allocates nothing unless it looks.
  void Check(const QVDocument &document, const QVEditorDocumentView &editor, bool input,
             double nowMilliseconds);
  static constexpr double kCheckInterval = 1000.0;
  // Whether the document may be drawn: no write of its own draft that it
  // waits for is under way (another document's writes do not count).
  bool MayDraw(const QVDocument &document) const;
  // A text of the document became a stage's source: once more frames have
  // drawn it, it is the stage's good text.
  void Stored(const QVDocument &document);
  // At the start of a frame that will draw the document: true once the
  // document has drawn kFramesToDraw frames since it opened or changed, and
  // CheckDrawn is due. Allocates nothing.
  bool Frame(const QVDocument &document) const;
  // After a frame that drew the document. Allocates nothing.
  void Drew(const QVDocument &document);
  // Around the part of a frame that draws the document, up to its swap:
  // the writing thread watches it, and marks the document's draft as
  // stalled during a run of frames that take seconds (QVDraftWriter).
  // Every frame of a document that has drawn as it is (kFramesToDraw
  // frames since it opened or last changed) is watched, those after an
  // evaluation that changed nothing it draws (a save, Ctrl+R of the same
  // texts, a back-end switch to texts that drew) too; a stall of what has
  // not drawn is the holds' to answer, and starts the run afresh. Atomics
  // only: they allocate nothing and log nothing.
  void FrameStarted(const QVDocument &document);
  void FrameEnded();
  // A frame drawn is on the screen only frames later: the document's output
  // is shown from a ring of textures, and a driver may keep a frame or two
  // on its way. A text that stopped the program never gets this far.
  static constexpr int kFramesToDraw = 3;
  // What the stages draw now is good, the settings now have drawn, and
  // holds of texts that drew go; the draft is rewritten when that changes
  // it.
  void CheckDrawn(const QVDocument &document, const QVEditorDocumentView &editor);
  // The back-end in use changed: the next look, due at once, writes the
  // draft again.
  void RendererChanged();

  // --- held texts ----------------------------------------------------------------------
  // The text held back for the stage under the back-end in use, when the
  // stage's text now is that text; none otherwise.
  const std::string *GetHeld(const QVDocument &document, const QVPass &pass,
                             std::int32_t type) const;
  bool IsHeld(const QVDocument &document, const QVPass &pass, std::int32_t type,
              const std::string &text) const;
  // The user edited the stage or asked for it: its text under the back-end
  // in use is held back no more.
  void Release(const QVDocument &document, const QVPass &pass, std::int32_t type);
  // Ctrl+R / F5: every text of the document under the back-end in use;
  // a run of slow frames is judged afresh.
  void ReleaseAll(const QVDocument &document);
  // The held texts of the document under the back-end in use.
  std::vector<Hold> GetHolds(const QVDocument &document) const;
  // Why the document's texts are held (as its draft came to be).
  Reason GetReason(const QVDocument &document) const;

  // --- ending ----------------------------------------------------------------------------
  // At a clean exit: each open document's draft is written one last time
  // as ended cleanly (or goes when nothing is left to keep), the drafts of
  // closed documents say so too, and everything is on the disk before this
  // returns. A document whose frames ran over the stall limit as the
  // program quit keeps a draft that says so (Reason::SLOW at the next
  // start). When its changes were dropped ("Don't Save"), the texts of
  // the runs of slow frames that are not the file's are held, by digest,
  // should a file hold them again; and when each run drew such a text,
  // the file as saved did not run slow and opens. A run of the file's
  // texts alone (the changes were of a stage that did not draw, or of a
  // setting) holds the file as a whole, as after any quit during a run,
  // its mark naming the texts that drew.
  void Exit(const std::vector<std::pair<const QVDocument *, const QVEditorDocumentView *>> &open);

  // A failed write since the last call, once per run of failures: true
  // with its reason. Allocates nothing when there is none.
  bool TakeWriteFailure(std::string &error);
  // Whether the last write failed (until one succeeds again).
  bool WriteFailed() const { return writer_.Failed(); }
  // Waits until every write asked for is done.
  void WaitForWrites();

  // The draft of the document as it would be written now (for tests); none
  // for a document the keeper does not know.
  bool Collect(const QVDocument &document, const QVEditorDocumentView &editor,
               QVDraft &draft) const;
  // The file of the document's draft; empty for a document it does not
  // keep.
  std::string GetDraftFile(const QVDocument &document) const;

  // A hook for tests: the next writes fail with this reason (empty: none).
  void SetWriteFailureForTest(const std::string &reason);
  // A hook for tests: called on the writing thread before a file is
  // replaced or removed.
  void SetBeforeChangeForTest(std::function<void(const std::string &)> hook) {
    writer_.SetBeforeChangeForTest(std::move(hook));
  }
  // A hook for tests: every change of a draft file waits this long first.
  void SetWriteDelayForTest(int milliseconds) { writer_.SetWriteDelayForTest(milliseconds); }
  // A hook for tests: the writer, whose watch's clock and writes a test
  // moves on and counts.
  QVDraftWriter &GetWriterForTest() { return writer_; }

private:
  // pass serial, stage type, profile
  using StageKey = std::tuple<std::uint64_t, std::int32_t, std::string>;
  struct Kept {
    std::uint64_t serial = 0;
    std::string file; // this process's file of the document
    std::string path; // the document's file, links resolved, as last seen
    std::string opened; // the same as the user named it (made absolute)
    // The file an untitled document was opened from (the automatic save
    // file), whose drafts it keeps.
    std::string untitledFrom;
    // The file as opened or last saved, to tell a change by someone else.
    std::optional<QVDraft::FileStamp> stamp;
    std::map<StageKey, std::string> good;
    std::map<StageKey, std::string> held;
    // The settings digest that drew whole frames; empty while none did.
    std::string drawnSettings;
    // The settings digest seen at the last look, and when the last look of
    // the interval was.
    std::string settings;
    double lastLook = -1.0e18;
    // What the last draft asked for saw: the newest editor edit, the
    // settings and the keeper's own count of changes.
    std::uint64_t version = 1;
    std::int64_t writtenEditTime = -1;
    std::string writtenSettings;
    std::uint64_t writtenVersion = 0;
    std::uint64_t lastIssued = 0;
    // The file as opened or saved: its settings digest, its passes' order
    // (by serial), whether it has drawn, and its texts that had not (by
    // the file's pass order).
    std::string fileSettings;
    std::vector<std::uint64_t> fileOrder;
    bool fileDrawn = false;
    std::vector<QVDraftHold> fileHolds;
    // The digests of the file's texts as opened or saved (NormalText), by
    // stage and profile; empty when not known (work put back from a draft):
    // what of the document's texts is not the file's.
    std::map<StageKey, std::string> fileTexts;
    // "Don't Save", while nothing changed since.
    bool dropped = false;
    std::int64_t droppedEditTime = 0;
    std::string droppedSettings;
    std::uint64_t droppedVersion = 0;
    Reason reason = Reason::STOPPED;
    // Held as a whole for what an earlier process went through with it (a
    // stall, slow frames, a second stop), until the user edits it or asks
    // for it: each draft says so (QVDraft::held).
    QVDraft::Held heldFor = QVDraft::Held::NONE;
    // Frames since the document opened or changed, while a look at what
    // drew is due.
    bool checkDue = true;
    int frames = 0;
    // Whether its frames are watched: it has drawn as it is, and nothing
    // it draws changed since.
    bool watched = false;
    // The document's text without its stage sources (taken at each look),
    // each slot's pass serial and stage type, and the texts of the slots
    // as last taken (an editor's own while it shows a text its stage does
    // not hold), with the edit times of the editors they came from.
    std::shared_ptr<const QVLoader::DocumentLayout> layout;
    std::vector<std::pair<std::uint64_t, std::int32_t>> slotStages;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const std::string>> texts;
    std::map<std::pair<std::string, std::string>, std::int64_t> textTimes;
    std::uint64_t textsVersion = 0;
    // The texts found to be their stages' good ones (or not held), kept so
    // that an unchanged text is not compared again; emptied whenever the
    // good or held texts change.
    mutable std::map<StageKey, std::shared_ptr<const std::string>> settled;
    // The write the next draw waits for.
    std::uint64_t gate = 0;
    // Files that go once this document's draft is on the disk.
    std::vector<std::string> replaces;
    // Put back after an unclean end, and not edited or asked for since
    // (QVDraft::recovered); a save changes nothing that draws.
    bool recovered = false;
    // The editors' count of the user's edits when it was put back.
    std::uint64_t recoveredEdits = 0;
  };
  using Job = QVDraftWriter::Job;
  // A stage text that is not its stage's good text, or is held.
  struct Suspect {
    std::size_t pass = 0;
    std::int32_t type = 0;
    std::string renderer;
    std::shared_ptr<const std::string> text;
    std::optional<std::string> good;
  };

  // The absolute path with links resolved, so that one file named two
  // ways is one document; the path as it is when that cannot be worked
  // out. For comparing only: a draft names the path as opened.
  static std::string CanonicalPath(const std::string &path);
  // Reads one file of the folder as FindLeftDrafts does: a left draft, an
  // unusable one (logged), or a running process's (noted, for a later
  // look).
  void ReadCandidate(const std::string &path);
  // Reads the files of the folder that it holds now and that are not read
  // yet: new ones, and those of processes that have stopped since.
  void FindDraftsLeftSince();
  Kept *Find(const QVDocument &document);
  const Kept *Find(const QVDocument &document) const;
  // Takes the document's layout anew; the digest of its settings (the
  // layout, sources left out).
  std::string Look(const QVDocument &document, Kept &kept) const;
  // Takes the slots' texts that changed since they were last taken (all
  // with `all`).
  void TakeTexts(const QVDocument &document, const QVEditorDocumentView &editor, Kept &kept,
                 bool all) const;
  std::int64_t EditTime(const QVDocument &document, const QVEditorDocumentView &editor) const;
  // The user's edits in the document's editors, all told: an editor that
  // loads a text (a back-end switch, say) adds none.
  std::uint64_t EditCount(const QVDocument &document, const QVEditorDocumentView &editor) const;
  // Good texts for the stages without one yet (passes added since), from
  // what they draw.
  void NoteNewStages(const QVDocument &document, Kept &kept) const;
  std::vector<Suspect> Suspects(const QVDocument &document, const Kept &kept) const;
  // Whether every stage of the document draws its good text under the
  // back-end in use, with the settings that drew.
  bool DrawsAsDrawn(const QVDocument &document, Kept &kept) const;
  // The digests of the texts last taken, as fileTexts keeps them.
  std::map<StageKey, std::string> TextDigests(const Kept &kept) const;
  // Whether the document's changes were dropped ("Don't Save") and nothing
  // changed since.
  bool IsDropped(const QVDocument &document, const QVEditorDocumentView &editor,
                 const Kept &kept) const;
  // Tells the writer what the document's frames draw now (digests by
  // the file's pass order), once they are watched.
  void TellDrawing(const QVDocument &document, const Kept &kept);
  // Whether the file holds the text word for word in a stage of its type.
  static bool InFile(const Kept &kept, const QVDraftHold &text);
  // Whether each run of slow frames of the document drew a text its file
  // does not hold: what ran slow then went with work that was dropped.
  bool RanOnDropped(const Kept &kept) const;
  // The texts that drew during the document's runs of slow frames and
  // that the file does not hold (dropped work), held by digest
  // (QVDraftHold::slow) in the file's marks `holds` (no stage named twice).
  void AddSlowHolds(const Kept &kept, std::vector<QVDraftHold> &holds) const;
  // The draft of the document from what was last taken, with the
  // document's layout and texts for the thread.
  Job Snapshot(const QVDocument &document, const QVEditorDocumentView &editor, const Kept &kept,
               bool ended) const;
  // Writes when the document changed since the last write (or `force`);
  // with `gate`, the next draw waits for the write.
  void WriteIfChanged(const QVDocument &document, const QVEditorDocumentView &editor, Kept &kept,
                      bool gate, bool force, bool ended = false, bool closing = false);
  void Queue(Job job);
  // The path the document's draft names: its file as the user named it, or
  // the file an untitled document was opened from.
  std::string DraftPath(const QVDocument &document, const Kept &kept) const;
  // Writes a mark of the file at the path alone (into `file`, or a file of
  // its own when empty), owned by this process and found by FindDrafts;
  // with `runOf`, it goes with that document's run of slow frames
  // (QVDraftWriter::Job::runOf).
  void KeepMarks(const std::string &path, bool fileDrawn, const std::vector<QVDraftHold> &fileHolds,
                 const std::optional<QVDraft::FileStamp> &stamp, std::string file,
                 std::uint64_t runOf = 0);

  std::string folder_;
  std::string name_;
  const std::string &renderer_;
  Poco::Logger &logger_;
  v::native::ProcessIdentity self_;
  std::vector<Kept> kept_;
  std::vector<QVDraft> left_;
  std::vector<Unusable> unusable_;
  // The files read as left or unusable drafts, and those of processes that
  // ran when they were read (with their owners): what a later look at the
  // folder reads again only once their owner runs no more.
  std::set<std::string> read_;
  std::map<std::string, v::native::ProcessIdentity> running_;
  // FindLeftDrafts looked at the folder; it refused what stood there.
  bool looked_ = false;
  bool folderRefused_ = false;
  // This process's drafts of documents it closed.
  std::vector<std::string> closed_;
  std::uint64_t nextGeneration_ = 1;
  // Counts what changed stage sources other than an edit (an evaluation, a
  // back-end switch, a save): the texts are all taken again after one.
  std::uint64_t sourcesVersion_ = 1;
  // At a clean exit: the document whose frames ran over the stall limit.
  std::uint64_t slowAtExit_ = 0;

  // Declared last: its thread ends before anything above goes.
  QVDraftWriter writer_;
};

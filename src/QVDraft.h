#pragma once

#include "v/native/v_ProcessIdentity_LINUX.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A stage text that has not drawn a frame: where it is (its pass's place in
// the document, the stage type, the back-end whose profile holds it), the
// digest of the text as the document holds it (QVDraft::Digest), and the
// last text of the stage known to have drawn under that back-end, which the
// stage draws while the text is held; none when no text of the stage is
// known to have drawn.
struct QVDraftHold {
  std::int32_t pass = 0;
  std::int32_t type = 0; // v::ShaderStage::Type
  std::string renderer;
  std::string digest;
  std::optional<std::string> good;
  // The text ran over the stall limit as the program quit, in work the
  // user then dropped ("Don't Save"): it drew, slowly, and is held by its
  // digest wherever a file holds it again. Absent in older drafts: false.
  bool slow = false;

  bool operator==(const QVDraftHold &other) const;
};

// What the program keeps of one open document while it runs, in a file of
// the user's state folder, so that a process that is killed, crashes or
// loses power while a shader holds it leaves the document for the next
// start, and so that nothing that never drew is drawn again unasked.
//
// A draft holds two things:
// - the document as a save would write it (`project`, a whole project text
//   with the editors' texts), while it has changes its file does not hold
//   (or has no file): what a start puts back;
// - for the document and for its file as last saved, which of their stage
//   texts have not drawn a frame (holds) and whether the rest has drawn
//   (`drawn`, `fileDrawn`): what a start or a later open holds back.
// A draft without a project text is only such a mark for its file.
//
// The file is JSON, private to the user (mode 0600), and always whole. A
// draft names the process that keeps it (ProcessIdentity); once that
// process runs no more, the draft is left over and the next start takes
// it. A draft read from disk is outside input: Read checks the file (this
// user's own regular file, not a link, of at most kMaxFileBytes) and every
// field; FromJSON refuses the whole draft on the first fault. A damaged
// draft that still names its project file is not dropped for it: Read
// keeps what of it reads (DAMAGED), so that it holds its file rather than
// freeing it, and its unsaved work, when that reads, can be opened. Drafts
// of the first format (stage texts by pass index, no document) are refused
// as such, with a reason: their texts cannot be put in their place.
//
// A draft's size is bounded by what it holds of a document the loader
// accepts (QVLoader::kMaxTextBytes of text): its project text and the good
// texts of its two lists of holds are each at most that, and JSON doubles
// a text at most (the texts hold no control characters but tab, line feed
// and carriage return, each escaped in two bytes; quotes and backslashes
// the same). Write refuses a draft over the bound, so that whatever is
// written is read back.
class QVDraft {
public:
  static constexpr std::size_t kMaxTextBytes = std::size_t{256} << 20;
  static constexpr std::size_t kMaxFileBytes = 2 * 3 * kMaxTextBytes + (std::size_t{16} << 20);
  // The longest path a draft names (PATH_MAX).
  static constexpr std::size_t kMaxPathBytes = 4096;
  // A document of more passes than this is no draft of this program.
  static constexpr std::int32_t kMaxPasses = 1024;
  static constexpr std::size_t kMaxHolds = 6 * 8 * static_cast<std::size_t>(kMaxPasses);
  static constexpr const char *kExtension = ".draft";

  v::native::ProcessIdentity owner;
  // When the draft was written, in milliseconds since 1970 (UTC).
  std::int64_t written = 0;
  // The project file the document was opened from or saved to, as the
  // user named it (links not resolved, so that files beside a link stay
  // beside it); empty for an untitled document. Any bytes a file name may
  // hold: a name that is not UTF-8 is written as its bytes besides.
  std::string documentPath;
  // The size, modification time and content of that file as opened or
  // last saved; none when unknown (a draft of an earlier build): a file
  // whose bytes differ now was changed by someone else since.
  struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0; // microseconds since 1970
    // The lower-case hexadecimal MD5 of the file's bytes; empty when
    // unknown (a draft of an earlier build, or a file larger than the
    // loader reads, whose bytes are not read for it). Read in either case;
    // a value that is no MD5 reads as unknown: size and time decide.
    std::string digest;
    bool operator==(const FileStamp &other) const {
      return size == other.size && modified == other.modified && digest == other.digest;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
  };
  std::optional<FileStamp> fileStamp;
  // The stamp of the file at the path now, its digest with it; none when it
  // cannot be read.
  static std::optional<FileStamp> StampOf(const std::string &path);
  // Whether `now` is the file `then` was taken of: a file touched, synced
  // or checked out again with the same bytes is the same file. The same
  // size and time answer at once; otherwise the bytes decide, by digest.
  // A stamp without a digest (a draft of an earlier build) is the same file
  // only at the same size and time.
  static bool SameFile(const FileStamp &then, const FileStamp &now);
  // The same for the file at the path now, whose bytes are read only when
  // its size is `then`'s and its time is not; none when it cannot be read
  // (missing, or no regular file).
  static std::optional<bool> SameFileAt(const std::string &path, const FileStamp &then);
  // The back-end in use when the draft was written.
  std::string renderer;
  // Written as the program ended cleanly (a quit, a termination request):
  // what it holds back was not being drawn when the program stopped.
  bool ended = false;
  // Written while a frame of the document had run for seconds and not
  // ended (the window stalled); taken back when it ends. Left by a process
  // that did not end cleanly, the document opens held as a whole. Absent
  // in older drafts: false.
  bool stalled = false;
  // The document was put back from a draft of a process that did not end
  // cleanly, and nothing was edited or asked for since: should this
  // process not end cleanly either (a crash inside the driver leaves no
  // time for a stall mark), the next start holds it as a whole. Absent in
  // older drafts: false.
  bool recovered = false;
  // Why the document was held as a whole when the draft was written, when
  // that was for what an earlier process went through with it (a stall,
  // slow frames at a quit, a second stop) and it has been neither edited
  // nor asked for since: the next start holds it for that reason still,
  // not for having been quit or stopped before it drew. Absent in older
  // drafts: NONE. UNREADABLE: held because a draft of it could not be read
  // whole (see `damage`). UNKNOWN: a reason this build does not know (a
  // damaged draft, or one of a later version), which holds it all the
  // same; written back as "unknown".
  enum class Held { NONE, STALLED, SLOW, STOPPED_AGAIN, UNREADABLE, UNKNOWN };
  Held held = Held::NONE;

  // Why the draft could not be read whole; empty when it could. A damaged
  // draft (Read's DAMAGED) keeps what could be read of it: its file, the
  // project file it names, its owner and time when they read, and its
  // unsaved work when that reads (`workUnread` when it does not). Nothing
  // of what had drawn reads from it, so it holds its document and its
  // file as a whole.
  std::string damage;
  bool workUnread = false;

  // The whole project text of the document; none for a mark.
  std::optional<std::string> project;
  // Whether the project's document has drawn whole frames as it is, apart
  // from the held texts. False for a document whose last change had not
  // drawn (or that had not drawn since it was opened): it opens held.
  bool drawn = false;
  std::vector<QVDraftHold> holds;
  // The same for the file as last saved (or opened): what opening it again
  // holds back. Only with a document path.
  bool fileDrawn = false;
  std::vector<QVDraftHold> fileHolds;
  // With `stalled`: the texts that drew during the run of slow frames, by
  // digest (the file's pass order), no good text with them. A file
  // changed since outside its texts keeps every such text held that it
  // still holds word for word. Absent in older drafts: none.
  std::vector<QVDraftHold> runTexts;

  // The file the draft was read from; empty for one not read.
  std::string file;

  // The lower-case hexadecimal MD5 of a text, as holds name texts.
  static std::string Digest(const std::string &text);

  // The text of the file, without any other state of this process.
  std::string ToJSON() const;
  // False, with *error saying why, when the text is no draft of this
  // program or a field is missing or out of range; `draft` is then as it
  // was.
  static bool FromJSON(const std::string &json, QVDraft &draft, std::string &error);

  // Writes the draft to the path (in a folder the caller made private),
  // replacing any file there whole and flushed to the disk; false with
  // *error saying why (a draft over kMaxFileBytes among them). Its
  // temporary file names this process.
  bool Write(const std::string &path, std::string &error) const;

  enum class ReadResult {
    OK,
    // Missing, a link, no regular file, or over kMaxFileBytes.
    UNREADABLE,
    // A file of another user.
    FOREIGN,
    // Not a draft of this program, or damaged.
    CORRUPT,
    // A draft of the first format.
    OLD_FORMAT,
    // A draft of this program that names its project file, with a field
    // that cannot be read: `draft` holds what could be read (`damage`).
    DAMAGED,
  };
  // Reads the draft at the path into `draft` (its `file` the path); on any
  // result but OK and DAMAGED `draft` is as it was; on any but OK *error
  // says why.
  static ReadResult Read(const std::string &path, QVDraft &draft, std::string &error);

  // The paths of the folder's entries whose names end with kExtension, in
  // name order; none when the folder cannot be read.
  static std::vector<std::string> List(const std::string &folder);
};

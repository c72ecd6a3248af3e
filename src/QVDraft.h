#pragma once

#include "v/native/v_ProcessIdentity_LINUX.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One stage's texts in a draft: where the stage is (its pass's place in the
// document, that pass's kind and name, the stage type), the back-end whose
// profile the text is for, and what it holds.
struct QVDraftStage {
  std::string renderer;
  std::int32_t pass = 0;
  std::int32_t passType = 0; // QVPass::RENDER or QVPass::COMPUTE
  std::string passName;
  std::int32_t type = 0; // v::ShaderStage::Type
  // What the stage's code editor showed.
  std::string text;
  // The last text of the stage that drew a whole frame, as its editor shows
  // it; none when no text of the stage is known to have drawn one.
  std::optional<std::string> good;

  bool operator==(const QVDraftStage &other) const;
};

// The edited stage texts of one open document, in a file of the user's state
// folder: what the program keeps of unsaved work while it draws, so that a
// process that is killed, crashes or loses power while a shader holds it
// leaves the texts for the next start. The file is JSON, private to the user
// (mode 0600), and always whole: it is written beside its place and renamed
// there.
//
// A draft names the process that keeps it (ProcessIdentity); once that
// process runs no more, the draft is left over and the next start takes it.
// A draft read from disk is outside input: Read checks the file (this
// user's own regular file, not a link, of at most kMaxFileBytes) and every
// field, and refuses the whole draft on the first fault.
class QVDraft {
public:
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
  // A document of more passes than this is no draft of this program.
  static constexpr std::int32_t kMaxPasses = 1024;
  static constexpr std::size_t kMaxStages = 6 * kMaxPasses;
  static constexpr const char *kExtension = ".draft";

  v::native::ProcessIdentity owner;
  // The project file the document was opened from or saved to; empty for
  // an untitled document.
  std::string documentPath;
  // The back-end in use when the draft was written; its stages are the
  // ones the editors showed (those of other back-ends were edited before a
  // switch).
  std::string renderer;
  // Whether the document had drawn its first frames. A draft that says no
  // was written as the document was opened: its process stopped before the
  // document drew.
  bool drawn = false;
  // Whether the program ended cleanly (asked to quit without a question)
  // and kept the draft for texts that were not saved: none of them was
  // being drawn when it stopped. A document that had not drawn yet is
  // still not to be drawn unasked.
  bool ended = false;
  std::vector<QVDraftStage> stages;

  // The file the draft was read from; empty for one not read.
  std::string file;

  std::string ToJSON() const;
  // False, with *error saying why, when the text is no draft of this
  // program or a field is missing or out of range; `draft` is then as it
  // was.
  static bool FromJSON(const std::string &json, QVDraft &draft, std::string &error);

  // Writes the draft to the path (in a folder the caller made private),
  // replacing any file there whole, without flushing it to the disk (the
  // caller does, or not); false with *error saying why.
  bool Write(const std::string &path, std::string &error) const;

  enum class ReadResult {
    OK,
    // Missing, a link, no regular file, or too large.
    UNREADABLE,
    // A file of another user.
    FOREIGN,
    // Not a draft of this program, or damaged.
    CORRUPT,
  };
  // Reads the draft at the path into `draft` (its `file` the path); on any
  // result but OK `draft` is as it was and *error says why.
  static ReadResult Read(const std::string &path, QVDraft &draft, std::string &error);

  // The paths of the folder's entries whose names end with kExtension, in
  // name order; none when the folder cannot be read.
  static std::vector<std::string> List(const std::string &folder);
};

#pragma once

#include <cstddef>
#include <string>

// Files that a user or a document named. The path may point anywhere: at a
// folder, a device, a pipe without a writer (which would block a plain open
// forever) or a file far larger than any document. Only a regular file is
// read, and only up to a size the caller accepts; only a regular file that
// is not marked read-only is replaced.
namespace v::native {

enum class ReadFileResult {
  OK,
  // Missing, not a regular file, or not readable by this process.
  NOT_READABLE,
  // A regular file larger than the caller's limit; nothing was read.
  TOO_LARGE,
  // Opened, but reading failed part-way.
  READ_ERROR,
  // A regular file of another user, refused by ReadOwnRegularFile.
  NOT_OWNED,
};

// Reads the whole regular file at `path` into `out` (replaced). On any
// result but OK, `out` is empty and *error (when given) says why.
ReadFileResult ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &out,
                               std::string *error = nullptr);

// The same for a file the program keeps for this user: a symbolic link at
// the path is not followed (NOT_READABLE), and a file another user owns is
// refused (NOT_OWNED).
ReadFileResult ReadOwnRegularFile(const std::string &path, std::size_t maxBytes, std::string &out,
                                  std::string *error = nullptr);

// Makes the folder at the absolute `path` with each missing folder on the
// way (mode 0700 for those it makes), and makes sure the last one is a
// folder of this user's (not a link) that no one else may enter, taking
// away other users' access where it had any. False, with *error saying
// why, otherwise: what stands in the folder's place is named as
// CheckPrivateFolder names it, so that a user can move what the folder
// held back where it belongs.
bool MakePrivateFolder(const std::string &path, std::string *error = nullptr);

// Whether `path` names a folder of this user's (not a link) that no one
// else may enter. Changes nothing.
enum class PrivateFolder {
  OK,
  MISSING,
  // Something else stands there; *what (when given) names it as the user
  // reads it: "a symbolic link to '<target>'", "a file", "a special file
  // (a socket, a pipe or a device)", "a folder of another user", "a folder
  // others can read", "a folder others can write to", "a folder others can
  // enter", or why it cannot be looked at.
  REFUSED,
};
PrivateFolder CheckPrivateFolder(const std::string &path, std::string *what = nullptr);

// True when `path` names a regular file (after symbolic links) that this
// process may write and that carries at least one write permission bit: a
// file marked read-only counts as such even for a user whom the system would
// let write it.
bool IsWritableRegularFile(const std::string &path);

// The path with every symbolic link resolved, so that a file replaced by a
// rename is the link's target and not the link; `path` itself when it cannot
// be resolved (it does not exist yet, say).
std::string ResolveLinks(const std::string &path);

} // namespace v::native

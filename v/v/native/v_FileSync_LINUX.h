#pragma once

#include <string>

// Making a written file survive a power loss: the data of a file renamed over
// another may still sit in memory when the rename reaches the disk, which
// leaves an empty file behind. Flush the new file before the rename and its
// folder after it.
namespace v::native {

// Flushes the folder's list of names, so that a file created or renamed in
// it is found after a power loss. False when the folder cannot be opened or
// flushed; *error (when given) then says why.
bool SyncFolder(const std::string &path, std::string *error = nullptr);

// Replaces the file at `target` (a path without links: callers resolve
// them) with `bytes`, so that any failure, crash or power loss leaves the
// earlier file whole or the new one, never a mix:
// - the bytes go to a new file of a random name beside the target, created
//   exclusively (never through a link someone put there);
// - it takes the target's permission bits, and its owner and group where
//   this process may give them; a new target gets the bits the user's
//   umask gives a new file;
// - it is written whole and flushed, then renamed over the target, and the
//   folder is flushed (a failure of that last step is only reported in
//   *folderError).
// False, with the new file removed and *error saying why, when the target
// could not be replaced.
bool ReplaceFile(const std::string &target, const std::string &bytes, std::string *error = nullptr,
                 std::string *folderError = nullptr);

// The same replacement for a file only this user may read (mode 0600
// whatever the earlier file had), but without the flushes: a killed or
// crashed process leaves the new file at once, at the cost of a write to
// the page cache, and FlushFile (from another thread, say) makes it survive
// a power loss as well.
bool ReplacePrivateFileUnflushed(const std::string &target, const std::string &bytes,
                                 std::string *error = nullptr);

// Flushes the file's data and its folder's list of names. False, with
// *error saying why, when either fails; a link is not followed.
bool FlushFile(const std::string &path, std::string *error = nullptr);

} // namespace v::native

#pragma once

#include <string>

// Making a written file survive a power loss: the data of a file renamed over
// another may still sit in memory when the rename reaches the disk, which
// leaves an empty file behind. Flush the new file before the rename and its
// folder after it.
namespace v::native {

// Flushes the file's data and size to the disk. False when the file cannot
// be opened or flushed; *error (when given) then says why.
bool SyncFile(const std::string &path, std::string *error = nullptr);

// Flushes the folder's list of names, so that a file created or renamed in
// it is found after a power loss. False, with *error, as above.
bool SyncFolder(const std::string &path, std::string *error = nullptr);

} // namespace v::native

#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Reading files that come from outside the program (images, linked shader
// sources): only regular files are opened, and the open never blocks, so a
// path cannot point a reader at a pipe without a writer or an endless device.
namespace v::native {

// The file opened for reading as raw bytes, or null when it cannot be
// opened or is not a regular file. The caller closes it.
std::FILE *OpenRegularFile(const std::string &path);

enum class ReadResult {
  OK,
  // Missing, unreadable, or not a regular file.
  NOT_READABLE,
  // Larger than the limit; nothing was read.
  TOO_LARGE,
};

// Every byte of a regular file of at most `maxBytes` bytes into `bytes`
// (left empty on failure).
ReadResult ReadRegularFile(const std::string &path, std::size_t maxBytes, std::string &bytes);

} // namespace v::native

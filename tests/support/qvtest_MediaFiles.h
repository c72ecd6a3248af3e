#pragma once

// Media files made at test time through libavformat and libavcodec.

#include <functional>
#include <string>

namespace qvtest {

// A video of `frames` frames of width x height at `fps`, stored as FFV1
// (yuv420p) in the container ("avi", "matroska"); frame i has the luma
// luma(i) everywhere and neutral chroma. False when it cannot be written.
bool WriteVideo(const std::string &path, const std::string &container, int width, int height,
                int frames, int fps, const std::function<int(int)> &luma);

// One second of silence as 16-bit PCM in the container ("wav", "matroska"):
// a file without a picture.
bool WriteAudio(const std::string &path, const std::string &container);

} // namespace qvtest

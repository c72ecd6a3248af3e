#pragma once

// Media files made at test time through libavformat and libavcodec.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

// A video of `frames` frames of width x height at `fps`, stored as FFV1
// (yuv420p) in the container ("avi", "matroska"); frame i has the luma
// luma(i) everywhere and neutral chroma. False when it cannot be written.
bool WriteVideo(const std::string &path, const std::string &container, int width, int height,
                int frames, int fps, const std::function<int(int)> &luma);

// One second of silence as 16-bit PCM in the container ("wav", "matroska"):
// a file without a picture.
bool WriteAudio(const std::string &path, const std::string &container);

// One 4:2:2 JPEG picture as a camera sends it, made by libavcodec's MJPEG
// encoder at the quantiser `quality` (2 fine .. 31 coarse): `value(plane, x,
// y)` gives each sample of the Y, U and V planes (U and V of width
// ceil(width / 2)). Empty when it cannot be made.
std::vector<std::uint8_t> EncodeJPEG(int width, int height, int quality,
                                     const std::function<std::uint8_t(int, int, int)> &value);

} // namespace qvtest

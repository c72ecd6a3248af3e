#pragma once

#include "v/v_VarMap.h"

#include <cstdint>

namespace v {
class Texture2D;
}

// The size of the recorded image: width, height and channels per pixel.
struct QVRecorderFrameSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channels = 0;
};

// What the document renderer hands its output frames to while a recording
// runs. The creator fills `settings` before Start: "fmt" (integer, file
// format: 1 TGA, 2 BMP, anything else PNG) and "max" (integer, the number
// of frames after which AddFrame asks to stop; 0 for no limit).
class QVRecorder {
public:
  virtual ~QVRecorder() = default;

  // Begins a recording of frames of that size.
  virtual void Start(const QVRecorderFrameSize &size) = 0;
  // Ends it once every queued frame is written.
  virtual void Stop() = 0;
  // Offers one rendered frame; false asks the caller to stop recording.
  virtual bool AddFrame(v::Texture2D *texture) = 0;

  v::VarMap settings;
};

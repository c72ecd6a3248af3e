#pragma once

#include "v/v_VarMap.h"

#include <cstdint>

namespace v {
class Texture2D;
}

// The size of the frames of one recording.
struct QVRecorderFrameSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channels = 0;
  // The rows as the context reads them back run bottom row first (the
  // output on a back-end that keeps images top row first): the recorder
  // turns each frame so that its files stand as the output is shown.
  bool bottomRowFirst = false;
};

// Records the rendered output of the current document. The document
// renderer starts and stops it and offers it each rendered frame while
// recording is on; all four operations run on the main thread.
class QVRecorder {
public:
  virtual ~QVRecorder() = default;

  // Begins a recording of frames of that size; nothing while one runs.
  virtual void Start(const QVRecorderFrameSize &size) = 0;
  // Ends the recording once every frame taken so far is written; nothing
  // while idle.
  virtual void Stop() = 0;
  // Offers one rendered frame. False when the recording should end: the
  // caller then stops it.
  virtual bool AddFrame(v::Texture2D *texture) = 0;

  // Filled by the creator before Start; read at Start. "fmt" (int, default
  // 0): 1 TGA, 2 BMP, anything else PNG. "max" (int, default 0): the number
  // of frames after which AddFrame asks to stop; 0 means no limit.
  v::VarMap settings;
};

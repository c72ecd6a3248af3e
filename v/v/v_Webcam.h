#pragma once

#include "v/v_Event.h"
#include "v/v_WebcamImpl.h"

#include <functional>
#include <memory>

namespace v {

// One camera capture. As an event it tells its handlers, on the main thread
// from the implementation's Update, that the image size, rotation or
// capture state changed. Every operation is the implementation's: reach it
// through `impl`.
class Webcam : public Event<VoidEventArg> {
public:
  // Makes the implementation of a new capture.
  using ImplFactory = std::function<std::unique_ptr<WebcamImpl>(Webcam &owner)>;

  // The platform's capture chosen by the factory; without one, a capture
  // that never delivers a frame (WebcamImpl).
  Webcam();
  ~Webcam() override;

  // Sets the factory of later captures (an empty one restores the default).
  static void SetImplFactory(ImplFactory factory);

  // Owned; never none.
  std::unique_ptr<WebcamImpl> impl;
};

} // namespace v

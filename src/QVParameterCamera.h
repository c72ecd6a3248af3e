#pragma once

#include "QVParameterTexture2D.h"

#include "v/v_Event.h"
#include "v/v_WebcamDevice.h"
#include "v/v_WebcamFormat.h"

#include <memory>
#include <string>

namespace v {
class Webcam;
class Webcams;
} // namespace v

// A camera captured into the texture uniform. Capture starts at the first
// update; the newest frame reaches the texture in each update, on the main
// thread. A camera that is not connected, or that is unplugged, gives way
// to the default camera (the empty id).
class QVParameterCamera : public QVParameterTexture2D {
public:
  QVParameterCamera(const std::string &displayName, const std::string &variableName);
  ~QVParameterCamera() override;

  const std::string &GetDeviceID() const;
  const v::WebcamFormat &GetFormat() const;
  // An id the registry does not list becomes the empty id. On a change the
  // texture is unlinked, the capture told and settingsChanged fired.
  void SetDeviceID(const std::string &id);
  // On a change of width, height or frame rate (compared exactly) the
  // capture is told and settingsChanged fired.
  void SetFormat(const v::WebcamFormat &format);

  bool IsStarted() const { return started_; }

  // The capture, whose event tells when its formats or state changed.
  v::Webcam &GetCamera() { return *camera_; }

  // Links the capture's texture and fires valueChanged every frame, since
  // the texture's content changes without the texture changing.
  void Update() override;

private:
  bool OnDeviceRemoved(void *sender, v::WebcamDevice &device);

  std::unique_ptr<v::Webcam> camera_;
  // The registry the removal handler is attached to; it outlives the
  // parameter (it lives until the process ends).
  v::Webcams *webcams_ = nullptr;
  bool started_ = false;
};

#pragma once

#include "v/v_WebcamFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {

class Texture2D;
class Webcam;

// What a camera implementation does for its Webcam. This base is the
// implementation of a platform without camera capture: it remembers the
// requested camera and format (so they survive a project's load and save)
// and never delivers a frame.
class WebcamImpl {
public:
  explicit WebcamImpl(Webcam &owner);
  virtual ~WebcamImpl();
  WebcamImpl(const WebcamImpl &) = delete;
  WebcamImpl &operator=(const WebcamImpl &) = delete;

  // The requested camera's id; empty: the first camera present.
  virtual const std::string &GetDeviceID() const;
  virtual void SetDeviceID(const std::string &id);
  // The formats the requested camera offers.
  virtual std::vector<WebcamFormat> GetFormats();
  // The requested format.
  virtual const WebcamFormat &GetFormat() const;
  virtual void SetFormat(const WebcamFormat &format);
  // The camera image's size; 0 x 0 without one.
  virtual void GetFrameSize(std::int32_t &width, std::int32_t &height) const;
  // Degrees (0 to 359) the image is turned against the display.
  virtual std::int32_t GetRotation() const;
  virtual bool IsCapturing() const;
  virtual void Start();
  virtual void Stop();
  // The main-thread frame step: takes the newest captured frame into the
  // texture.
  virtual void Update();
  // The current image, or none before the first frame. Owned by the
  // implementation.
  virtual Texture2D *GetTexture() const;

protected:
  Webcam &owner_;
  std::string deviceID_;
  WebcamFormat format_;
};

} // namespace v

#pragma once

#include "v/v_NV12Textures.h"
#include "v/v_WebcamImpl.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Poco {
class Logger;
}

namespace v {

class Texture2D;
class WebcamCapture_V4L2;
class WebcamDeviceMonitor_V4L2;
struct WebcamFrame;

// A camera on video4linux. The main thread only posts requests to the
// capture worker; once per frame Update takes the newest NV12 frame the
// worker left, copies its planes into a luma texture and a chroma texture,
// and converts them into the RGB texture with the built-in YUV-to-RGB
// shader. It tells its Webcam when the picture size, the rotation or the
// capture state changed. The rotation is reported, not applied.
class Webcam_V4L2 : public WebcamImpl {
public:
  explicit Webcam_V4L2(Webcam &owner);
  // Joins the worker before anything else goes, so no frame arrives late.
  ~Webcam_V4L2() override;

  void SetDeviceID(const std::string &id) override;
  std::vector<WebcamFormat> GetFormats() override;
  void SetFormat(const WebcamFormat &format) override;
  void GetFrameSize(std::int32_t &width, std::int32_t &height) const override;
  std::int32_t GetRotation() const override;
  bool IsCapturing() const override;
  void Start() override;
  void Stop() override;
  void Update() override;
  Texture2D *GetTexture() const override;

  // Degrees the picture is turned against the built-in display: 0 for an
  // external camera (panel 0); else the display's rotation less the
  // mounting (plus 90 for a display that is portrait by nature), negated
  // for a front camera, in 0 to 359.
  static std::int32_t ComputeRotation(std::int32_t panel, std::int32_t mounting,
                                      std::int32_t displayRotation, bool nativePortrait);

  // Copies the frame's luma and chroma planes into the textures' pixels;
  // false, logged, for a layout the buffer does not hold.
  bool CopyFrame(const WebcamFrame &frame);

  // The resource ids of the textures: the object's address and a suffix.
  std::string GetTextureID(const char *suffix) const { return textures_.GetID(suffix); }
  Texture2D *GetLumaTexture() const { return textures_.GetLuma(); }
  Texture2D *GetChromaTexture() const { return textures_.GetChroma(); }
  // The capture worker, whose frame slot Update empties.
  WebcamCapture_V4L2 &GetWorker() { return *worker_; }

private:
  Poco::Logger &logger_;
  std::shared_ptr<WebcamDeviceMonitor_V4L2> monitor_;
  std::unique_ptr<WebcamCapture_V4L2> worker_;
  std::int32_t frameWidth_ = 0;
  std::int32_t frameHeight_ = 0;
  std::int32_t lastRotation_ = 0;
  // None before the first frame.
  NV12Textures textures_;
};

} // namespace v

/*
 * Ties a webcam object to its capture worker and the shared device monitor. Requests go down to
 * the worker, and an id or format equal to the last one stops here. Frames come up through Update:
 * it takes the newest one from the worker's slot, fits the textures to its size, copies the NV12
 * planes into their CPU buffers and has them converted. The frame size reported to callers changes
 * in Update alone, so it is that of the last frame taken, not of the requested format.
 */
#include "v/native/v_Webcam_V4L2.h"

#include "v/native/v_WebcamCapture_V4L2.h"
#include "v/native/v_WebcamDeviceMonitor_V4L2.h"
#include "v/v_CaptureFormats.h"
#include "v/v_Log.h"
#include "v/v_Webcam.h"

#include <Poco/Format.h>

#include <cstring>

namespace v {

// The worker is built from the monitor and the logger, so both have to be initialized before it.
Webcam_V4L2::Webcam_V4L2(Webcam &owner)
    : WebcamImpl(owner), logger_(Log::GetLogger("v.v4l2.Webcam")),
      monitor_(WebcamDeviceMonitor_V4L2::GetShared()),
      worker_(std::make_unique<WebcamCapture_V4L2>(monitor_, logger_)), textures_(this) {
  if (!textures_.HasConversion()) {
    poco_error(logger_, "YUV-to-RGB shader resource is missing");
  }
}

Webcam_V4L2::~Webcam_V4L2() {
  // Joins the capture thread before anything else is taken down. The monitor goes last; if no
  // other webcam holds it, this ends its thread too.
  worker_->Shutdown();
  worker_.reset();
  textures_.Remove();
  monitor_.reset();
}

void Webcam_V4L2::SetDeviceID(const std::string &id) {
  if (id == deviceID_) {
    return;
  }
  poco_information(logger_, Poco::format("SetDeviceID: '%s'", id));
  deviceID_ = id;
  worker_->SetDeviceID(id);
}

std::vector<WebcamFormat> Webcam_V4L2::GetFormats() {
  std::vector<WebcamFormat> formats = monitor_->GetDeviceFormats(deviceID_);
  OrderFormats(formats);
  return formats;
}

void Webcam_V4L2::SetFormat(const WebcamFormat &format) {
  if (format.width == format_.width && format.height == format_.height &&
      format.frameRate == format_.frameRate) {
    return;
  }
  poco_information(logger_, Poco::format("SetFormat: %?d x %?d @ %.2f", format.width, format.height,
                                         static_cast<double>(format.frameRate)));
  format_ = format;
  worker_->SetFormat(format);
}

void Webcam_V4L2::GetFrameSize(std::int32_t &width, std::int32_t &height) const {
  width = frameWidth_;
  height = frameHeight_;
}

// With mounting 90, display 0 and a landscape panel, x is -90: a back camera gives 270, and a
// front camera, whose sign is flipped, gives 90. An external camera does not turn with the display
// and stays at 0.
std::int32_t Webcam_V4L2::ComputeRotation(std::int32_t panel, std::int32_t mounting,
                                          std::int32_t displayRotation, bool nativePortrait) {
  if (panel == 0) {
    return 0;
  }
  std::int32_t x = displayRotation - mounting + (nativePortrait ? 90 : 0);
  if (panel == 1) {
    x = -x;
  }
  // The remainder of a negative number is negative in C++, so a full turn is added: -90 becomes
  // 270, and the result stays within 0 to 359.
  return ((x % 360) + 360) % 360;
}

std::int32_t Webcam_V4L2::GetRotation() const {
  std::int32_t display = 0;
  bool portrait = false;
  monitor_->GetDisplayRotation(display, portrait);
  return ComputeRotation(worker_->GetPanel(), worker_->GetMounting(), display, portrait);
}

bool Webcam_V4L2::IsCapturing() const {
  return worker_->IsCapturing();
}

void Webcam_V4L2::Start() {
  worker_->Start();
}

void Webcam_V4L2::Stop() {
  worker_->Stop();
}

Texture2D *Webcam_V4L2::GetTexture() const {
  return textures_.GetFinal();
}

void Webcam_V4L2::Update() {
  // What changed.
  const bool changed = worker_->TakeChanged();
  // Computed afresh at each update, since the display can turn without the worker reporting a
  // change. When both happen together, one notification covers them.
  const std::int32_t rotation = GetRotation();
  if (rotation != lastRotation_) {
    poco_information(logger_, Poco::format("Rotation: %?d", rotation));
    lastRotation_ = rotation;
    owner_.Notify(&owner_);
  } else if (changed) {
    owner_.Notify(&owner_);
  }
  // The newest frame.
  WebcamFrame frame;
  if (!worker_->TakeFrame(frame)) {
    return;
  }
  // Textures of its size.
  if (frame.layout.width != frameWidth_ || frame.layout.height != frameHeight_ ||
      !textures_.Exist()) {
    // Stored before the copy, which checks the frame against this size and writes into the buffers
    // that Create provides.
    frameWidth_ = frame.layout.width;
    frameHeight_ = frame.layout.height;
    poco_information(logger_, Poco::format("Frame size: %?d x %?d", frameWidth_, frameHeight_));
    textures_.Create(frameWidth_, frameHeight_);
    owner_.Notify(&owner_);
  }
  // Its planes, converted on the GPU.
  if (CopyFrame(frame)) {
    textures_.Convert();
  }
}

bool Webcam_V4L2::CopyFrame(const WebcamFrame &frame) {
  std::uint8_t *lumaPixels = textures_.GetLumaPixels();
  std::uint8_t *chromaPixels = textures_.GetChromaPixels();
  if (!lumaPixels || !chromaPixels) {
    poco_error(logger_, "Cannot copy webcam frame: Y/UV CPU texture buffers are unavailable");
    return false;
  }
  if (!frame.sample) {
    poco_error(logger_, Poco::format("Cannot get webcam frame buffer: %s", ErrorText(-EINVAL)));
    return false;
  }
  const CaptureSample &sample = *frame.sample;
  const WebcamFrameLayout &layout = frame.layout;
  // The sample's own pitch wins; the stride of the media type serves when the sample gives none.
  const std::int64_t pitch = sample.pitch > 0 ? sample.pitch : layout.stride;
  const std::int64_t width = layout.width;
  const std::int64_t height = layout.height;
  // Chroma has half the resolution, rounded up, with U and V interleaved: a 5 x 3 frame has 2
  // chroma rows of 6 bytes.
  const std::int64_t chromaRows = (height + 1) / 2;
  const std::int64_t chromaRow = (width + 1) / 2 * 2;
  // Chroma starts after all luma rows in the buffer, which can outnumber the visible ones: 1088
  // rows at pitch 1920 put it at 2,088,960 even if the height is 1080.
  const std::int64_t chromaOffset = static_cast<std::int64_t>(layout.rows) * pitch;
  const std::int64_t length =
      static_cast<std::int64_t>(std::min(sample.length, sample.bytes.size()));
  // Frames come from a driver: the buffer must hold every row read from it.
  const bool accepted = width > 0 && height > 0 && width <= frameWidth_ && height <= frameHeight_ &&
                        pitch >= width && layout.rows >= height &&
                        length >= pitch * (chromaRows - 1) + chromaOffset + chromaRow;
  // The last chroma row need not be padded to the full pitch. For 640 x 480 with pitch 640 and 480
  // rows, 640 * 239 + 307,200 + 640 = 460,800 bytes are required. A refused frame is dropped and
  // Update skips the conversion.
  if (!accepted) {
    poco_error(logger_, Poco::format("Cannot copy webcam frame: unexpected NV12 layout, "
                                     "pitch=%?d rows=%?d size=%?d x %?d",
                                     pitch, layout.rows, layout.width, layout.height));
    return false;
  }
  const std::uint8_t *data = sample.bytes.data();
  // Copied row by row because the source rows are a pitch apart while the texture rows are packed
  // without padding.
  for (std::int64_t row = 0; row < height; ++row) {
    std::memcpy(lumaPixels + row * width, data + row * pitch, static_cast<std::size_t>(width));
  }
  for (std::int64_t row = 0; row < chromaRows; ++row) {
    std::memcpy(chromaPixels + row * chromaRow, data + chromaOffset + row * pitch,
                static_cast<std::size_t>(chromaRow));
  }
  return true;
}

} // namespace v

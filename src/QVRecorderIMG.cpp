#include "QVRecorderIMG.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_RenderContext.h"
#include "v/v_Text.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_Time.h"

#include "qv_Version.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>
#include <Poco/NumberFormatter.h>

#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

QVRecorderIMG::QVRecorderIMG(Clock clock, std::string folder)
    : clock_(clock ? std::move(clock) : Clock(&v::GetElapsedMilliseconds)),
      folder_(std::move(folder)), thread_("QVRecorderIMG"),
      logger_(v::Log::GetLogger("qv.recorder.IMG")) {}

QVRecorderIMG::~QVRecorderIMG() {
  Stop();
}

void QVRecorderIMG::Start(const QVRecorderFrameSize &size) {
  if (thread_.isRunning()) {
    return;
  }
  poco_debug(logger_, "Starting...");
  width_ = size.width;
  height_ = size.height;
  channels_ = size.channels;
  format_ = settings.GetInt("fmt", 0);
  maxFrames_ = settings.GetInt("max", 0);
  frameCount_ = 0;
  // The first frame offered is always taken: the clock may have started
  // only just now (it counts from its first reading), and a snapshot must not
  // wait for it to pass the interval.
  lastFrameTime_ = -std::numeric_limits<double>::infinity();
  loggedSizeDrop_ = false;
  loggedQueueDrop_ = false;
  running_.store(1);
  thread_.start(*this);
}

void QVRecorderIMG::Stop() {
  if (!thread_.isRunning()) {
    return;
  }
  poco_debug(logger_, "Stopping...");
  {
    // Under the lock, so that the writer cannot miss the wake-up between
    // its test and its wait.
    std::lock_guard<std::mutex> lock(queueLock_);
    running_.store(0);
  }
  queueChanged_.notify_all();
  thread_.join();
}

std::uint8_t QVRecorderIMG::FloatToByte(float value) {
  if (!(value > 0.0f)) { // NaN as well
    return 0;
  }
  const float scaled = value * 255.0f;
  return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

bool QVRecorderIMG::AddFrame(v::Texture2D *texture) {
  if (running_.load() == 0) {
    return false;
  }
  const double now = clock_();
  if (now - lastFrameTime_ < kMinFrameInterval) {
    return GoOn();
  }
  v::TextureResource *resource = texture != nullptr ? texture->GetResource() : nullptr;
  if (resource == nullptr) {
    poco_debug(logger_, "AddFrame: no texture to read.");
    return false;
  }
  // Files are written with the start size: a frame of another size (the
  // document resized while recording) would not fit them.
  if (resource->GetWidth() != width_ || resource->GetHeight() != height_) {
    if (!loggedSizeDrop_) {
      loggedSizeDrop_ = true;
      poco_warning(logger_,
                   Poco::format("Dropping frames of %d x %d: the recording is %d x %d.",
                                resource->GetWidth(), resource->GetHeight(), width_, height_));
    }
    return GoOn();
  }
  const std::size_t n = static_cast<std::size_t>(width_ > 0 ? width_ : 0) *
                        static_cast<std::size_t>(height_ > 0 ? height_ : 0) * 4;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (pendingBytes_ + n > queueLimit_) {
      if (!loggedQueueDrop_) {
        loggedQueueDrop_ = true;
        poco_warning(logger_,
                     Poco::format("Dropping frames: %z bytes wait to be written.", pendingBytes_));
      }
      return GoOn();
    }
  }
  v::RenderContext *context = v::RenderContext::GetCurrent();
  Frame frame(context != nullptr ? context->ReadPixels(resource) : nullptr);
  if (!frame) {
    poco_debug(logger_, "AddFrame: the texture cannot be read back.");
    return false;
  }
  if (n == 0) {
    return false;
  }
  if (frame->size() == 4 * n) {
    // One 32-bit float per component.
    Frame bytes(new Poco::Buffer<std::uint8_t>(n));
    const std::uint8_t *source = frame->begin();
    for (std::size_t i = 0; i < n; ++i) {
      float value;
      std::memcpy(&value, source + 4 * i, sizeof value);
      (*bytes)[i] = FloatToByte(value);
    }
    frame = std::move(bytes);
  } else if (frame->size() != n) {
    poco_debug(logger_, Poco::format("AddFrame: %z bytes read back for a %d x %d frame.",
                                     frame->size(), width_, height_));
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(std::move(frame));
    pendingBytes_ += n;
  }
  queueChanged_.notify_one();
  lastFrameTime_ = now;
  ++frameCount_;
  return GoOn();
}

std::size_t QVRecorderIMG::GetPendingBytes() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return pendingBytes_;
}

std::string QVRecorderIMG::FileName(const std::string &prefix, std::int32_t k,
                                    std::int32_t format) {
  const char *extension = format == 1 ? ".tga" : format == 2 ? ".bmp" : ".png";
  return prefix + Poco::NumberFormatter::format0(k, 4) + extension;
}

std::string QVRecorderIMG::MakePrefix() const {
  std::string folder = folder_;
  if (folder.empty()) {
    v::App *app = v::App::GetInstance();
    folder = app != nullptr ? app->GetDocPath() : std::string();
  }
  if (folder.empty()) {
    return std::string();
  }
  const std::string stamp =
      Poco::DateTimeFormatter::format(Poco::LocalDateTime(), "%Y-%m-%d at %H.%M.%S ");
  return v::JoinPath(folder, std::string(QV_PRODUCT_NAME) + " " + stamp);
}

void QVRecorderIMG::Write(const Frame &frame, std::int32_t k) {
  if (filePrefix_.empty()) {
    return;
  }
  const std::string path = FileName(filePrefix_, k, format_);
  const void *data = frame->begin();
  int written = 0;
  switch (format_) {
  case 1:
    written = stbi_write_tga(path.c_str(), width_, height_, 4, data);
    break;
  case 2:
    written = stbi_write_bmp(path.c_str(), width_, height_, 4, data);
    break;
  default:
    written = stbi_write_png(path.c_str(), width_, height_, 4, data, width_ * 4);
    break;
  }
  if (written == 0 && !loggedWriteFailure_) {
    loggedWriteFailure_ = true;
    poco_warning(logger_, Poco::format("Cannot write '%s'.", path));
  }
}

void QVRecorderIMG::run() {
  poco_debug(logger_, "Writer thread starting...");
  filePrefix_ = MakePrefix();
  loggedWriteFailure_ = false;
  if (filePrefix_.empty()) {
    poco_warning(logger_, "No folder to record into: frames are not written.");
  }
  std::int32_t k = 0;
  for (;;) {
    Frame frame;
    {
      std::unique_lock<std::mutex> lock(queueLock_);
      queueChanged_.wait(lock, [this] { return !queue_.empty() || running_.load() == 0; });
      if (queue_.empty()) {
        break; // stopped, and every frame is written
      }
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    Write(frame, k);
    ++k;
    const std::size_t bytes = frame->size();
    frame.reset();
    std::lock_guard<std::mutex> lock(queueLock_);
    pendingBytes_ -= bytes;
  }
}

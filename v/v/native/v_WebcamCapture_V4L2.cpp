/*
 * Runs a camera on one worker thread fed by a queue of tasks. Public commands, monitor events and
 * the reader's notices are posted there, so the device and the requested settings are changed by
 * one thread without a lock of their own. Frames bypass the queue: PutFrame leaves the newest in a
 * single slot under frameLock_, and TakeFrame empties it. OpenCamera finds the device, chooses a
 * media type and starts the reader, and CloseCamera undoes this.
 */
#include "v/native/v_WebcamCapture_V4L2.h"

#include "v/native/v_WebcamDeviceMonitor_V4L2.h"
#include "v/native/v_WebcamReaderCallback_V4L2.h"
#include "v/v_Log.h"

#include <Poco/Format.h>

#include <cerrno>

namespace v {

namespace {

bool SameFormat(const WebcamFormat &a, const WebcamFormat &b) {
  return a.width == b.width && a.height == b.height && a.frameRate == b.frameRate;
}

} // namespace

WebcamCapture_V4L2::WebcamCapture_V4L2(std::shared_ptr<WebcamDeviceMonitor_V4L2> monitor,
                                       Poco::Logger &logger)
    : monitor_(std::move(monitor)), logger_(logger) {
  thread_ = std::thread([this] { Run(); });
  listenerId_ = monitor_->AddListener([this](const WebcamDevice &device, bool connected) {
    // The device is captured by value, because the task runs after the monitor's call may have
    // returned.
    Post([this, device, connected] { OnConnection(device, connected); });
  });
}

WebcamCapture_V4L2::~WebcamCapture_V4L2() {
  Shutdown();
}

void WebcamCapture_V4L2::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> guard(queueLock_);
  // The worker may already have left its loop, so a task queued now might not run.
  if (stopping_) {
    return;
  }
  tasks_.push_back(std::move(task));
  wake_.notify_one();
}

void WebcamCapture_V4L2::PostGuarded(std::function<void()> function) {
  // The number is taken when posting and compared when running. A notice posted at generation 3
  // does nothing if CloseCamera has raised it to 4 by then.
  const std::int32_t generation = generation_.load();
  Post([this, generation, function = std::move(function)] {
    if (generation_.load() == generation) {
      function();
    }
  });
}

void WebcamCapture_V4L2::Run() {
  std::unique_lock<std::mutex> guard(queueLock_);
  for (;;) {
    wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
    // An empty queue here means stopping. Tasks still waiting are run first, which Shutdown relies
    // on for its closing task.
    if (tasks_.empty()) {
      return;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // Tasks run without the queue's lock, so they can post further tasks and callers do not wait
    // for a camera to open.
    guard.unlock();
    task();
    guard.lock();
  }
}

void WebcamCapture_V4L2::SetDeviceID(const std::string &id) {
  Post([this, id] {
    requestedID_ = id;
    // While disabled, the choice is only remembered; the next Start opens the camera with it.
    if (enabled_) {
      OpenCamera();
    }
  });
}

void WebcamCapture_V4L2::SetFormat(const WebcamFormat &format) {
  Post([this, format] {
    requestedFormat_ = format;
    if (enabled_) {
      OpenCamera();
    }
  });
}

void WebcamCapture_V4L2::Start() {
  Post([this] {
    if (closed_) {
      return;
    }
    enabled_ = true;
    OpenCamera();
  });
}

void WebcamCapture_V4L2::Stop() {
  Post([this] {
    enabled_ = false;
    CloseCamera();
  });
}

// The listener goes first so that no new connection events are asked for, then the camera is
// closed on its own thread. A second call finds no listener and no joinable thread and returns.
void WebcamCapture_V4L2::Shutdown() {
  if (listenerId_ >= 0) {
    monitor_->RemoveListener(listenerId_);
    listenerId_ = -1;
  }
  if (!thread_.joinable()) {
    return;
  }
  // This has to be queued before stopping_ is set, since Post drops whatever comes later.
  Post([this] {
    closed_ = true;
    enabled_ = false;
    CloseCamera();
  });
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  WebcamFrame frame;
  TakeFrame(frame);
  capturing_.store(false);
}

void WebcamCapture_V4L2::PutFrame(const std::shared_ptr<CaptureSample> &sample,
                                  const WebcamFrameLayout &layout) {
  // Declared outside the locked block, so that if this was the last reference to the older sample,
  // it is destroyed after the lock is released.
  std::shared_ptr<CaptureSample> replaced;
  {
    std::lock_guard<std::mutex> guard(frameLock_);
    replaced = std::move(pending_.sample);
    pending_.sample = sample;
    pending_.layout = layout;
  }
}

bool WebcamCapture_V4L2::TakeFrame(WebcamFrame &frame) {
  std::lock_guard<std::mutex> guard(frameLock_);
  if (!pending_.sample) {
    return false;
  }
  frame = std::move(pending_);
  // Moving out the sample need not reset the layout, so the slot is cleared as a whole.
  pending_ = {};
  return true;
}

void WebcamCapture_V4L2::PostCaptureStarted() {
  PostGuarded([this] {
    if (!device_) {
      return;
    }
    poco_information(logger_, "Capture started");
    capturing_.store(true);
    changed_.store(true);
  });
}

void WebcamCapture_V4L2::PostClose() {
  PostGuarded([this] { CloseCamera(); });
}

void WebcamCapture_V4L2::OnConnection(const WebcamDevice &device, bool connected) {
  if (closed_) {
    return;
  }
  if (connected) {
    // A new camera matters only while capture is wanted and none is open, and then only if it is
    // the requested one or no particular one was requested.
    if (!enabled_ || device_ || (!requestedID_.empty() && requestedID_ != device.id)) {
      return;
    }
    OpenCamera();
    return;
  }
  if (device.id != currentID_) {
    return;
  }
  CloseCamera();
  // Without a particular request another camera may take over. A requested one is waited for, and
  // its reconnection opens it again.
  if (enabled_ && requestedID_.empty()) {
    OpenCamera();
  }
}

void WebcamCapture_V4L2::OpenCamera() {
  if (closed_ || !enabled_) {
    return;
  }
  // The camera.
  WebcamDevice camera;
  if (!monitor_->FindDevice(requestedID_, camera)) {
    if (!requestedID_.empty()) {
      poco_error(logger_, Poco::format("Capture device not found: '%s'", requestedID_));
    } else {
      poco_error(logger_, "No capture device available");
    }
    CloseCamera();
    changed_.store(true);
    return;
  }
  // An open camera that already delivers what is asked stays as it is.
  std::vector<WebcamFormat> formats;
  WebcamCaptureType chosen;
  if (device_ && camera.id == currentID_) {
    ChooseCaptureType(*device_, requestedFormat_, formats, chosen);
    if (SameFormat(chosen.chosenFormat, currentFormat_) && chosen.subtype == currentSubtype_) {
      return;
    }
    // The trial choice is discarded, as the formats are read again from the newly opened device.
    formats.clear();
    chosen = {};
  }
  // Closed, then opened anew.
  CloseCamera();
  // currentID_ outlives CloseCamera, so reopening the same camera for another format does not
  // announce it or read its location again.
  const bool another = camera.id != currentID_;
  if (another) {
    poco_information(logger_,
                     Poco::format("Using capture device: '%s' (%s)", camera.name, camera.id));
    currentID_ = camera.id;
  }
  std::unique_ptr<CaptureDevice> device;
  const int opened = monitor_->OpenDeviceSource(camera.id, device);
  if (opened != 0) {
    poco_error(logger_,
               Poco::format("Cannot open capture device '%s': %s", camera.name, ErrorText(opened)));
    changed_.store(true);
    return;
  }
  if (another) {
    ReadCameraLocation(*device);
  }
  device_ = std::move(device);
  // The media type.
  ChooseCaptureType(*device_, requestedFormat_, formats, chosen);
  if (!formats.empty()) {
    monitor_->StoreFormats(camera, formats);
  }
  int result = 0;
  if (chosen.typeToSet) {
    result = device_->SetCurrentMediaType(*chosen.typeToSet);
    // A refused type that is not native falls back to the native one, with its own frame rate. If
    // the native type itself was refused, there is nothing left to try.
    if (result != 0 && !chosen.typeToSetIsNative) {
      poco_warning(logger_, Poco::format("Frame rate %.2f not supported, using %.2f",
                                         static_cast<double>(chosen.chosenFormat.frameRate),
                                         static_cast<double>(chosen.nativeFormat.frameRate)));
      chosen.chosenFormat = chosen.nativeFormat;
      result = device_->SetCurrentMediaType(*chosen.nativeType);
    }
    if (result != 0) {
      poco_error(logger_, Poco::format("Cannot set capture format: %s", ErrorText(result)));
    } else {
      poco_information(logger_, Poco::format("Using format: %?d x %?d @ %.2f (%s)",
                                             chosen.chosenFormat.width, chosen.chosenFormat.height,
                                             static_cast<double>(chosen.chosenFormat.frameRate),
                                             SubtypeName(chosen.subtype)));
    }
  } else {
    poco_warning(logger_, Poco::format("No known formats for capture device '%s', using its "
                                       "current format",
                                       camera.name));
  }
  // Kept so that a later OpenCamera can tell whether the open camera already delivers what is
  // asked.
  currentFormat_ = chosen.chosenFormat;
  currentSubtype_ = chosen.subtype;
  // The reader.
  if (result != 0 || !CreateReader()) {
    CloseCamera();
    changed_.store(true);
  }
}

bool WebcamCapture_V4L2::CreateReader() {
  // Each opening gets a callback of its own, so detaching the old one cannot silence the new
  // reader.
  callback_ = std::make_shared<WebcamReaderCallback_V4L2>(*this, logger_);
  if (const int result = device_->CreateReader(callback_); result != 0) {
    poco_error(logger_, Poco::format("Cannot create source reader: %s", ErrorText(result)));
    return false;
  }
  CaptureMediaType current;
  if (!device_->GetCurrentMediaType(current) || !current.width || !current.height) {
    return false;
  }
  if (const int result = device_->SetOutputNV12(); result != 0) {
    poco_error(logger_, Poco::format("Cannot convert capture format %s to NV12: %s",
                                     SubtypeName(current.subtype.value_or(0)), ErrorText(result)));
    return false;
  }
  CaptureMediaType output;
  WebcamFrameLayout layout;
  if (!device_->GetOutputMediaType(output) || !GetFrameLayout(output, layout)) {
    poco_error(logger_, Poco::format("Cannot get capture frame size: %s", ErrorText(-EINVAL)));
    return false;
  }
  // Attached before the first sample is requested, because a frame may arrive at once and needs
  // the layout.
  callback_->Attach(device_.get(), layout);
  if (const int result = device_->ReadSample(); result != 0) {
    poco_error(logger_, Poco::format("Cannot start capture: %s", ErrorText(result)));
    return false;
  }
  return true;
}

void WebcamCapture_V4L2::CloseCamera() {
  // The callback first: from here on a late frame or failure does nothing.
  if (callback_) {
    callback_->Detach();
    callback_.reset();
  }
  const bool wasOpen = device_ != nullptr;
  if (device_) {
    device_->Shutdown();
    device_.reset();
  }
  if (wasOpen) {
    // Notices that PostGuarded queued for this device now carry an old number and are ignored.
    ++generation_;
  }
  WebcamFrame dropped;
  // A frame of the closed camera must not be handed out later. It is taken after the callback was
  // detached, so the slot is not refilled by it.
  TakeFrame(dropped);
  // Closing a camera that was not open reports no change, unless capturing_ was still set.
  if (capturing_.exchange(false) || wasOpen) {
    changed_.store(true);
  }
}

void WebcamCapture_V4L2::ReadCameraLocation(CaptureDevice &device) {
  const CaptureLocation location = device.GetLocation();
  panel_.store(location.panel);
  mounting_.store(location.mounting);
  // Any other panel value is logged as external, though panel and mounting are stored as the
  // device gave them.
  if (location.panel == 1 || location.panel == 2) {
    poco_information(logger_, Poco::format("Camera location: %s panel, mounted at %?d",
                                           std::string(location.panel == 1 ? "front" : "back"),
                                           location.mounting));
  } else {
    poco_information(logger_, "Camera location: external");
  }
}

} // namespace v

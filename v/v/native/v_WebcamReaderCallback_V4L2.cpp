/*
 * Turns what a camera reader reports into work for the capture worker. Reading is a chain: each
 * delivery that is not a failure stores its frame, if it has one, and requests the next, while an
 * error, the end of the stream or a lost device breaks the chain and posts a close. Attach has to
 * come before the first delivery, because calls without a reader are ignored.
 */
#include "v/native/v_WebcamReaderCallback_V4L2.h"

#include "v/native/v_WebcamCapture_V4L2.h"
#include "v/v_Log.h"

#include <Poco/Format.h>

#include <cerrno>

namespace v {

WebcamReaderCallback_V4L2::WebcamReaderCallback_V4L2(WebcamCapture_V4L2 &worker,
                                                     Poco::Logger &logger)
    : worker_(&worker), logger_(logger) {}

void WebcamReaderCallback_V4L2::Attach(CaptureDevice *reader, const WebcamFrameLayout &layout) {
  std::lock_guard<std::mutex> guard(lock_);
  reader_ = reader;
  layout_ = layout;
}

void WebcamReaderCallback_V4L2::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  worker_ = nullptr;
  reader_ = nullptr;
}

void WebcamReaderCallback_V4L2::OnReadSample(int status, std::uint32_t flags,
                                             const std::shared_ptr<CaptureSample> &sample) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!worker_ || !reader_) {
    return;
  }
  if (status < 0 || (flags & CaptureReaderFlag::Error) != 0) {
    // An error flag can come with a status that is not negative; it is then reported as -EIO.
    poco_error(logger_, Poco::format("Capture failed: %s", ErrorText(status < 0 ? status : -EIO)));
  } else if ((flags & CaptureReaderFlag::EndOfStream) != 0) {
    poco_warning(logger_, "Capture stream ended");
  } else {
    // Renewed before the frame is stored, so the frame travels with the layout that describes its
    // bytes. If the new type cannot be read, the old layout stays.
    if ((flags & CaptureReaderFlag::CurrentMediaTypeChanged) != 0) {
      CaptureMediaType type;
      WebcamFrameLayout layout;
      if (reader_->GetOutputMediaType(type) && GetFrameLayout(type, layout)) {
        layout_ = layout;
      }
    }
    // A delivery without a sample stores nothing but still requests the next one.
    if (sample) {
      worker_->PutFrame(sample, layout_);
      if (!started_) {
        started_ = true;
        worker_->PostCaptureStarted();
      }
    }
    const int result = reader_->ReadSample();
    if (result == 0) {
      return;
    }
    poco_error(logger_, Poco::format("Cannot request capture frame: %s", ErrorText(result)));
  }
  worker_->PostClose();
}

void WebcamReaderCallback_V4L2::OnEvent(std::int32_t type, int status) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!worker_ || !reader_) {
    return;
  }
  // These two events are failures in themselves, so they replace the status given; another event
  // counts only if its status is negative.
  if (type == CaptureEvent::DeviceRemoved) {
    status = -ENODEV;
  } else if (type == CaptureEvent::DevicePreempted) {
    status = -EBUSY;
  } else if (status >= 0) {
    return;
  }
  poco_error(logger_, Poco::format("Capture failed: %s", ErrorText(status)));
  worker_->PostClose();
}

} // namespace v

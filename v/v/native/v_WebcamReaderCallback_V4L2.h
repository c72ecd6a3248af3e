#pragma once

#include "v/v_CaptureDevice.h"
#include "v/v_CaptureFormats.h"

#include <memory>
#include <mutex>

namespace Poco {
class Logger;
}

namespace v {

class WebcamCapture_V4L2;

// Receives a camera reader's frames and events on the reader's thread. Its
// lock is held through each of its calls; a frame is left in the worker's
// one-frame slot and failures post a close that only acts while the reader
// it came from is still the open one. Once detached it does nothing, so a
// late frame of a closed reader never reaches the slot. Lock order: this
// lock, then the worker's frame or queue lock.
class WebcamReaderCallback_V4L2 : public CaptureReaderCallback {
public:
  WebcamReaderCallback_V4L2(WebcamCapture_V4L2 &worker, Poco::Logger &logger);

  // Gives it the reader and the layout of its frames.
  void Attach(CaptureDevice *reader, const WebcamFrameLayout &layout);
  // Forgets the worker and the reader; calls after this do nothing.
  void Detach();

  void OnReadSample(int status, std::uint32_t flags,
                    const std::shared_ptr<CaptureSample> &sample) override;
  void OnEvent(std::int32_t type, int status) override;

private:
  std::mutex lock_;
  WebcamCapture_V4L2 *worker_;
  CaptureDevice *reader_ = nullptr;
  WebcamFrameLayout layout_;
  bool started_ = false;
  Poco::Logger &logger_;
};

} // namespace v

#pragma once

#include "v/v_CaptureDevice.h"
#include "v/v_CaptureFormats.h"
#include "v/v_WebcamDevice.h"
#include "v/v_WebcamFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Poco {
class Logger;
}

namespace v {

class WebcamDeviceMonitor_V4L2;
class WebcamReaderCallback_V4L2;

// A captured frame waiting for the main thread.
struct WebcamFrame {
  std::shared_ptr<CaptureSample> sample;
  WebcamFrameLayout layout;
};

// The capture worker of one camera object: a thread that runs the tasks the
// main thread and the camera monitor post to it, and keeps the requested
// camera open while capture is enabled. It opens the camera by id (the
// first one when none is requested), sets the media type closest to the
// requested format, and reads NV12 frames into a one-frame slot that the
// main thread empties. It closes on request, on an error and when the
// camera is unplugged, and reopens by itself when a wanted camera connects
// while nothing is open.
//
// The worker's own state is touched only by its tasks. Locks: the queue
// lock (tasks, stopping) and the frame lock (the slot); the reader callback
// takes either while holding its own lock, never the reverse. Every close
// of an open camera moves the generation on, and work posted by a reader
// of an older generation does nothing.
class WebcamCapture_V4L2 {
public:
  WebcamCapture_V4L2(std::shared_ptr<WebcamDeviceMonitor_V4L2> monitor, Poco::Logger &logger);
  // Shuts down.
  ~WebcamCapture_V4L2();
  WebcamCapture_V4L2(const WebcamCapture_V4L2 &) = delete;
  WebcamCapture_V4L2 &operator=(const WebcamCapture_V4L2 &) = delete;

  // Requests, each carried by a task (main thread).
  void SetDeviceID(const std::string &id);
  void SetFormat(const WebcamFormat &format);
  void Start();
  void Stop();
  // Stops listening to the monitor, closes the camera and joins the thread,
  // which runs every task still queued first. Nothing opens afterwards.
  void Shutdown();

  // The frame slot: the reader callback leaves the newest frame (the one
  // it replaces is let go outside the lock); the main thread takes it.
  void PutFrame(const std::shared_ptr<CaptureSample> &sample, const WebcamFrameLayout &layout);
  bool TakeFrame(WebcamFrame &frame);

  // Work of the reader callback, which acts only while the generation it
  // was posted in is current.
  void PostCaptureStarted();
  void PostClose();

  // Frames have arrived since the camera was last opened.
  bool IsCapturing() const { return capturing_.load(); }
  // Whether the capture state changed since the last call.
  bool TakeChanged() { return changed_.exchange(false); }
  // Where the camera opened last sits: panel 0 external, 1 front, 2 back.
  std::int32_t GetPanel() const { return panel_.load(); }
  std::int32_t GetMounting() const { return mounting_.load(); }
  std::int32_t GetGeneration() const { return generation_.load(); }

private:
  void Post(std::function<void()> task);
  void PostGuarded(std::function<void()> function);
  void Run();
  void OnConnection(const WebcamDevice &device, bool connected);
  void OpenCamera();
  void CloseCamera();
  bool CreateReader();
  void ReadCameraLocation(CaptureDevice &device);

  std::shared_ptr<WebcamDeviceMonitor_V4L2> monitor_;
  Poco::Logger &logger_;
  std::int32_t listenerId_ = -1;
  std::thread thread_;

  std::mutex queueLock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;

  // Touched by tasks only.
  std::string requestedID_;
  WebcamFormat requestedFormat_;
  bool enabled_ = false;
  bool closed_ = false;
  std::unique_ptr<CaptureDevice> device_;
  std::shared_ptr<WebcamReaderCallback_V4L2> callback_;
  std::string currentID_;
  WebcamFormat currentFormat_;
  std::uint32_t currentSubtype_ = 0;

  std::atomic<std::int32_t> generation_{0};
  std::mutex frameLock_;
  WebcamFrame pending_;
  std::atomic<bool> capturing_{false};
  std::atomic<bool> changed_{false};
  std::atomic<std::int32_t> panel_{0};
  std::atomic<std::int32_t> mounting_{0};
};

} // namespace v

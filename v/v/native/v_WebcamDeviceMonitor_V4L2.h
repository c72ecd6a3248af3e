#pragma once

#include "v/v_CaptureSource.h"
#include "v/v_WebcamDevice.h"
#include "v/v_WebcamFormat.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Poco {
class Logger;
}

namespace v {

namespace native {
class BuiltInDisplayWatch;
}

// The one list of cameras that are plugged in. A thread of its own scans the
// capture source, rescans 250 ms after the last of a burst of change
// signals, caches each camera's formats, measures the built-in display's
// rotation, and calls its listeners with every camera that came or went.
// Other threads can run work on it and wait (listing a camera's formats
// opens the camera there).
//
// Locks, never two at a time: the queue lock (tasks, running), the device
// lock (list, format cache) and the listener lock (listeners). Listeners run
// on the monitor thread under the listener lock; they may post work
// elsewhere but take no lock of the monitor.
class WebcamDeviceMonitor_V4L2 {
public:
  using Listener = std::function<void(const WebcamDevice &device, bool connected)>;
  using SourceFactory = std::function<std::shared_ptr<CaptureSource>()>;

  static constexpr std::chrono::milliseconds kSettleTime{250};
  static constexpr std::chrono::milliseconds kInvokeTimeLimit{5000};

  // The live monitor, or a new one, which has scanned once when this
  // returns. Its last reference may be dropped on any thread, its own
  // included: it is then destroyed on a thread of its own.
  static std::shared_ptr<WebcamDeviceMonitor_V4L2> GetShared();
  // The cameras that monitors made after this call look at (tests give a
  // fake); an empty factory restores video4linux.
  static void SetSourceFactory(SourceFactory factory);

  // Starts the thread and waits for its first scan, which announces nothing.
  explicit WebcamDeviceMonitor_V4L2(std::shared_ptr<CaptureSource> source);
  // Stops the thread (it runs the tasks still queued) and joins it. Not on
  // the monitor thread.
  ~WebcamDeviceMonitor_V4L2();
  WebcamDeviceMonitor_V4L2(const WebcamDeviceMonitor_V4L2 &) = delete;
  WebcamDeviceMonitor_V4L2 &operator=(const WebcamDeviceMonitor_V4L2 &) = delete;

  // Listeners are called in id order; ids count up from 0.
  std::int32_t AddListener(Listener listener);
  void RemoveListener(std::int32_t id);

  // Runs the task on the monitor thread (at once when called there) and
  // returns true once it has run. False, logged, when the monitor is not
  // running or cannot be woken (the task is dropped), or when the task has
  // not run within the time limit: one not started by then never runs, one
  // still running finishes later, so a task shares its results through
  // state it owns, never the caller's.
  bool Invoke(std::function<void()> task);

  std::vector<WebcamDevice> GetDevices() const;
  // False with an empty list; an empty id gives the first camera, another
  // id the camera with that id.
  bool FindDevice(const std::string &id, WebcamDevice &device) const;
  // The formats of the camera in listing order: the cached ones, or listed
  // by opening the camera on the monitor thread. Empty when the camera is
  // not present or cannot be opened.
  std::vector<WebcamFormat> GetDeviceFormats(const std::string &id);
  void StoreFormats(const WebcamDevice &device, const std::vector<WebcamFormat> &formats);
  void GetDisplayRotation(std::int32_t &rotation, bool &nativePortrait) const;

  // Opens a camera of the last scan; any thread.
  int OpenDeviceSource(const std::string &id, std::unique_ptr<CaptureDevice> &device);

  bool IsMonitorThread() const;
  // Shortens the wait of Invoke (tests).
  void SetInvokeTimeLimit(std::chrono::milliseconds limit) {
    invokeTimeLimit_.store(limit.count());
  }

private:
  void Run(std::promise<void> &scanned);
  void RunTasks();
  bool Wake();
  void ArmSettleTimer();
  void RefreshDevices(bool notify);
  void RefreshDisplayRotation();

  std::shared_ptr<CaptureSource> source_;
  Poco::Logger &logger_;
  std::thread thread_;
  std::atomic<std::thread::id> threadId_;
  int wakeFd_ = -1;
  int timerFd_ = -1;
  std::atomic<bool> stopping_{false};
  // Milliseconds.
  std::atomic<std::int64_t> invokeTimeLimit_{kInvokeTimeLimit.count()};
  std::unique_ptr<native::BuiltInDisplayWatch> display_;

  std::mutex queueLock_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;

  mutable std::mutex deviceLock_;
  std::vector<WebcamDevice> devices_;
  std::unordered_map<std::string, std::vector<WebcamFormat>> formatCache_;

  std::atomic<std::int32_t> displayRotation_{0};
  std::atomic<bool> nativePortrait_{false};

  std::mutex listenerLock_;
  std::map<std::int32_t, Listener> listeners_;
  std::int32_t nextListenerId_ = 0;
};

} // namespace v

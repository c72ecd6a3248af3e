/*
 * Keeps the camera list current from one thread that sleeps in poll on a wake eventfd, a settle
 * timer, the source's change descriptor and the display watch's descriptor. A change signal arms
 * the timer; its expiry rescans, replaces the list and tells the listeners the difference. Other
 * threads read the list under the device lock, or queue a task through Invoke, which writes the
 * eventfd and waits for a limited time. Stopping uses the same wake, and tasks accepted before the
 * thread ends are still run.
 */
#include "v/native/v_WebcamDeviceMonitor_V4L2.h"

#include "v/v_CaptureFormats.h"
#include "v/v_Log.h"
#include "v/native/v_BuiltInDisplay_XRANDR.h"
#include "v/native/v_CaptureSource_V4L2.h"

#include <Poco/Format.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <future>

namespace v {

namespace {

// Guards the monitor pointer and the factory. GetShared holds it through construction and first
// scan, so two callers cannot each build a monitor.
std::mutex sharedLock;
// Weak, so the monitor lives as long as its users hold it; once it has expired, the next GetShared
// builds a new one.
std::weak_ptr<WebcamDeviceMonitor_V4L2> sharedMonitor;
WebcamDeviceMonitor_V4L2::SourceFactory sourceFactory;

bool Contains(const std::vector<WebcamDevice> &devices, const std::string &id) {
  return std::any_of(devices.begin(), devices.end(),
                     [&](const WebcamDevice &device) { return device.id == id; });
}

// Reads an eventfd's or timerfd's counter, so it is no longer readable.
void Consume(int fd) {
  // Reading the 8-byte counter resets it, so several wakes between two polls count as one. Both
  // descriptors are non-blocking: an empty counter ends the loop with EAGAIN instead of hanging
  // the thread.
  std::uint64_t value = 0;
  while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// What a caller of Invoke waits for.
struct InvokeState {
  // Guards the three flags. The caller and the queued task share ownership of the state, so it
  // outlasts a caller that gave up waiting.
  std::mutex lock;
  std::condition_variable done;
  bool started = false;
  bool finished = false;
  bool cancelled = false;
};

} // namespace

std::shared_ptr<WebcamDeviceMonitor_V4L2> WebcamDeviceMonitor_V4L2::GetShared() {
  std::lock_guard<std::mutex> guard(sharedLock);
  if (auto monitor = sharedMonitor.lock()) {
    return monitor;
  }
  std::shared_ptr<CaptureSource> source =
      sourceFactory ? sourceFactory() : std::make_shared<native::CaptureSource_V4L2>();
  // Destroying the monitor joins its thread, which that thread cannot do
  // itself: a last reference dropped there is handed to a thread of its own.
  std::shared_ptr<WebcamDeviceMonitor_V4L2> monitor(
      new WebcamDeviceMonitor_V4L2(std::move(source)), [](WebcamDeviceMonitor_V4L2 *dying) {
        if (dying->IsMonitorThread()) {
          std::thread([dying] { delete dying; }).detach();
        } else {
          delete dying;
        }
      });
  sharedMonitor = monitor;
  return monitor;
}

void WebcamDeviceMonitor_V4L2::SetSourceFactory(SourceFactory factory) {
  std::lock_guard<std::mutex> guard(sharedLock);
  sourceFactory = std::move(factory);
}

WebcamDeviceMonitor_V4L2::WebcamDeviceMonitor_V4L2(std::shared_ptr<CaptureSource> source)
    : source_(std::move(source)), logger_(Log::GetLogger("v.v4l2.Webcam")) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  // Without both descriptors no thread is started: running_ stays false, so Invoke refuses work,
  // the device list stays empty, and the destructor has nothing to join.
  if (wakeFd_ < 0 || timerFd_ < 0) {
    poco_error(logger_,
               Poco::format("Cannot start the capture device monitor: %s", ErrorText(-errno)));
    return;
  }
  std::promise<void> scanned;
  std::future<void> ready = scanned.get_future();
  thread_ = std::thread([this, &scanned] { Run(scanned); });
  // Run has to fulfil the promise before it enters its loop, or the constructor blocks here
  // forever.
  ready.wait();
}

WebcamDeviceMonitor_V4L2::~WebcamDeviceMonitor_V4L2() {
  if (thread_.joinable()) {
    // Set before the wake: in the other order the thread could consume the wake, still read false,
    // and go back to sleep in poll with nobody left to wake it.
    stopping_.store(true);
    Wake();
    thread_.join();
  }
  // Closed after the join, because the thread polls and reads these descriptors until it ends.
  if (wakeFd_ >= 0) {
    ::close(wakeFd_);
  }
  if (timerFd_ >= 0) {
    ::close(timerFd_);
  }
}

bool WebcamDeviceMonitor_V4L2::IsMonitorThread() const {
  // Until Run stores its id, the default id is compared, which equals that of no running thread.
  return threadId_.load() == std::this_thread::get_id();
}

void WebcamDeviceMonitor_V4L2::Run(std::promise<void> &scanned) {
  threadId_.store(std::this_thread::get_id());
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    running_ = true;
  }
  const int changeFd = source_->GetChangeDescriptor();
  if (changeFd < 0) {
    poco_error(logger_,
               "Failed to register for capture device notifications, devices won't be updated");
  }
  display_ = std::make_unique<native::BuiltInDisplayWatch>();
  const int displayFd = display_->GetDescriptor();
  // Both measurements come before the promise is fulfilled, so the device list and the display
  // rotation are already filled in when the constructor returns.
  RefreshDevices(false);
  RefreshDisplayRotation();
  scanned.set_value();

  enum { kWake, kTimer, kChange, kDisplay };
  // poll ignores an entry with a negative descriptor and leaves its revents at 0, so lacking
  // change signals or a display descriptor does not disturb the other entries.
  pollfd fds[4] = {
      {wakeFd_, POLLIN, 0}, {timerFd_, POLLIN, 0}, {changeFd, POLLIN, 0}, {displayFd, POLLIN, 0}};
  while (!stopping_.load()) {
    if (::poll(fds, 4, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      poco_error(logger_, Poco::format("Capture device monitor stopped: %s", ErrorText(-errno)));
      break;
    }
    if (fds[kWake].revents != 0) {
      // Consumed before the tasks run: a task queued meanwhile makes the eventfd readable again.
      // The reverse order could swallow the wake of a task queued just after the queue was found
      // empty.
      Consume(wakeFd_);
      RunTasks();
    }
    if (fds[kChange].revents != 0) {
      // The signal only starts the wait; the scan itself follows when the timer expires.
      source_->DrainChanges();
      ArmSettleTimer();
    }
    if (fds[kTimer].revents != 0) {
      Consume(timerFd_);
      RefreshDevices(true);
    }
    if (fds[kDisplay].revents != 0 && display_->TakeChanges()) {
      RefreshDisplayRotation();
    }
  }
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    // Invoke checks this flag under the same lock, so a task either got into the queue before this
    // point and is run by the last RunTasks below, or is refused. This also covers leaving the
    // loop on a poll error.
    running_ = false;
  }
  RunTasks();
  // Released on the thread that created and used it.
  display_.reset();
}

void WebcamDeviceMonitor_V4L2::RunTasks() {
  std::unique_lock<std::mutex> guard(queueLock_);
  while (!tasks_.empty()) {
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // The lock is dropped while a task runs, so a slow one does not block threads that queue more
    // work; the loop then picks up what they added.
    guard.unlock();
    task();
    guard.lock();
  }
}

bool WebcamDeviceMonitor_V4L2::Wake() {
  const std::uint64_t one = 1;
  ssize_t written;
  do {
    written = ::write(wakeFd_, &one, sizeof one);
  } while (written < 0 && errno == EINTR);
  return written == sizeof one;
}

// Setting a timer that is already running replaces its expiry: signals at 0, 100 and 200 ms give
// one scan at 450 ms. The interval stays zero, so it fires once. 250 ms splits into 0 s and
// 250,000,000 ns, as tv_nsec must stay below one second.
void WebcamDeviceMonitor_V4L2::ArmSettleTimer() {
  itimerspec settle{};
  settle.it_value.tv_sec = kSettleTime.count() / 1000;
  settle.it_value.tv_nsec = (kSettleTime.count() % 1000) * 1000000;
  ::timerfd_settime(timerFd_, 0, &settle, nullptr);
}

bool WebcamDeviceMonitor_V4L2::Invoke(std::function<void()> task) {
  // Queueing and waiting here would block the very thread that has to run the task.
  if (IsMonitorThread()) {
    task();
    return true;
  }
  auto state = std::make_shared<InvokeState>();
  {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (!running_) {
      poco_error(logger_, "Capture device monitor isn't running");
      return false;
    }
    tasks_.push_back([state, task = std::move(task)] {
      {
        std::lock_guard<std::mutex> stateGuard(state->lock);
        // Checked under the lock the caller cancels under, so a task is either started or
        // cancelled, not both.
        if (state->cancelled) {
          return;
        }
        state->started = true;
      }
      // Runs without the state lock, so a caller whose time is up can take it and return while the
      // task is still busy.
      task();
      std::lock_guard<std::mutex> stateGuard(state->lock);
      state->finished = true;
      state->done.notify_all();
    });
    // Still under the queue lock, so the monitor thread cannot have taken the task yet and
    // pop_back removes exactly the one just added.
    if (!Wake()) {
      tasks_.pop_back();
      poco_error(logger_, "Failed to wake the capture device monitor");
      return false;
    }
  }
  const std::int64_t limit = invokeTimeLimit_.load();
  std::unique_lock<std::mutex> stateGuard(state->lock);
  if (state->done.wait_for(stateGuard, std::chrono::milliseconds(limit),
                           [&] { return state->finished; })) {
    return true;
  }
  // wait_for holds the state lock again when it returns, even on a timeout, so testing and
  // cancelling are one step as seen by the task.
  if (!state->started) {
    state->cancelled = true;
  }
  poco_error(logger_, Poco::format("Capture device monitor did not answer within %?d ms", limit));
  return false;
}

std::int32_t WebcamDeviceMonitor_V4L2::AddListener(Listener listener) {
  std::lock_guard<std::mutex> guard(listenerLock_);
  const std::int32_t id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

// Waits for a round of notifications in progress, so the listener is not called once this has
// returned. A listener must not call it: the monitor thread already holds this lock, which is not
// recursive.
void WebcamDeviceMonitor_V4L2::RemoveListener(std::int32_t id) {
  std::lock_guard<std::mutex> guard(listenerLock_);
  listeners_.erase(id);
}

std::vector<WebcamDevice> WebcamDeviceMonitor_V4L2::GetDevices() const {
  std::lock_guard<std::mutex> guard(deviceLock_);
  return devices_;
}

bool WebcamDeviceMonitor_V4L2::FindDevice(const std::string &id, WebcamDevice &device) const {
  std::lock_guard<std::mutex> guard(deviceLock_);
  if (devices_.empty()) {
    return false;
  }
  if (id.empty()) {
    device = devices_.front();
    return true;
  }
  for (const WebcamDevice &candidate : devices_) {
    if (candidate.id == id) {
      device = candidate;
      return true;
    }
  }
  return false;
}

std::vector<WebcamFormat> WebcamDeviceMonitor_V4L2::GetDeviceFormats(const std::string &id) {
  WebcamDevice device;
  // Turns an empty id into the first camera's real id, so the cache is keyed by real ids.
  if (!FindDevice(id, device)) {
    return {};
  }
  {
    // Released before Invoke: a rescan on the monitor thread needs this lock, and would be stuck
    // behind a caller that waits for that same thread.
    std::lock_guard<std::mutex> guard(deviceLock_);
    auto cached = formatCache_.find(device.id);
    if (cached != formatCache_.end()) {
      return cached->second;
    }
  }
  // The task may finish after this call has timed out, so it holds shared pointers and copies
  // instead of references to locals that would be gone.
  auto listed = std::make_shared<std::vector<WebcamFormat>>();
  std::shared_ptr<CaptureSource> source = source_;
  Poco::Logger &logger = logger_;
  const bool ran = Invoke([listed, source, device, &logger] {
    std::unique_ptr<CaptureDevice> opened;
    const int result = source->OpenDevice(device.id, opened);
    if (result < 0) {
      poco_warning(logger, Poco::format("Cannot open capture device '%s' to list its formats: %s",
                                        device.name, ErrorText(result)));
      return;
    }
    ListFormats(*opened, *listed, nullptr);
  });
  // After a timeout the task may still be filling the list, so it is not read here.
  if (!ran) {
    return {};
  }
  // An empty result is not cached, so a camera that could not be opened this time is tried again
  // at the next call.
  if (!listed->empty()) {
    StoreFormats(device, *listed);
  }
  return *listed;
}

void WebcamDeviceMonitor_V4L2::StoreFormats(const WebcamDevice &device,
                                            const std::vector<WebcamFormat> &formats) {
  std::lock_guard<std::mutex> guard(deviceLock_);
  formatCache_[device.id] = formats;
}

void WebcamDeviceMonitor_V4L2::GetDisplayRotation(std::int32_t &rotation,
                                                  bool &nativePortrait) const {
  rotation = displayRotation_.load();
  nativePortrait = nativePortrait_.load();
}

int WebcamDeviceMonitor_V4L2::OpenDeviceSource(const std::string &id,
                                               std::unique_ptr<CaptureDevice> &device) {
  return source_->OpenDevice(id, device);
}

void WebcamDeviceMonitor_V4L2::RefreshDevices(bool notify) {
  std::vector<WebcamDevice> listed;
  const int result = source_->ListDevices(listed, logger_);
  if (result < 0) {
    poco_error(logger_, Poco::format("Failed to list capture devices: %s", ErrorText(result)));
    // A failed listing counts as no cameras: the known ones are announced as disconnected, and as
    // connected again by the next scan that finds them.
    listed.clear();
  }
  std::vector<WebcamDevice> removed;
  std::vector<WebcamDevice> added;
  {
    // Compares by id: with A and B known and B and C listed, A is removed, C is added, and B keeps
    // its cached formats. The changes are collected here and announced after the lock is released,
    // when the new list is already in place.
    std::lock_guard<std::mutex> guard(deviceLock_);
    for (const WebcamDevice &device : devices_) {
      if (!Contains(listed, device.id)) {
        removed.push_back(device);
        formatCache_.erase(device.id);
      }
    }
    for (const WebcamDevice &device : listed) {
      if (!Contains(devices_, device.id)) {
        added.push_back(device);
      }
    }
    devices_ = std::move(listed);
  }
  if (!notify) {
    return;
  }
  std::lock_guard<std::mutex> guard(listenerLock_);
  for (const WebcamDevice &device : removed) {
    poco_information(
        logger_, Poco::format("Capture device disconnected: '%s' (%s)", device.name, device.id));
    for (auto &[id, listener] : listeners_) {
      listener(device, false);
    }
  }
  for (const WebcamDevice &device : added) {
    poco_information(logger_,
                     Poco::format("Capture device connected: '%s' (%s)", device.name, device.id));
    for (auto &[id, listener] : listeners_) {
      listener(device, true);
    }
  }
}

void WebcamDeviceMonitor_V4L2::RefreshDisplayRotation() {
  const native::BuiltInDisplayState state = display_->Measure();
  // exchange returns the previous value, so a measurement that changes nothing is not logged.
  const std::int32_t previousRotation = displayRotation_.exchange(state.rotation);
  const bool previousPortrait = nativePortrait_.exchange(state.nativePortrait);
  if (previousRotation != state.rotation || previousPortrait != state.nativePortrait) {
    poco_information(logger_,
                     Poco::format("Built-in display rotation: %?d (native %s)", state.rotation,
                                  std::string(state.nativePortrait ? "portrait" : "landscape")));
  }
}

} // namespace v

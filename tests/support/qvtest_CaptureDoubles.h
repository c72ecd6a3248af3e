#pragma once

// Cameras without a camera: a capture source whose devices, media types and
// hot-plug signals the test sets, for the camera monitor, the registry and
// the capture worker.

#include "v/v_CaptureSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

// A media type as a camera lists it; a minimum rate makes it a range.
v::CaptureMediaType MediaType(std::uint32_t subtype, std::uint32_t width, std::uint32_t height,
                              v::CaptureRate rate,
                              std::optional<v::CaptureRate> minimum = std::nullopt);

// Writes an NV12 frame of constant values in a layout (stride, luma rows,
// visible size) into the sample, as a 2-D image.
void FillNV12(v::CaptureSample &sample, std::int32_t width, std::int32_t height, std::int32_t rows,
              std::int32_t stride, std::uint8_t y, std::uint8_t u, std::uint8_t v);

// The pictures of a fake camera and its fate, shared by the test and every
// open device of the camera.
struct FakeFeed {
  // The values of the frames sent.
  std::atomic<int> y{16};
  std::atomic<int> u{128};
  std::atomic<int> v{128};
  std::atomic<int> framesSent{0};
  // Streaming threads running now.
  std::atomic<int> readers{0};
  // Set by unplugging: a running reader reports the device removed.
  std::atomic<bool> removed{false};
  // Between two frames (60 per second).
  std::chrono::microseconds interval{16667};
};

// What a fake camera offers and how it answers.
struct FakeCamera {
  v::WebcamDevice device;
  std::vector<v::CaptureMediaType> types;
  v::CaptureLocation location;
  // Returned by opening, when not 0.
  int openError = 0;
  bool countFails = false;
  std::set<std::uint32_t> failingIndexes;
  // Rates (frames per second, rounded) the camera refuses to be set to.
  std::set<int> refusedRates;
  // The frames it sends; none: it sends none.
  std::shared_ptr<FakeFeed> feed;
  // Returned by the reader's steps, when not 0.
  int readerError = 0;
  int nv12Error = 0;
  int readError = 0;
  // The NV12 output's luma rows and stride beyond the picture's (0: none).
  std::int32_t extraRows = 0;
  std::int32_t extraStride = 0;
};

// One open fake camera: answers from its table, remembers what was set, and
// sends its feed's frames from a thread of its own at the feed's pace, one
// for each frame asked for.
class FakeCaptureDevice : public v::CaptureDevice {
public:
  explicit FakeCaptureDevice(const FakeCamera &camera) : camera_(camera) {}
  ~FakeCaptureDevice() override { Shutdown(); }

  bool GetMediaTypeCount(std::uint32_t &count) override;
  bool GetMediaTypeByIndex(std::uint32_t index, v::CaptureMediaType &type) override;
  int SetCurrentMediaType(const v::CaptureMediaType &type) override;
  v::CaptureLocation GetLocation() override { return camera_.location; }
  bool GetCurrentMediaType(v::CaptureMediaType &type) override;
  int CreateReader(std::shared_ptr<v::CaptureReaderCallback> callback) override;
  int SetOutputNV12() override;
  bool GetOutputMediaType(v::CaptureMediaType &type) override;
  int ReadSample() override;
  void Shutdown() override;

  std::vector<v::CaptureMediaType> setTypes;

protected:
  void Send();

  FakeCamera camera_;
  std::shared_ptr<v::CaptureReaderCallback> callback_;
  v::CaptureMediaType output_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> requested_{false};
  std::vector<std::shared_ptr<v::CaptureSample>> samples_;
};

// The cameras a test plugs in. Hot-plug signals are real: an eventfd that
// Trigger makes readable. Thread-safe.
class FakeCaptureSource : public v::CaptureSource {
public:
  FakeCaptureSource();
  ~FakeCaptureSource() override;

  int ListDevices(std::vector<v::WebcamDevice> &devices, Poco::Logger &logger) override;
  int OpenDevice(const std::string &id, std::unique_ptr<v::CaptureDevice> &device) override;
  int GetChangeDescriptor() override { return changeFd_; }
  void DrainChanges() override;

  // Changes the list and signals the change.
  void Plug(const FakeCamera &camera);
  void Unplug(const std::string &id);
  // Signals a change without changing anything.
  void Trigger();
  // Changes the list without a signal (the cameras present at start-up).
  void SetCameras(const std::vector<FakeCamera> &cameras);

  int ListCalls() const { return listCalls_.load(); }
  int OpenCalls(const std::string &id) const;
  // Returned by listing, when not 0.
  std::atomic<int> listError{0};

protected:
  // Makes the open device; tests of streaming make their own kind.
  virtual std::unique_ptr<v::CaptureDevice> MakeDevice(const FakeCamera &camera);

private:
  mutable std::mutex lock_;
  std::vector<FakeCamera> cameras_;
  std::map<std::string, int> opens_;
  std::atomic<int> listCalls_{0};
  int changeFd_ = -1;
};

} // namespace qvtest

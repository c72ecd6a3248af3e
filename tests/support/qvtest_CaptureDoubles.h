#pragma once

// Cameras without a camera: a capture source whose devices, media types and
// hot-plug signals the test sets, for the camera monitor, the registry and
// the capture worker.

#include "v/v_CaptureSource.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvtest {

// A media type as a camera lists it; a minimum rate makes it a range.
v::CaptureMediaType MediaType(std::uint32_t subtype, std::uint32_t width, std::uint32_t height,
                              v::CaptureRate rate,
                              std::optional<v::CaptureRate> minimum = std::nullopt);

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
};

// One open fake camera: answers from its table and remembers what was set.
class FakeCaptureDevice : public v::CaptureDevice {
public:
  explicit FakeCaptureDevice(const FakeCamera &camera) : camera_(camera) {}

  bool GetMediaTypeCount(std::uint32_t &count) override;
  bool GetMediaTypeByIndex(std::uint32_t index, v::CaptureMediaType &type) override;
  int SetCurrentMediaType(const v::CaptureMediaType &type) override;
  v::CaptureLocation GetLocation() override { return camera_.location; }

  std::vector<v::CaptureMediaType> setTypes;

protected:
  FakeCamera camera_;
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

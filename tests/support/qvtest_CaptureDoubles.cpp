#include "qvtest_CaptureDoubles.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace qvtest {

v::CaptureMediaType MediaType(std::uint32_t subtype, std::uint32_t width, std::uint32_t height,
                              v::CaptureRate rate, std::optional<v::CaptureRate> minimum) {
  v::CaptureMediaType type;
  type.subtype = subtype;
  type.width = width;
  type.height = height;
  type.frameRate = rate;
  if (minimum) {
    type.rateRangeMin = minimum;
    type.rateRangeMax = rate;
  }
  type.platformFormat = subtype;
  return type;
}

bool FakeCaptureDevice::GetMediaTypeCount(std::uint32_t &count) {
  if (camera_.countFails) {
    return false;
  }
  count = static_cast<std::uint32_t>(camera_.types.size());
  return true;
}

bool FakeCaptureDevice::GetMediaTypeByIndex(std::uint32_t index, v::CaptureMediaType &type) {
  if (index >= camera_.types.size() || camera_.failingIndexes.count(index) != 0) {
    return false;
  }
  type = camera_.types[index];
  return true;
}

int FakeCaptureDevice::SetCurrentMediaType(const v::CaptureMediaType &type) {
  if (type.frameRate &&
      camera_.refusedRates.count(static_cast<int>(std::lround(type.frameRate->ToDouble()))) != 0) {
    return -EINVAL;
  }
  setTypes.push_back(type);
  return 0;
}

FakeCaptureSource::FakeCaptureSource() : changeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

FakeCaptureSource::~FakeCaptureSource() {
  ::close(changeFd_);
}

int FakeCaptureSource::ListDevices(std::vector<v::WebcamDevice> &devices, Poco::Logger &) {
  ++listCalls_;
  if (const int error = listError.load(); error != 0) {
    return error;
  }
  std::lock_guard<std::mutex> guard(lock_);
  for (const FakeCamera &camera : cameras_) {
    devices.push_back(camera.device);
  }
  return 0;
}

int FakeCaptureSource::OpenDevice(const std::string &id,
                                  std::unique_ptr<v::CaptureDevice> &device) {
  FakeCamera camera;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++opens_[id];
    auto found = std::find_if(cameras_.begin(), cameras_.end(),
                              [&](const FakeCamera &c) { return c.device.id == id; });
    if (found == cameras_.end()) {
      return -ENODEV;
    }
    camera = *found;
  }
  if (camera.openError != 0) {
    return camera.openError;
  }
  device = MakeDevice(camera);
  return 0;
}

std::unique_ptr<v::CaptureDevice> FakeCaptureSource::MakeDevice(const FakeCamera &camera) {
  return std::make_unique<FakeCaptureDevice>(camera);
}

void FakeCaptureSource::DrainChanges() {
  std::uint64_t value = 0;
  while (::read(changeFd_, &value, sizeof value) > 0) {
  }
}

void FakeCaptureSource::Plug(const FakeCamera &camera) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    cameras_.push_back(camera);
  }
  Trigger();
}

void FakeCaptureSource::Unplug(const std::string &id) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(),
                                  [&](const FakeCamera &c) { return c.device.id == id; }),
                   cameras_.end());
  }
  Trigger();
}

void FakeCaptureSource::Trigger() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(changeFd_, &one, sizeof one);
}

void FakeCaptureSource::SetCameras(const std::vector<FakeCamera> &cameras) {
  std::lock_guard<std::mutex> guard(lock_);
  cameras_ = cameras;
}

int FakeCaptureSource::OpenCalls(const std::string &id) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = opens_.find(id);
  return found == opens_.end() ? 0 : found->second;
}

} // namespace qvtest

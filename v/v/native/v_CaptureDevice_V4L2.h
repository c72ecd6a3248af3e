#pragma once

#include "v/v_CaptureDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct v4l2_buffer;

namespace v::native {

class NV12Converter;
class V4L2Io;

// One open video capture node. Its media types are read once, on the first
// question about them, from the node's format, frame-size and frame-interval
// lists: one type per listed interval, or one per size with a rate range
// when the node gives a range. Its reader streams through memory-mapped
// buffers on a thread of its own, which waits on the node and a stop signal
// and converts each requested frame to NV12 into a small pool of samples.
class CaptureDevice_V4L2 : public CaptureDevice {
public:
  // Takes the open descriptor; the node's path names it in log lines and
  // finds its sysfs folder.
  CaptureDevice_V4L2(V4L2Io &io, int fd, const std::string &path);
  ~CaptureDevice_V4L2() override;

  bool GetMediaTypeCount(std::uint32_t &count) override;
  bool GetMediaTypeByIndex(std::uint32_t index, CaptureMediaType &type) override;
  int SetCurrentMediaType(const CaptureMediaType &type) override;
  CaptureLocation GetLocation() override;
  bool GetCurrentMediaType(CaptureMediaType &type) override;
  int CreateReader(std::shared_ptr<CaptureReaderCallback> callback) override;
  int SetOutputNV12() override;
  bool GetOutputMediaType(CaptureMediaType &type) override;
  int ReadSample() override;
  void Shutdown() override;

  // Limits on what a node may list, so a broken driver cannot make the
  // listing run away.
  static constexpr std::uint32_t kMaxPixelFormats = 64;
  static constexpr std::uint32_t kMaxFrameSizes = 256;
  static constexpr std::uint32_t kMaxFrameIntervals = 64;
  static constexpr std::size_t kMaxMediaTypes = 4096;
  // Streaming buffers asked of the driver, and samples in the pool.
  static constexpr std::uint32_t kBufferCount = 4;
  static constexpr std::size_t kSampleCount = 3;

  // The subtype of a V4L2 pixel format: the layouts that mean the same
  // picture get the same code; unknown ones keep their own.
  static std::uint32_t SubtypeOfPixelFormat(std::uint32_t pixelFormat);
  // The panel named by a sysfs device folder's physical location ("front":
  // 1, "back": 2, another: 0), from the folder or, when it names none, its
  // parent; 0 when neither names one.
  static std::int32_t ReadPhysicalPanel(const std::string &deviceFolder);

protected:
  V4L2Io &io_;
  const int fd_;
  const std::string path_;

private:
  struct MappedBuffer {
    void *address = nullptr;
    std::size_t length = 0;
  };

  // 0, or the error of the first listing call.
  int ListMediaTypes();
  void AddSize(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height);
  int StartStreaming();
  void StopStreaming();
  void Stream();
  // A sample of the pool that nobody else holds; none when all are taken.
  std::shared_ptr<CaptureSample> FreeSample();
  // Hands one dequeued buffer to the callback when a frame was asked for.
  void Deliver(const v4l2_buffer &buffer);

  bool listed_ = false;
  int listResult_ = 0;
  std::vector<CaptureMediaType> types_;

  std::shared_ptr<CaptureReaderCallback> callback_;
  std::unique_ptr<NV12Converter> converter_;
  CaptureMediaType outputType_;
  bool outputSet_ = false;
  std::vector<MappedBuffer> buffers_;
  std::vector<std::shared_ptr<CaptureSample>> samples_;
  bool streaming_ = false;
  std::thread thread_;
  int stopFd_ = -1;
  std::atomic<bool> requested_{false};
  std::mutex shutdownLock_;
};

} // namespace v::native

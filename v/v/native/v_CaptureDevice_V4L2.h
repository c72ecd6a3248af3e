#pragma once

#include "v/v_CaptureDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v::native {

class V4L2Io;

// One open video capture node. Its media types are read once, on the first
// question about them, from the node's format, frame-size and frame-interval
// lists: one type per listed interval, or one per size with a rate range
// when the node gives a range.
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

  // Limits on what a node may list, so a broken driver cannot make the
  // listing run away.
  static constexpr std::uint32_t kMaxPixelFormats = 64;
  static constexpr std::uint32_t kMaxFrameSizes = 256;
  static constexpr std::uint32_t kMaxFrameIntervals = 64;
  static constexpr std::size_t kMaxMediaTypes = 4096;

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
  // 0, or the error of the first listing call.
  int ListMediaTypes();
  void AddSize(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height);

  bool listed_ = false;
  int listResult_ = 0;
  std::vector<CaptureMediaType> types_;
};

} // namespace v::native

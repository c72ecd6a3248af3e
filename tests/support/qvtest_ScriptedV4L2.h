#pragma once

// A scripted video4linux device: nodes described as data, answered the way
// the kernel answers the capability, format, size, interval, format-setting
// and control calls. It checks how the answers are read, not the kernel.

#include "v/native/v_V4L2Io.h"

#include <linux/videodev2.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

struct ScriptedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Discrete frame intervals (seconds per frame), or a range.
  std::vector<v4l2_fract> intervals;
  std::optional<v4l2_frmival_stepwise> intervalRange;
};

struct ScriptedFormat {
  std::uint32_t pixelFormat = 0;
  std::vector<ScriptedSize> sizes;
  // A continuous size range instead of the sizes (each size of it takes the
  // intervals of sizes[0]).
  std::optional<v4l2_frmsize_stepwise> sizeRange;
};

struct ScriptedNode {
  std::string path;
  std::string card;
  // The device's own capabilities; the node's are device_caps.
  std::uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<ScriptedFormat> formats;
  // Returned by opening, when not 0.
  int openError = 0;
  // Returned by the first format listing call, when not 0.
  int enumError = 0;
  // Control values by id; others are unknown (EINVAL).
  std::map<std::uint32_t, std::int32_t> controls;
  // Whether the node sets rates; without, S_PARM is not supported.
  bool timePerFrame = true;
};

class ScriptedV4L2Io : public v::native::V4L2Io {
public:
  int Open(const std::string &path) override;
  void Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void *argument) override;
  void *Map(int fd, std::size_t length, std::int64_t offset) override;
  void Unmap(void *address, std::size_t length) override;

  // A frame of these bytes in the first queued buffer of every node of the
  // path that streams; false when no buffer was queued.
  bool DeliverFrame(const std::string &path, const std::vector<std::uint8_t> &bytes);
  // The node goes away: its open descriptors fail with ENODEV.
  void Remove(const std::string &path);
  // Buffers mapped now.
  int MappedBuffers();

  // The calls in order: "open /dev/video0", "QUERYCAP", "ENUM_FMT", ...
  std::vector<std::string> Calls();
  int CountCalls(const std::string &name);
  int OpenDescriptors();

  std::vector<ScriptedNode> nodes;

protected:
  struct OpenNode {
    std::size_t node = 0;
    v4l2_pix_format format{};
    v4l2_fract timePerFrame{1, 30};
    std::vector<std::vector<std::uint8_t>> buffers;
    std::deque<std::uint32_t> queued;
    std::deque<std::pair<std::uint32_t, std::uint32_t>> done; // index, bytes used
    bool streaming = false;
    bool removed = false;
  };
  // Answers one call on the open node; the lock is held.
  virtual int Answer(OpenNode &open, unsigned long request, void *argument);

  std::mutex lock_;
  std::map<int, OpenNode> open_;
  std::vector<std::string> calls_;
  int mapped_ = 0;
};

} // namespace qvtest

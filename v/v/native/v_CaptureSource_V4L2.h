#pragma once

#include "v/v_CaptureSource.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace v::native {

class V4L2Io;

// A video4linux device node with the stable names udev gave it.
struct V4L2Node {
  std::string path;
  // The first /dev/v4l/by-id and /dev/v4l/by-path links; empty without one.
  std::string byId;
  std::string byPath;
};

// The cameras of video4linux: every node whose device capabilities include
// video capture, named by its card, identified by its by-id link (else its
// by-path link, else the node). Changes are watched on a udev monitor of the
// subsystem (the kernel's own events where no udev daemon runs).
class CaptureSource_V4L2 : public CaptureSource {
public:
  // Fills the nodes of the subsystem in node-number order: 0 or a negative
  // error number.
  using NodeLister = std::function<int(std::vector<V4L2Node> &)>;

  // The system's nodes and calls, watching for changes.
  CaptureSource_V4L2();
  // Given nodes and calls (tests); watches nothing.
  CaptureSource_V4L2(V4L2Io &io, NodeLister lister);
  ~CaptureSource_V4L2() override;

  int ListDevices(std::vector<WebcamDevice> &devices, Poco::Logger &logger) override;
  int OpenDevice(const std::string &id, std::unique_ptr<CaptureDevice> &device) override;
  int GetChangeDescriptor() override;
  void DrainChanges() override;

  // The subsystem's nodes through udev.
  static int ListUdevNodes(std::vector<V4L2Node> &nodes);

private:
  V4L2Io &io_;
  NodeLister lister_;
  udev *udev_ = nullptr;
  udev_monitor *monitor_ = nullptr;
  // The node of each id of the last listing; OpenDevice opens nothing else.
  std::mutex lock_;
  std::map<std::string, std::string> nodes_;
};

} // namespace v::native

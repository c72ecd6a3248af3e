/*
 * Turns video4linux nodes into cameras that can be listed, opened and watched. A listing takes the
 * nodes from the lister, queries them through the io object and replaces the id-to-path map; an
 * open looks its id up in that map, so it needs a listing before it. The mutex guards the map
 * alone and is not held during device calls. The udev monitor stands apart from this: it supplies
 * a descriptor to wait on and events to throw away, and a caller learns what changed by listing
 * again.
 */
#include "v/native/v_CaptureSource_V4L2.h"

#include "v/v_CaptureFormats.h"
#include "v/native/v_CaptureDevice_V4L2.h"
#include "v/native/v_V4L2Io.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <libudev.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace v::native {

namespace {

// The number at the end of a node's path ("/dev/video12": 12).
long NodeNumber(const std::string &path) {
  // Walks back over the trailing digits: "/dev/video12" stops at index 10 and parses "12". A path
  // that ends in no digit gives -1 and sorts ahead of the numbered nodes.
  std::size_t digits = path.size();
  while (digits > 0 && path[digits - 1] >= '0' && path[digits - 1] <= '9') {
    --digits;
  }
  return digits < path.size() ? std::strtol(path.c_str() + digits, nullptr, 10) : -1;
}

bool StartsWith(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The card name of a capability block: at most its 32 bytes, up to a NUL.
std::string CardName(const v4l2_capability &capability) {
  const char *card = reinterpret_cast<const char *>(capability.card);
  return std::string(card, strnlen(card, sizeof(capability.card)));
}

// Opens the node and asks whether it captures video: 0 with the card name,
// a negative error number, or 1 for a node that is no camera.
int QueryCaptureNode(V4L2Io &io, const std::string &path, std::string &name, int *keptFd) {
  const int fd = io.Open(path);
  if (fd < 0) {
    return fd;
  }
  v4l2_capability capability{};
  int result = io.Ioctl(fd, VIDIOC_QUERYCAP, &capability);
  if (result == 0) {
    // The capabilities field covers the whole physical device, device_caps just this node. A
    // webcam's metadata node can show video capture in the first but not in the second, and would
    // be listed as a camera if the first were used.
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0
                                   ? capability.device_caps
                                   : capability.capabilities;
    if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0) {
      result = 1;
    } else {
      name = CardName(capability);
    }
  }
  // Only a capturing node with keptFd given leaves the descriptor open, and the caller then owns
  // it. Errors, nodes that are no camera and plain queries all close it here.
  if (result == 0 && keptFd) {
    *keptFd = fd;
  } else {
    io.Close(fd);
  }
  return result;
}

} // namespace

CaptureSource_V4L2::CaptureSource_V4L2()
    : io_(V4L2Io::System()), lister_(&CaptureSource_V4L2::ListUdevNodes) {
  udev_ = udev_new();
  if (!udev_) {
    return;
  }
  // Without a udev daemon nothing relays the kernel's events, so they are
  // taken from the kernel itself.
  const bool daemon = access("/run/udev/control", F_OK) == 0;
  monitor_ = udev_monitor_new_from_netlink(udev_, daemon ? "udev" : "kernel");
  // The filter goes in before receiving starts, so events of other subsystems are not queued. If
  // either step fails the monitor is dropped; listing and opening still work, and
  // GetChangeDescriptor returns -1.
  if (monitor_ &&
      (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "video4linux", nullptr) < 0 ||
       udev_monitor_enable_receiving(monitor_) < 0)) {
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
  }
}

CaptureSource_V4L2::CaptureSource_V4L2(V4L2Io &io, NodeLister lister)
    : io_(io), lister_(std::move(lister)) {}

CaptureSource_V4L2::~CaptureSource_V4L2() {
  if (monitor_) {
    udev_monitor_unref(monitor_);
  }
  if (udev_) {
    udev_unref(udev_);
  }
}

int CaptureSource_V4L2::ListUdevNodes(std::vector<V4L2Node> &nodes) {
  udev *context = udev_new();
  if (!context) {
    return -ENOMEM;
  }
  udev_enumerate *enumerate = udev_enumerate_new(context);
  int result = enumerate ? 0 : -ENOMEM;
  if (enumerate) {
    udev_enumerate_add_match_subsystem(enumerate, "video4linux");
    result = udev_enumerate_scan_devices(enumerate);
  }
  // A successful scan may return any non-negative number; it becomes 0 because ListDevices takes
  // only 0 as success.
  if (result >= 0 && enumerate) {
    result = 0;
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
      // Null when the device went away between the scan and this lookup; the rest are still
      // listed.
      udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      if (!device) {
        continue;
      }
      if (const char *devnode = udev_device_get_devnode(device)) {
        V4L2Node node;
        node.path = devnode;
        udev_list_entry *link = nullptr;
        udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(device)) {
          const std::string name = udev_list_entry_get_name(link);
          if (node.byId.empty() && StartsWith(name, "/dev/v4l/by-id/")) {
            node.byId = name;
          } else if (node.byPath.empty() && StartsWith(name, "/dev/v4l/by-path/")) {
            node.byPath = name;
          }
        }
        nodes.push_back(std::move(node));
      }
      udev_device_unref(device);
    }
  }
  if (enumerate) {
    udev_enumerate_unref(enumerate);
  }
  udev_unref(context);
  // Sorts by number, since text order would put video10 before video2. The order also decides
  // which node wins in ListDevices when two share an id.
  std::stable_sort(nodes.begin(), nodes.end(), [](const V4L2Node &a, const V4L2Node &b) {
    return NodeNumber(a.path) < NodeNumber(b.path);
  });
  return result;
}

int CaptureSource_V4L2::ListDevices(std::vector<WebcamDevice> &devices, Poco::Logger &logger) {
  std::vector<V4L2Node> nodes;
  const int result = lister_(nodes);
  std::map<std::string, std::string> known;
  if (result == 0) {
    for (const V4L2Node &node : nodes) {
      std::string name;
      const int query = QueryCaptureNode(io_, node.path, name, nullptr);
      if (query < 0) {
        poco_warning(logger, Poco::format("Cannot query video device '%s': %s", node.path,
                                          ErrorText(query)));
        continue;
      }
      if (query > 0) {
        continue;
      }
      const std::string id = !node.byId.empty()     ? node.byId
                             : !node.byPath.empty() ? node.byPath
                                                    : node.path;
      // Two like cameras can carry the same by-id link. If video0 and video2 both do, the id stays
      // with video0 and video2 is left out, so an id in the list stands for one node.
      if (known.emplace(id, node.path).second) {
        devices.push_back({id, name});
      }
    }
  }
  // A failed listing stores an empty map too, after which OpenDevice answers -ENODEV for any id
  // until a listing succeeds.
  std::lock_guard<std::mutex> guard(lock_);
  nodes_ = std::move(known);
  return result;
}

int CaptureSource_V4L2::OpenDevice(const std::string &id, std::unique_ptr<CaptureDevice> &device) {
  std::string path;
  {
    // The path is copied out so that the lock is released before the device is opened; a slow
    // driver then cannot hold up a listing.
    std::lock_guard<std::mutex> guard(lock_);
    auto found = nodes_.find(id);
    if (found == nodes_.end()) {
      return -ENODEV;
    }
    path = found->second;
  }
  std::string name;
  int fd = -1;
  const int result = QueryCaptureNode(io_, path, name, &fd);
  if (result != 0) {
    // The node is there but no longer captures: another device took it.
    return result > 0 ? -ENODEV : result;
  }
  device = std::make_unique<CaptureDevice_V4L2>(io_, fd, path);
  return 0;
}

int CaptureSource_V4L2::GetChangeDescriptor() {
  return monitor_ ? udev_monitor_get_fd(monitor_) : -1;
}

void CaptureSource_V4L2::DrainChanges() {
  if (!monitor_) {
    return;
  }
  // The descriptor stays readable while events are queued, so all of them are taken; one left
  // behind would wake the waiter again at once. The monitor's socket does not block, and an empty
  // queue ends the loop with null.
  while (udev_device *device = udev_monitor_receive_device(monitor_)) {
    udev_device_unref(device);
  }
}

} // namespace v::native

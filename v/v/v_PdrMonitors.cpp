/*
 * Keeps a registry of monitors in step with the window library. Refresh asks the Source for the
 * current handles, turns the differences into AddMonitor and RemoveMonitor calls, then pushes name
 * and frame into each listed monitor. records_ links a library handle to its Monitor, so a monitor
 * keeps its object for as long as its handle stays listed. The constructor runs the first Refresh,
 * so with GlfwSource GLFW must be initialised before an object is built.
 */
#include "v/v_PdrMonitors.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

#include <GLFW/glfw3.h>

#include <algorithm>

namespace v {

PdrMonitors::Source PdrMonitors::GlfwSource() {
  Source source;
  source.list = [] {
    int count = 0;
    GLFWmonitor **handles = glfwGetMonitors(&count);
    // Copied because GLFW owns the array and may replace it when the monitor setup changes. The
    // pointer is null on an error or when there are no monitors, which gives an empty list.
    return handles ? std::vector<GLFWmonitor *>(handles, handles + count)
                   : std::vector<GLFWmonitor *>();
  };
  source.name = [](GLFWmonitor *handle) {
    const char *name = glfwGetMonitorName(handle);
    return std::string(name ? name : "");
  };
  source.frame = [](GLFWmonitor *handle) {
    Monitor::Frame frame;
    glfwGetMonitorPos(handle, &frame.x, &frame.y);
    // Without a video mode, width and height keep the defaults of Frame.
    if (const GLFWvidmode *mode = glfwGetVideoMode(handle)) {
      frame.width = mode->width;
      frame.height = mode->height;
    }
    return frame;
  };
  return source;
}

PdrMonitors::PdrMonitors(EventQueue *queue, Source source)
    : Monitors(queue), source_(std::move(source)), logger_(Log::GetLogger("v.glfw.Monitors")) {
  // The qualified name makes plain that a subclass's override does not run here. The list function
  // is called at once, so a Source must have it set.
  PdrMonitors::Refresh();
}

PdrMonitors::~PdrMonitors() {
  records_.clear();
}

void PdrMonitors::Refresh() {
  // Starts as every known monitor and shrinks as handles are matched. It is taken before the
  // additions, so a new monitor is never counted as gone: with A and B known and B and C listed, C
  // is added and A is left over.
  std::vector<Monitor *> gone = GetMonitors();
  const std::vector<GLFWmonitor *> handles = source_.list();

  for (GLFWmonitor *handle : handles) {
    auto known = records_.find(handle);
    if (known != records_.end()) {
      auto it = std::find(gone.begin(), gone.end(), known->second);
      // A handle listed twice finds its monitor already taken out of the list the second time.
      if (it != gone.end()) {
        gone.erase(it);
      }
      continue;
    }
    records_.emplace(handle, AddMonitor());
    poco_debug(logger_, "Monitor connected");
  }

  for (Monitor *monitor : gone) {
    auto it = std::find_if(records_.begin(), records_.end(),
                           [monitor](const auto &entry) { return entry.second == monitor; });
    if (it != records_.end()) {
      // The record goes first, so the loop below can't reach a removed monitor through it. The
      // name is logged before RemoveMonitor because nothing here touches the pointer after that
      // call.
      records_.erase(it);
    }
    poco_debug(logger_, Poco::format("Monitor disconnected: '%s'", monitor->GetName()));
    RemoveMonitor(monitor);
  }

  // In the library's order, so the name and frame events of the monitors
  // queue in a fixed order.
  for (GLFWmonitor *handle : handles) {
    auto it = records_.find(handle);
    if (it == records_.end()) {
      continue;
    }
    Monitor *monitor = it->second;
    // Known monitors are updated too, so a new position or resolution is picked up without a
    // reconnect.
    monitor->SetName(source_.name(handle));
    const Monitor::Frame frame = source_.frame(handle);
    monitor->SetFrame(frame.x, frame.y, frame.width, frame.height);
  }
}

} // namespace v

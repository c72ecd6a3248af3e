#pragma once

#include "v/v_Monitors.h"

#include <Poco/Logger.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct GLFWmonitor;

namespace v {

// The monitor registry on the window library. Refresh matches the library's
// monitors against the known ones by handle: new handles become records (in
// the library's order), vanished ones are removed, then every monitor's name
// and frame are read again.
class PdrMonitors : public Monitors {
public:
  // Where the monitors are read from: the window library, or a stand-in.
  struct Source {
    std::function<std::vector<GLFWmonitor *>()> list;
    std::function<std::string(GLFWmonitor *)> name;
    std::function<Monitor::Frame(GLFWmonitor *)> frame;
  };
  static Source GlfwSource();

  // Reads the monitors once.
  explicit PdrMonitors(EventQueue *queue, Source source = GlfwSource());
  ~PdrMonitors() override;

  void Refresh() override;

private:
  Source source_;
  std::unordered_map<GLFWmonitor *, Monitor *> records_;
  Poco::Logger &logger_;
};

} // namespace v

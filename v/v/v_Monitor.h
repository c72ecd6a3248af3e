#pragma once

#include "v/v_Event.h"
#include "v/v_VarMap.h"

#include <cstdint>
#include <string>

namespace v {

class EventQueue;

// One monitor of the virtual desktop: its name and its rectangle (position on
// the desktop, size of the current video mode). Owned by the Monitors
// registry; it lives until the release that follows its removal.
class Monitor {
public:
  struct Frame {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Frame &) const = default;
  };

  // Both events are attached to the queue (null: handlers run at once).
  explicit Monitor(EventQueue *queue);
  Monitor(const Monitor &) = delete;
  Monitor &operator=(const Monitor &) = delete;

  const std::string &GetName() const { return name_; }
  const Frame &GetFrame() const { return frame_; }

  // Store a differing value and fire the matching event with the record as
  // sender; an equal value changes nothing.
  void SetName(const std::string &name);
  void SetFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

  Event<VoidEventArg> nameChanged;
  Event<VoidEventArg> frameChanged;
  // For callers' own values.
  VarMap properties;

private:
  std::string name_ = "Unknown";
  Frame frame_;
};

} // namespace v

/*
 * Each setter stores the new value before it notifies, so a handler reading the monitor back finds
 * the new name or frame already in place.
 */
#include "v/v_Monitor.h"

namespace v {

Monitor::Monitor(EventQueue *queue) {
  nameChanged.SetEventQueue(queue);
  frameChanged.SetEventQueue(queue);
}

void Monitor::SetName(const std::string &name) {
  if (name == name_) {
    return;
  }
  name_ = name;
  nameChanged.Notify(this);
}

void Monitor::SetFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  const Frame frame{x, y, width, height};
  if (frame == frame_) {
    return;
  }
  frame_ = frame;
  frameChanged.Notify(this);
}

} // namespace v

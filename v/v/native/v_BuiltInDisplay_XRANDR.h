#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace v::native {

// One output of the X screen as RandR reports it.
struct DisplayOutput {
  std::string name;
  bool connected = false;
  // Driven by a CRTC, so it shows a picture.
  bool active = false;
  // Degrees the picture is turned (0, 90, 180, 270).
  std::int32_t rotation = 0;
  // The mode's own size, before the rotation.
  std::int32_t modeWidth = 0;
  std::int32_t modeHeight = 0;
};

// How the built-in panel is turned, and whether it is taller than wide when
// it is not turned. 0 and landscape without a built-in panel.
struct BuiltInDisplayState {
  std::int32_t rotation = 0;
  bool nativePortrait = false;
};

// The state of the first active, connected output whose name marks a
// built-in panel (eDP, LVDS or DSI).
BuiltInDisplayState FindBuiltInDisplay(const std::vector<DisplayOutput> &outputs);

// The X screen's outputs on a connection of its own, for one thread. Without
// an X server, or one without RandR, it reports no built-in panel and gives
// no descriptor.
class BuiltInDisplayWatch {
public:
  BuiltInDisplayWatch();
  ~BuiltInDisplayWatch();
  BuiltInDisplayWatch(const BuiltInDisplayWatch &) = delete;
  BuiltInDisplayWatch &operator=(const BuiltInDisplayWatch &) = delete;

  // The connection's descriptor, readable when the screen may have changed;
  // -1 without one.
  int GetDescriptor() const;
  // Reads the waiting events; true when one of them changed the screen.
  bool TakeChanges();
  BuiltInDisplayState Measure();

private:
  struct Connection;
  Connection *connection_ = nullptr;
};

} // namespace v::native

#pragma once

#include "v/v_JoystickSource.h"

namespace v {

// The joysticks of the window library: slot i is its joystick i. The library
// must be initialised; before that every joystick reads as absent.
class GLFWJoystickSource : public JoystickSource {
public:
  bool IsPresent(int slot) override;
  bool IsGamepad(int slot) override;
  const char *GetGUID(int slot) override;
  const char *GetName(int slot) override;
  bool GetGamepadState(int slot, GamepadState &state) override;
  const float *GetAxes(int slot, int &count) override;
  const std::uint8_t *GetButtons(int slot, int &count) override;
  // The library accepts the text even when it skips lines it cannot parse;
  // those show up in `problem` as the library's last error.
  int UpdateMappings(const std::string &text, std::string &problem) override;
};

} // namespace v

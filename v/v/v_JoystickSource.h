#pragma once

#include <cstdint>
#include <string>

namespace v {

// Where the game-pad service gets its joysticks from: the window library in
// the program, a scripted fake in tests. Joysticks are addressed by slot
// (0 to 3). Every call happens on the main thread.
class JoystickSource {
public:
  // The state of a joystick after the gamepad mapping: buttons are 1 pressed,
  // 0 released; axes lie in -1..1 (triggers -1 released). The indices follow
  // the window library's gamepad numbering.
  enum Button : int {
    BUTTON_A = 0,
    BUTTON_B = 1,
    BUTTON_X = 2,
    BUTTON_Y = 3,
    BUTTON_LEFT_BUMPER = 4,
    BUTTON_RIGHT_BUMPER = 5,
    BUTTON_BACK = 6,
    BUTTON_START = 7,
    BUTTON_GUIDE = 8,
    BUTTON_LEFT_THUMB = 9,
    BUTTON_RIGHT_THUMB = 10,
    BUTTON_DPAD_UP = 11,
    BUTTON_DPAD_RIGHT = 12,
    BUTTON_DPAD_DOWN = 13,
    BUTTON_DPAD_LEFT = 14,
    BUTTON_COUNT = 15,
  };
  enum Axis : int {
    AXIS_LEFT_X = 0,
    AXIS_LEFT_Y = 1,
    AXIS_RIGHT_X = 2,
    AXIS_RIGHT_Y = 3,
    AXIS_LEFT_TRIGGER = 4,
    AXIS_RIGHT_TRIGGER = 5,
    AXIS_COUNT = 6,
  };
  struct GamepadState {
    std::uint8_t buttons[BUTTON_COUNT] = {};
    float axes[AXIS_COUNT] = {};
  };

  JoystickSource() = default;
  JoystickSource(const JoystickSource &) = delete;
  JoystickSource &operator=(const JoystickSource &) = delete;
  virtual ~JoystickSource();

  virtual bool IsPresent(int slot) = 0;
  // Whether a gamepad mapping exists for the joystick.
  virtual bool IsGamepad(int slot) = 0;
  // The GUID and name texts, or null when the joystick is not there.
  virtual const char *GetGUID(int slot) = 0;
  virtual const char *GetName(int slot) = 0;
  // Fills the state; false when there is none (no joystick or no mapping).
  virtual bool GetGamepadState(int slot, GamepadState &state) = 0;
  // The raw arrays, owned by the source and valid until its next poll, or
  // null; the count is set only when an array comes back.
  virtual const float *GetAxes(int slot, int &count) = 0;
  virtual const std::uint8_t *GetButtons(int slot, int &count) = 0;

  // Adds the mappings of a text in the game-controller database format to the
  // built-in ones. Returns 1 on success, 0 on failure; `problem` receives a
  // description of rejected content (empty when there was none).
  virtual int UpdateMappings(const std::string &text, std::string &problem) = 0;
};

} // namespace v

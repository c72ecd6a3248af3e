#pragma once

#include <string>

namespace v {

// The 21 normalised inputs of a game pad, in the standard game-pad layout.
// Sticks lie in -1..1, triggers in -1 (released) to 1 (fully pressed),
// buttons are 0 or 1.
struct GamePadInput {
  enum Type : int {
    STICK_LEFT_X = 0,
    STICK_LEFT_Y = 1,
    STICK_RIGHT_X = 2,
    STICK_RIGHT_Y = 3,
    TRIGGER_LEFT = 4,
    TRIGGER_RIGHT = 5,
    BUTTON_UP = 6,
    BUTTON_DOWN = 7,
    BUTTON_LEFT = 8,
    BUTTON_RIGHT = 9,
    BUTTON_A = 10,
    BUTTON_B = 11,
    BUTTON_X = 12,
    BUTTON_Y = 13,
    BUTTON_STICK_LEFT = 14,
    BUTTON_STICK_RIGHT = 15,
    BUMPER_LEFT = 16,
    BUMPER_RIGHT = 17,
    BUTTON_START = 18,
    BUTTON_SELECT = 19,
    BUTTON_HOME = 20,
  };

  // The number of inputs of one pad.
  static constexpr int COUNT = 21;

  // The input's name ("STICK_LEFT_X", ...); an empty string for any value
  // that is not an input.
  static std::string GetName(Type type);
};

} // namespace v

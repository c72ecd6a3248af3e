/*
 * Turns input numbers into their names by a bounds-checked table lookup.
 */
#include "v/v_GamePadInput.h"

#include <array>

namespace v {

namespace {

// Entries stand in enum order; a missing one would leave a null pointer at the end, from which
// GetName must not build a string.
const std::array<const char *, GamePadInput::COUNT> kNames = {
    "STICK_LEFT_X",       "STICK_LEFT_Y", "STICK_RIGHT_X", "STICK_RIGHT_Y", "TRIGGER_LEFT",
    "TRIGGER_RIGHT",      "BUTTON_UP",    "BUTTON_DOWN",   "BUTTON_LEFT",   "BUTTON_RIGHT",
    "BUTTON_A",           "BUTTON_B",     "BUTTON_X",      "BUTTON_Y",      "BUTTON_STICK_LEFT",
    "BUTTON_STICK_RIGHT", "BUMPER_LEFT",  "BUMPER_RIGHT",  "BUTTON_START",  "BUTTON_SELECT",
    "BUTTON_HOME"};

} // namespace

std::string GamePadInput::GetName(Type type) {
  const int index = static_cast<int>(type);
  if (index < 0 || index >= COUNT)
    return std::string();
  return kNames[static_cast<std::size_t>(index)];
}

} // namespace v

/*
 * Answers joystick queries by passing them to GLFW once the slot number is known to be one GLFW
 * has. Names, raw axes and raw buttons come back as GLFW's own pointers, while the mapped gamepad
 * state is copied into the caller's struct. That copy needs both sides to number buttons and axes
 * alike, which is checked at compile time. Mapping text goes to GLFW as well, and the error it
 * leaves behind becomes the problem text.
 */
#include "v/native/v_JoystickSource_GLFW.h"

#include <GLFW/glfw3.h>
#include <Poco/Format.h>

#include <algorithm>
#include <iterator>

namespace v {

namespace {

// GetGamepadState copies by index and translates nothing, so a number that differs must stop the
// build rather than report the wrong button or axis.
static_assert(JoystickSource::BUTTON_A == GLFW_GAMEPAD_BUTTON_A);
static_assert(JoystickSource::BUTTON_LEFT_BUMPER == GLFW_GAMEPAD_BUTTON_LEFT_BUMPER);
static_assert(JoystickSource::BUTTON_BACK == GLFW_GAMEPAD_BUTTON_BACK);
static_assert(JoystickSource::BUTTON_GUIDE == GLFW_GAMEPAD_BUTTON_GUIDE);
static_assert(JoystickSource::BUTTON_LEFT_THUMB == GLFW_GAMEPAD_BUTTON_LEFT_THUMB);
static_assert(JoystickSource::BUTTON_DPAD_UP == GLFW_GAMEPAD_BUTTON_DPAD_UP);
static_assert(JoystickSource::BUTTON_DPAD_RIGHT == GLFW_GAMEPAD_BUTTON_DPAD_RIGHT);
static_assert(JoystickSource::BUTTON_DPAD_DOWN == GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
static_assert(JoystickSource::BUTTON_DPAD_LEFT == GLFW_GAMEPAD_BUTTON_DPAD_LEFT);
static_assert(JoystickSource::BUTTON_COUNT == GLFW_GAMEPAD_BUTTON_LAST + 1);
static_assert(JoystickSource::AXIS_LEFT_X == GLFW_GAMEPAD_AXIS_LEFT_X);
static_assert(JoystickSource::AXIS_RIGHT_Y == GLFW_GAMEPAD_AXIS_RIGHT_Y);
static_assert(JoystickSource::AXIS_LEFT_TRIGGER == GLFW_GAMEPAD_AXIS_LEFT_TRIGGER);
static_assert(JoystickSource::AXIS_RIGHT_TRIGGER == GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER);
static_assert(JoystickSource::AXIS_COUNT == GLFW_GAMEPAD_AXIS_LAST + 1);

// GLFW's slots run from 0 to 15, so -1 and 16 both fail here and never reach GLFW, where they
// would raise an error.
bool IsJoystick(int slot) {
  return slot >= GLFW_JOYSTICK_1 && slot <= GLFW_JOYSTICK_LAST;
}

} // namespace

bool GLFWJoystickSource::IsPresent(int slot) {
  return IsJoystick(slot) && glfwJoystickPresent(slot) == GLFW_TRUE;
}

bool GLFWJoystickSource::IsGamepad(int slot) {
  return IsJoystick(slot) && glfwJoystickIsGamepad(slot) == GLFW_TRUE;
}

const char *GLFWJoystickSource::GetGUID(int slot) {
  return IsJoystick(slot) ? glfwGetJoystickGUID(slot) : nullptr;
}

const char *GLFWJoystickSource::GetName(int slot) {
  return IsJoystick(slot) ? glfwGetJoystickName(slot) : nullptr;
}

bool GLFWJoystickSource::GetGamepadState(int slot, GamepadState &state) {
  GLFWgamepadstate glfwState;
  // On failure `state` keeps what the caller had in it.
  if (!IsJoystick(slot) || glfwGetGamepadState(slot, &glfwState) != GLFW_TRUE)
    return false;
  std::copy(std::begin(glfwState.buttons), std::end(glfwState.buttons), state.buttons);
  std::copy(std::begin(glfwState.axes), std::end(glfwState.axes), state.axes);
  return true;
}

const float *GLFWJoystickSource::GetAxes(int slot, int &count) {
  int n = 0;
  const float *axes = IsJoystick(slot) ? glfwGetJoystickAxes(slot, &n) : nullptr;
  // `count` is written only along with a non-null result; for an absent joystick it keeps the
  // caller's value.
  if (axes)
    count = n;
  return axes;
}

const std::uint8_t *GLFWJoystickSource::GetButtons(int slot, int &count) {
  int n = 0;
  const unsigned char *buttons = IsJoystick(slot) ? glfwGetJoystickButtons(slot, &n) : nullptr;
  if (buttons)
    count = n;
  return buttons;
}

int GLFWJoystickSource::UpdateMappings(const std::string &text, std::string &problem) {
  problem.clear();
  // Drop an earlier error of this thread, so what comes back below belongs to
  // this text.
  glfwGetError(nullptr);
  const int result = glfwUpdateGamepadMappings(text.c_str());
  const char *description = nullptr;
  const int code = glfwGetError(&description);
  // An error can be reported even though the result is 1. Without a description the code is shown
  // in hex, such as "GLFW error 0x10004".
  if (code != GLFW_NO_ERROR)
    problem = description ? description : Poco::format("GLFW error 0x%X", code);
  return result == GLFW_TRUE ? 1 : 0;
}

} // namespace v

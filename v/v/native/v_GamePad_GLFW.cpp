/*
 * Keeps the record of each game-pad slot in step with a joystick source by polling it.
 * Construction loads the mappings first, so that the joysticks already present are judged with
 * them, then connects those and registers with the App, if there is one, for updates. Each Update
 * compares a slot's presence with its record, connects or disconnects on a difference, and copies
 * axes and buttons into the record of a connected pad.
 */
#include "v/native/v_GamePad_GLFW.h"

#include "v/v_App.h"

#include "v/native/v_JoystickSource_GLFW.h"
#include "v/v_Log.h"
#include "v/v_Text.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>

namespace v {

namespace {

struct ButtonInput {
  JoystickSource::Button button;
  GamePadInput::Type input;
};

// Each row names both ends of a pair, so the order of rows is free. Axes are absent because
// ApplyState maps them by number.
const ButtonInput kButtonInputs[] = {
    {JoystickSource::BUTTON_LEFT_BUMPER, GamePadInput::BUMPER_LEFT},
    {JoystickSource::BUTTON_RIGHT_BUMPER, GamePadInput::BUMPER_RIGHT},
    {JoystickSource::BUTTON_LEFT_THUMB, GamePadInput::BUTTON_STICK_LEFT},
    {JoystickSource::BUTTON_RIGHT_THUMB, GamePadInput::BUTTON_STICK_RIGHT},
    {JoystickSource::BUTTON_START, GamePadInput::BUTTON_START},
    {JoystickSource::BUTTON_BACK, GamePadInput::BUTTON_SELECT},
    {JoystickSource::BUTTON_GUIDE, GamePadInput::BUTTON_HOME},
    {JoystickSource::BUTTON_A, GamePadInput::BUTTON_A},
    {JoystickSource::BUTTON_B, GamePadInput::BUTTON_B},
    {JoystickSource::BUTTON_X, GamePadInput::BUTTON_X},
    {JoystickSource::BUTTON_Y, GamePadInput::BUTTON_Y},
    {JoystickSource::BUTTON_DPAD_UP, GamePadInput::BUTTON_UP},
    {JoystickSource::BUTTON_DPAD_DOWN, GamePadInput::BUTTON_DOWN},
    {JoystickSource::BUTTON_DPAD_LEFT, GamePadInput::BUTTON_LEFT},
    {JoystickSource::BUTTON_DPAD_RIGHT, GamePadInput::BUTTON_RIGHT},
};

} // namespace

// A substitute wins on every call, and the real service is not built until a call finds none. It
// is built once, so the configuration folder is the one known at that first call.
GamePads &GamePads::GetInstance() {
  if (GamePads *substitute = GetSubstitute())
    return *substitute;
  // The mapping database lives in the application's configuration folder.
  static PdrGamePads instance(std::make_unique<GLFWJoystickSource>(),
                              App::GetInstance() != nullptr ? App::GetInstance()->GetConfPath()
                                                            : GamePads::GetConfPath());
  return instance;
}

PdrGamePads::PdrGamePads(std::unique_ptr<JoystickSource> source, const std::string &confPath)
    : source_(std::move(source)), logger_(Log::GetLogger("v.glfw.PdrGamePads")) {
  poco_debug(logger_, "CONSTRUCT");
  LoadMappings(confPath);
  for (int slot = 0; slot < GamePadSlot::COUNT; ++slot) {
    if (source_->IsPresent(slot))
      ConnectSlot(slot);
  }
  if (App *app = App::GetInstance())
    app->AddUpdateable(this);
}

PdrGamePads::~PdrGamePads() {
  App *app = App::GetInstance();
  // The App was given a bare pointer to this object, so it must be withdrawn before the object
  // goes; an App that is already exiting is left alone.
  if (app != nullptr && !app->IsExiting())
    app->RemoveUpdateable(this);
}

void PdrGamePads::LoadMappings(const std::string &confPath) {
  if (confPath.empty())
    return;
  const std::string path = JoinPath(confPath, MAPPING_FILE_NAME);
  std::string text;
  // The database is optional: a file that is missing or cannot be read
  // leaves the library's built-in mappings, without a message.
  try {
    Poco::File file(path);
    if (!file.exists() || !file.isFile() || !file.canRead())
      return;
    text = ReadFileText(path);
  } catch (const Poco::Exception &) {
    return;
  }
  std::string problem;
  const int result = source_->UpdateMappings(text, problem);
  poco_notice(logger_, Poco::format("Updated GamePad mappings from '%s': %?d", path, result));
  // Independent of the notice above: a file with some invalid entries logs both its result and
  // this warning.
  if (!problem.empty()) {
    poco_warning(logger_,
                 Poco::format("Skipped invalid GamePad mappings in '%s': %s", path, problem));
  }
}

void PdrGamePads::ConnectSlot(int slot) {
  if (!GetGamePad(slot))
    return;
  const bool isGamepad = source_->IsGamepad(slot);
  SetConnected(slot, source_->GetGUID(slot), source_->GetName(slot), isGamepad);
  if (!isGamepad) {
    poco_warning(logger_, "PluggedIn: !glfwJoystickIsGamepad");
  }
  // Comes last, so that a listener looking at the slot finds the GUID, name and mapping flag
  // already recorded.
  NotifyConnected(slot);
}

void PdrGamePads::Update() {
  for (int slot = 0; slot < GamePadSlot::COUNT; ++slot) {
    GamePad &pad = *GetGamePad(slot);
    const bool present = source_->IsPresent(slot);
    // Acts on a change only, so a joystick that stays plugged in raises its connected event once
    // and not on every pass.
    if (present != pad.IsConnected()) {
      if (present)
        ConnectSlot(slot);
      else
        DisconnectSlot(slot);
    }
    // Asked again after the branch above, which may have just changed it: a newly connected pad is
    // read in this same pass.
    if (!pad.IsConnected())
      continue;
    JoystickSource::GamepadState state;
    // Without a state, for example when the joystick has no gamepad mapping, the inputs are
    // cleared so that a button held in the last pass does not stay pressed.
    if (source_->GetGamepadState(slot, state))
      ApplyState(pad, state);
    else
      pad.ClearInputs();
  }
}

void PdrGamePads::ApplyState(GamePad &pad, const JoystickSource::GamepadState &state) {
  // The first six inputs are the axes in the library's own order.
  for (int axis = 0; axis < JoystickSource::AXIS_COUNT; ++axis)
    pad.SetInput(static_cast<GamePadInput::Type>(axis), state.axes[axis]);
  // Buttons share the float inputs with the axes, so any non-zero state becomes 1.0. Every row is
  // written on each pass, which is how a release gets back to 0.0.
  for (const ButtonInput &b : kButtonInputs)
    pad.SetInput(b.input, state.buttons[b.button] != 0 ? 1.0f : 0.0f);
}

const std::uint8_t *PdrGamePads::GetJoystickButtons(int slot, int &count) {
  return source_->GetButtons(slot, count);
}

const float *PdrGamePads::GetJoystickAxes(int slot, int &count) {
  return source_->GetAxes(slot, count);
}

} // namespace v

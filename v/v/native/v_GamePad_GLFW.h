#pragma once

#include "v/v_GamePad.h"
#include "v/v_JoystickSource.h"

#include <Poco/Logger.h>

#include <memory>
#include <string>

namespace v {

// The game-pad service on the window library's joysticks and gamepad
// mappings. The joysticks come through a JoystickSource, the window library's
// in the program.
class PdrGamePads : public GamePads {
public:
  // The optional mapping database in the configuration folder.
  static constexpr const char *MAPPING_FILE_NAME = "gamecontrollerdb.txt";

  // Loads the mapping database from the configuration folder when there is
  // one (an empty folder name skips it), then connects every joystick that is
  // already present, firing its connected event.
  PdrGamePads(std::unique_ptr<JoystickSource> source, const std::string &confPath);
  ~PdrGamePads() override;

  void Update() override;
  const std::uint8_t *GetJoystickButtons(int slot, int &count) override;
  const float *GetJoystickAxes(int slot, int &count) override;

  // Takes the joystick of the slot into its record and fires the connected
  // event. A joystick without a gamepad mapping is connected too, with a
  // warning; its inputs stay 0.
  void ConnectSlot(int slot);

private:
  void LoadMappings(const std::string &confPath);
  void ApplyState(GamePad &pad, const JoystickSource::GamepadState &state);

  std::unique_ptr<JoystickSource> source_;
  Poco::Logger &logger_;
};

} // namespace v

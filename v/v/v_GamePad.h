#pragma once

#include "v/v_Event.h"
#include "v/v_GamePadInput.h"
#include "v/v_Updateable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace v {

// The number of a game-pad slot.
struct GamePadSlot {
  enum Type : int { SLOT_0 = 0, SLOT_1 = 1, SLOT_2 = 2, SLOT_3 = 3 };
  static constexpr int COUNT = 4;
};

class GamePads;

// The state of one game-pad slot. The service changes it only inside its
// per-frame poll, on the main thread; consumers read it directly.
class GamePad {
public:
  // A stick value within this distance of the centre reads 0 and marks the
  // axis as centred.
  static constexpr float DEAD_ZONE = 0.1f;

  GamePad(GamePads &owner, int slot);
  GamePad(const GamePad &) = delete;
  GamePad &operator=(const GamePad &) = delete;

  int GetSlot() const { return slot_; }
  bool IsConnected() const { return connected_; }
  // True when a gamepad mapping exists for the joystick; only then do the
  // inputs carry values.
  bool IsGamepad() const { return isGamepad_; }
  // "Unknown" while nothing is connected.
  const std::string &GetGUID() const { return guid_; }
  const std::string &GetName() const { return name_; }

  // The input's value; 0 for a value that is not an input.
  float GetInput(GamePadInput::Type input) const;
  const std::array<float, GamePadInput::COUNT> &GetInputs() const { return inputs_; }
  // Whether the stick axis (inputs 0 to 3) has rested in the dead zone since
  // the inputs were last cleared; false for other inputs.
  bool IsAxisCentred(GamePadInput::Type axis) const;

  // Not connected, not a gamepad, GUID and name "Unknown", inputs cleared.
  void Reset();
  // All values 0 and all axes not centred.
  void ClearInputs();

  // Stores a value from the joystick. A stick axis reads 0 until it has been
  // seen in the dead zone once, so a stick that is held off-centre while the
  // pad is plugged in does not fire at once; values outside -1..1 or not
  // finite read 0 and un-centre the axis. Triggers and buttons read as given
  // (triggers in the library's range, not limited here), and 0 when not
  // finite. Values that are not inputs are ignored.
  void SetInput(GamePadInput::Type input, float value);

  // The joystick's raw arrays for this slot, through the owning service; they
  // belong to the window library, so copy what you keep.
  const float *GetJoystickAxes(int &count) const;
  const std::uint8_t *GetJoystickButtons(int &count) const;

private:
  friend class GamePads;

  GamePads &owner_;
  int slot_;
  bool connected_ = false;
  bool isGamepad_ = false;
  std::string guid_;
  std::string name_;
  std::array<float, GamePadInput::COUNT> inputs_{};
  std::uint8_t centred_ = 0;
};

// Four game-pad slots polled once per frame. Its connected and disconnected
// events carry the slot and are delivered at once, inside the poll.
class GamePads : public Updateable {
public:
  // The process-wide service on the window library, made on the first call
  // and destroyed at process exit; while a substitute is installed, the
  // substitute instead.
  static GamePads &GetInstance();
  // Installs a service that GetInstance returns in place of the process-wide
  // one (null removes it). A service removes itself when it is destroyed.
  static void SetInstance(GamePads *substitute);

  // The configuration folder the process-wide service reads its mapping
  // database from. Takes effect only before the first GetInstance.
  static void SetConfPath(const std::string &path);
  static std::string GetConfPath();

  ~GamePads() override;

  // The per-frame poll.
  void Update() override = 0;

  // The joystick's raw button (1 pressed, 0 released) and axis arrays, with
  // their count, or null leaving the count alone.
  virtual const std::uint8_t *GetJoystickButtons(int slot, int &count);
  virtual const float *GetJoystickAxes(int slot, int &count);

  // The record of a slot, or null for a number that is not a slot.
  GamePad *GetGamePad(int slot);
  const GamePad *GetGamePad(int slot) const;

  Event<GamePadSlot::Type> &GetConnectedEvent() { return connected_; }
  Event<GamePadSlot::Type> &GetDisconnectedEvent() { return disconnected_; }

  // Resets the slot's record and fires the disconnected event.
  void DisconnectSlot(int slot);
  // Fires the connected event for every connected slot, in slot order, so
  // that a listener added late learns them.
  void AnnounceConnected();
  void NotifyConnected(int slot);
  void NotifyDisconnected(int slot);

protected:
  GamePads();

  // Marks the slot connected with what the joystick source reported (null
  // texts read "Unknown") and clears its inputs; fires nothing.
  void SetConnected(int slot, const char *guid, const char *name, bool isGamepad);

private:
  static GamePads *GetSubstitute();

  Event<GamePadSlot::Type> connected_;
  Event<GamePadSlot::Type> disconnected_;
  std::array<std::unique_ptr<GamePad>, GamePadSlot::COUNT> pads_;
};

} // namespace v

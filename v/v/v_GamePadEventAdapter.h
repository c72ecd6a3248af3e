#pragma once

#include "v/v_Event.h"
#include "v/v_GamePad.h"
#include "v/v_GamePadInput.h"
#include "v/v_Updateable.h"

#include <array>
#include <string>

namespace v {

// Turns one game-pad slot's record into events, once per frame on the main
// thread: connected and disconnected, and one input event per input whose
// value changed (in index order), with the adapter as sender. There is no
// threshold here: the game-pad service applies its own dead zone. The events
// are attached to no queue; handlers run inside Update.
class GamePadEventAdapter : public Updateable {
public:
  // Follows the slot of the process-wide game-pad service and registers with
  // the application's updateables.
  explicit GamePadEventAdapter(int slot);
  // Follows the given record; registers like the slot form.
  explicit GamePadEventAdapter(GamePad &record);
  ~GamePadEventAdapter() override;

  void Update() override;

  int GetSlot() const { return slot_; }
  // The slot's record (owned by the game-pad service), or null for a slot
  // number that is no slot.
  const GamePad *GetRecord() const { return record_; }
  bool IsConnected() const { return connected_; }
  const std::string &GetName() const { return name_; }
  const std::string &GetGUID() const { return guid_; }
  // The input's value as of the last reported change; 0 for a value that is
  // not an input.
  float GetValue(GamePadInput::Type input) const;

  Event<VoidEventArg> connectedEvent;
  Event<VoidEventArg> disconnectedEvent;
  Event<GamePadInput::Type> inputEvent;

private:
  void Register();

  GamePad *record_; // owned by the game-pad service
  bool connected_ = false;
  std::string name_;
  std::string guid_;
  int slot_;
  std::array<float, GamePadInput::COUNT> values_{};
};

} // namespace v

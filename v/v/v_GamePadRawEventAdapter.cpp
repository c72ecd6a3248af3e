/*
 * Adds change events by index for the joystick's raw arrays to the mapped adapter. Each update
 * fetches the current arrays through the record, compares them with owned copies and fires for
 * each difference. The base step runs last and is also what refreshes the connection state tested
 * at the start.
 */
#include "v/v_GamePadRawEventAdapter.h"

namespace v {

GamePadRawEventAdapter::GamePadRawEventAdapter(int slot) : GamePadEventAdapter(slot) {}

GamePadRawEventAdapter::GamePadRawEventAdapter(GamePad &record) : GamePadEventAdapter(record) {}

GamePadRawEventAdapter::~GamePadRawEventAdapter() = default;

float GamePadRawEventAdapter::GetRawAxis(std::uint64_t index) const {
  return (axes_ && index < static_cast<std::uint64_t>(axisCount_)) ? axes_[index] : 0.0f;
}

std::uint8_t GamePadRawEventAdapter::GetRawButton(std::uint64_t index) const {
  return (buttons_ && index < static_cast<std::uint64_t>(buttonCount_)) ? buttons_[index] : 0;
}

void GamePadRawEventAdapter::Update() {
  // The raw part follows the connection the base saw at its previous
  // update, so it starts one frame after the pad was seen connected.
  if (IsConnected() && GetRecord()) {
    UpdateAxes();
    UpdateButtons();
  }
  GamePadEventAdapter::Update();
}

void GamePadRawEventAdapter::UpdateAxes() {
  int count = 0;
  const float *axes = GetRecord()->GetJoystickAxes(count);
  if (count != axisCount_) {
    axisCount_ = count;
    // Dropping the copy makes the allocation below start from zeros. A source that returns null
    // and leaves count alone arrives with 0, which also discards an older copy.
    axes_.reset();
  }
  if (count <= 0 || !axes) {
    return;
  }
  if (!axes_) {
    axes_ = std::make_unique<float[]>(static_cast<std::size_t>(count));
  }
  for (int i = 0; i < count; ++i) {
    // A NaN on either side counts as a change.
    if (!(axes[i] == axes_[i])) {
      // The copy is updated first, so GetRawAxis inside a handler gives the new value.
      axes_[i] = axes[i];
      axisEvent.Notify(this, static_cast<std::uint64_t>(i));
    }
  }
}

// Works like UpdateAxes: with a fresh copy, buttons 0, 1, 0 fire one event, for index 1.
void GamePadRawEventAdapter::UpdateButtons() {
  int count = 0;
  const std::uint8_t *buttons = GetRecord()->GetJoystickButtons(count);
  if (count != buttonCount_) {
    buttonCount_ = count;
    buttons_.reset();
  }
  if (count <= 0 || !buttons) {
    return;
  }
  if (!buttons_) {
    buttons_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(count));
  }
  for (int i = 0; i < count; ++i) {
    if (buttons[i] != buttons_[i]) {
      buttons_[i] = buttons[i];
      buttonEvent.Notify(this, static_cast<std::uint64_t>(i));
    }
  }
}

} // namespace v

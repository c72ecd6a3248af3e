/*
 * Holds the records of the four game-pad slots and filters what enters them. A derived service
 * marks a slot with SetConnected, feeds values through SetInput and tells listeners by a separate
 * notify call, so the state can be in place before handlers run. Raw joystick arrays take the
 * opposite way: a record asks its owning service, whose base versions have none to give. The
 * configuration path and the substitute pointer are process-wide, guarded by a mutex and an
 * atomic; the records themselves have no lock.
 */
#include "v/v_GamePad.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace v {

namespace {

const char *const kUnknown = "Unknown";

// Relies on the four stick axes being inputs 0 to 3; centred_ has 8 bits, so an axis numbered
// above 7 would not fit its mask.
bool IsStickAxis(int input) {
  return input >= 0 && input <= GamePadInput::STICK_RIGHT_Y;
}

std::mutex gConfPathLock;
std::string gConfPath;

std::atomic<GamePads *> gSubstitute{nullptr};

} // namespace

GamePad::GamePad(GamePads &owner, int slot) : owner_(owner), slot_(slot) {
  Reset();
}

float GamePad::GetInput(GamePadInput::Type input) const {
  const int index = static_cast<int>(input);
  if (index < 0 || index >= GamePadInput::COUNT)
    return 0.0f;
  return inputs_[static_cast<std::size_t>(index)];
}

bool GamePad::IsAxisCentred(GamePadInput::Type axis) const {
  const int index = static_cast<int>(axis);
  return IsStickAxis(index) && (centred_ & (1u << index)) != 0;
}

void GamePad::Reset() {
  connected_ = false;
  isGamepad_ = false;
  guid_ = kUnknown;
  name_ = kUnknown;
  ClearInputs();
}

void GamePad::ClearInputs() {
  inputs_.fill(0.0f);
  centred_ = 0;
}

void GamePad::SetInput(GamePadInput::Type input, float value) {
  const int index = static_cast<int>(input);
  // Negative numbers are refused as well: they would index before the array.
  if (index < 0 || index >= GamePadInput::COUNT)
    return;
  float &stored = inputs_[static_cast<std::size_t>(index)];
  if (!IsStickAxis(index)) {
    // Triggers keep the library's range; only values that are no number
    // at all are kept from the consumers.
    stored = std::isfinite(value) ? value : 0.0f;
    return;
  }
  const auto bit = static_cast<std::uint8_t>(1u << index);
  if (!std::isfinite(value) || value < -1.0f || value > 1.0f) {
    centred_ &= static_cast<std::uint8_t>(~bit);
    stored = 0.0f;
  } else if (std::fabs(value) <= DEAD_ZONE) {
    centred_ |= bit;
    stored = 0.0f;
  } else {
    stored = (centred_ & bit) ? value : 0.0f;
  }
}

const float *GamePad::GetJoystickAxes(int &count) const {
  return owner_.GetJoystickAxes(slot_, count);
}

const std::uint8_t *GamePad::GetJoystickButtons(int &count) const {
  return owner_.GetJoystickButtons(slot_, count);
}

void GamePads::SetConfPath(const std::string &path) {
  std::lock_guard<std::mutex> lock(gConfPathLock);
  gConfPath = path;
}

std::string GamePads::GetConfPath() {
  std::lock_guard<std::mutex> lock(gConfPathLock);
  return gConfPath;
}

GamePads::GamePads() {
  for (int slot = 0; slot < GamePadSlot::COUNT; ++slot)
    pads_[static_cast<std::size_t>(slot)] = std::make_unique<GamePad>(*this, slot);
}

GamePads::~GamePads() {
  GamePads *self = this;
  // Clears the pointer only if it still names this service, so destroying one service leaves
  // another's substitution in place.
  gSubstitute.compare_exchange_strong(self, nullptr);
}

void GamePads::SetInstance(GamePads *substitute) {
  gSubstitute.store(substitute);
}

GamePads *GamePads::GetSubstitute() {
  return gSubstitute.load();
}

const std::uint8_t *GamePads::GetJoystickButtons(int, int &) {
  return nullptr;
}

const float *GamePads::GetJoystickAxes(int, int &) {
  return nullptr;
}

GamePad *GamePads::GetGamePad(int slot) {
  if (slot < 0 || slot >= GamePadSlot::COUNT)
    return nullptr;
  return pads_[static_cast<std::size_t>(slot)].get();
}

const GamePad *GamePads::GetGamePad(int slot) const {
  return const_cast<GamePads *>(this)->GetGamePad(slot);
}

void GamePads::SetConnected(int slot, const char *guid, const char *name, bool isGamepad) {
  GamePad *pad = GetGamePad(slot);
  if (!pad)
    return;
  // Centring is forgotten too, so each stick must rest once before the new pad reports it.
  pad->ClearInputs();
  pad->guid_ = guid ? guid : kUnknown;
  pad->name_ = name ? name : kUnknown;
  pad->isGamepad_ = isGamepad;
  pad->connected_ = true;
}

void GamePads::DisconnectSlot(int slot) {
  GamePad *pad = GetGamePad(slot);
  if (!pad)
    return;
  // The record is reset before the event fires, so handlers already find it disconnected and named
  // "Unknown".
  pad->Reset();
  NotifyDisconnected(slot);
}

void GamePads::AnnounceConnected() {
  for (int slot = 0; slot < GamePadSlot::COUNT; ++slot) {
    if (pads_[static_cast<std::size_t>(slot)]->IsConnected())
      NotifyConnected(slot);
  }
}

void GamePads::NotifyConnected(int slot) {
  if (GetGamePad(slot))
    connected_.Notify(this, static_cast<GamePadSlot::Type>(slot));
}

void GamePads::NotifyDisconnected(int slot) {
  if (GetGamePad(slot))
    disconnected_.Notify(this, static_cast<GamePadSlot::Type>(slot));
}

} // namespace v

/*
 * Polls one game pad slot per update and packs its state into bytes for a texture. Each update
 * builds current_ from scratch and compares it with uploaded_, so an unchanged pad costs no upload
 * and no event. A new slot takes effect at the next update.
 */
#include "QVParameterGamePad.h"

#include "Quorvane.h"

#include "v/v_GamePad.h"
#include "v/v_Log.h"

#include <Poco/Format.h>

#include <cmath>

QVParameterGamePad::QVParameterGamePad(const std::string &displayName,
                                       const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName) {
  // The base constructor is given no kind, so it is set here.
  kind_ = 10;
  CreateOwnTexture(8, 8);
}

QVParameterGamePad::~QVParameterGamePad() = default;

void QVParameterGamePad::SetGamePad(std::int32_t slot) {
  if (slot < 0 || slot >= v::GamePadSlot::COUNT) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("Gamepad slot %d does not exist; keeping slot %d.",
                              static_cast<int>(slot), static_cast<int>(slot_)));
    return;
  }
  if (slot == slot_) {
    return;
  }
  slot_ = slot;
  settingsChanged.Notify(this);
}

void QVParameterGamePad::Update() {
  Quorvane *app = Quorvane::GetInstance();
  v::GamePads *pads = app ? app->GetGamePads(true) : nullptr;
  const v::GamePad *pad = pads ? pads->GetGamePad(slot_) : nullptr;
  if (!pad) {
    return;
  }
  const auto axis = [](float v) {
    // A centred stick gives 0.5 x 255 = 127.5, cut to 127; the ends -1 and 1 give 0 and 255.
    return static_cast<std::uint8_t>(static_cast<int>((v + 1.0f) * 0.5f * 255.0f) & 0xFF);
  };
  const auto button = [](float v) {
    return static_cast<std::uint8_t>(static_cast<int>(v * 255.0f) & 0xFF);
  };
  // An empty slot reads as all zeros, not as a pad with centred sticks.
  current_.fill(0);
  if (pad->IsConnected()) {
    current_[0] = 255;
  }
  for (int input = 0; pad->IsConnected() && input < v::GamePadInput::COUNT; ++input) {
    float value = pad->GetInput(static_cast<v::GamePadInput::Type>(input));
    // Converting NaN or infinity to an integer is undefined, so such input counts as 0.
    if (!std::isfinite(value)) {
      value = 0.0f;
    }
    current_[1 + input] = input <= v::GamePadInput::TRIGGER_RIGHT ? axis(value) : button(value);
  }
  // uploaded_ starts as zeros, so an empty slot uploads nothing at first.
  if (current_ == uploaded_) {
    return;
  }
  uploaded_ = current_;
  UploadOwnTexture(uploaded_.data(), uploaded_.size());
  valueChanged.Notify(this);
}

#pragma once

#include "QVParameterTexture2D.h"

#include <array>
#include <cstdint>
#include <string>

// The state of one game pad as an 8 x 8 single-channel texture: byte 0 is
// 255 while a pad is in the slot, bytes 1 to 6 the sticks and triggers as
// (v + 1) / 2 x 255, bytes 7 to 21 the buttons as v x 255; an empty slot
// gives all zeros. Polled every frame; uploaded and announced only when a
// byte changed.
class QVParameterGamePad : public QVParameterTexture2D {
public:
  static constexpr std::size_t SIZE = 64;

  QVParameterGamePad(const std::string &displayName, const std::string &variableName);
  ~QVParameterGamePad() override;

  void Update() override;

  std::int32_t GetGamePad() const { return slot_; }
  // Slots 0 to 3. A change fires settingsChanged; any other number is
  // refused with a log line and the slot stays.
  void SetGamePad(std::int32_t slot);

  // The bytes last uploaded.
  const std::array<std::uint8_t, SIZE> &GetBytes() const { return uploaded_; }

private:
  std::int32_t slot_ = 0;
  std::array<std::uint8_t, SIZE> current_{};
  std::array<std::uint8_t, SIZE> uploaded_{};
};

#pragma once

#include "v/v_Event.h"
#include "v/v_GamePadEventAdapter.h"

#include <cstdint>
#include <memory>

namespace v {

// A game-pad event adapter that also reports the joystick's raw axes and
// buttons by index: each frame while the pad is connected (as of the
// previous update) it compares every raw value with its stored copy and, for
// each that changed, stores it and fires the axis or button event with the
// index; then it runs the mapped step of its base. A change of the axis or
// button count starts that array afresh (all 0), so every non-zero value is
// reported again. Same thread and queue rules as the base.
class GamePadRawEventAdapter : public GamePadEventAdapter {
public:
  explicit GamePadRawEventAdapter(int slot);
  explicit GamePadRawEventAdapter(GamePad &record);
  ~GamePadRawEventAdapter() override;

  void Update() override;

  // The stored raw values; 0 for an index past the stored count.
  int GetAxisCount() const { return axisCount_; }
  float GetRawAxis(std::uint64_t index) const;
  int GetButtonCount() const { return buttonCount_; }
  std::uint8_t GetRawButton(std::uint64_t index) const;

  Event<std::uint64_t> buttonEvent;
  Event<std::uint64_t> axisEvent;

private:
  void UpdateAxes();
  void UpdateButtons();

  int axisCount_ = 0;
  std::unique_ptr<float[]> axes_;
  int buttonCount_ = 0;
  std::unique_ptr<std::uint8_t[]> buttons_;
};

} // namespace v

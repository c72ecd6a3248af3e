#pragma once

#include "QVMappingPage.h"

#include <cstdint>

namespace v {
class GUIGamePadLogView;
}

// The game-pad page of the mapping panel: the engine's game-pad mappings,
// one row each (CONTROLLER: the pad's name; INPUT: the input's name;
// TARGET; MODE), in the order of the engine's table (header clicks do not
// sort). "Enabled" writes the engine's game-pad flag, which it shows when
// built; "Show Activity" shows nothing for game pads. The monitor (the code
// font) lists pads connecting and disconnecting and the inputs of known
// pads, but no raw button or axis lines.
class QVMappingGamePadView : public QVMappingPage {
public:
  QVMappingGamePadView();
  ~QVMappingGamePadView() override;

  void UpdateList() override;

  v::GUIGamePadLogView *mMonitor = nullptr;

protected:
  void SetSourceEnabled(bool enabled) override;
  void SetMonitorActive(bool active) override;
  void RemoveMapping(std::uint64_t id) override;
  void SetMappingMode(std::uint64_t id, std::int32_t mode) override;
};

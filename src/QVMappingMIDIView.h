#pragma once

#include "QVMappingPage.h"

#include <cstdint>
#include <unordered_map>

namespace v {
class GUIMIDILogView;
}

// The MIDI page of the mapping panel: the engine's MIDI mappings, one row
// each (ENDPOINT: the input's name or "ANY"; MESSAGE: the type name, the
// channel from 1 and, for note and controller messages, the note or
// controller number, else a disabled empty field; TARGET; MODE), sorted by
// the text a header click chooses; "Enabled" writes the engine's MIDI flag,
// which it shows when built. With "Show Activity" on and the page shown, a
// row whose mapping drives its target lights up, and goes dark at the first
// frame drawn 100 ms or more after the last such input. The monitor lists
// the MIDI service's traffic once switched on (the code font).
class QVMappingMIDIView : public QVMappingPage {
public:
  QVMappingMIDIView();
  ~QVMappingMIDIView() override;

  void UpdateList() override;
  // Ends the highlights that have run their time, then draws.
  void Draw(v::Graphics2D &g) override;

  // The engine's activity event, attached while "Show Activity" is on; an
  // id without a row is ignored.
  bool OnMappingActivity(void *sender, std::uint64_t &id);

  v::GUIMIDILogView *mMonitor = nullptr;
  // The row of each mapping id, rebuilt with the table; borrowed.
  std::unordered_map<std::uint64_t, v::GUIView *> mRows;

protected:
  void SetSourceEnabled(bool enabled) override;
  void SetActivityShown(bool shown) override;
  void SetMonitorActive(bool active) override;
  void RemoveMapping(std::uint64_t id) override;
  void SetMappingMode(std::uint64_t id, std::int32_t mode) override;
};

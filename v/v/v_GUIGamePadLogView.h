#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_GamePadInput.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>

namespace v {

class GUILogView;
class GamePadRawEventAdapter;
class GamePads;
class SyntaxHighlightingGamePadLog;

// Shows game-pad activity as text, one line per event, in a log view
// coloured by its own highlighter. While switched on it holds one raw event
// adapter per slot (they exist exactly while it is on) and writes a line when
// a pad connects or disconnects, when a mapped input changes, and, when
// enabled, when a raw axis or button changes. A pad the mapping database does
// not know is connected with a WARNING that names its GUID.
//
//   INPUT      | ENDPOINT(USB Gamepad) TYPE(STICK_LEFT_X) VALUE(-0.5)
//
// The adapters follow the slots of the service the monitor's game-pad
// source gives when it switches on: GamePads::GetInstance unless the owner
// sets another. A source that gives none means game pads are switched off:
// switching on then writes kSwitchedOffLine and makes no adapter.
//
// Names and GUIDs come from devices: their control characters show as U+FFFD
// and each is cut at 1,024 code points. The adapters run once per frame on
// the main thread and their events are not queued: the handlers run inside
// the adapters' updates. Main thread only.
class GUIGamePadLogView : public GUIView {
public:
  // The view fills itself with its log; switched off, without adapters.
  GUIGamePadLogView();
  // Switches off (DISCONNECT lines, adapters destroyed), then goes.
  ~GUIGamePadLogView() override;

  // The line switching on writes while the source gives no service.
  static constexpr const char *kSwitchedOffLine =
      "WARNING    | Game pads are switched off (general.gamepad.enable)";
  using GamePadSource = std::function<GamePads *()>;
  // Where the monitor takes the service; an empty source restores
  // GamePads::GetInstance. Set it while the monitor is off.
  void SetGamePadSource(GamePadSource source);

  // Switching on creates the adapters of slots 0 to 3 and subscribes to
  // their five events; a pad already connected is reported at the adapter's
  // first update. Switching off writes a DISCONNECT line for each connected
  // pad, slot order, whatever mLogKinds holds, and destroys the adapters.
  // Then raises mActiveChangedEvent. The current state again does nothing.
  void SetActive(bool active);

  // Each changes only its member; values outside its range are ignored.
  void SetRawEnabled(std::int32_t bit, bool enabled);
  void SetInputEnabled(std::int32_t type, bool enabled);
  void SetLogEnabled(std::int32_t bit, bool enabled);
  void SetShowTimestamps(bool show);

  // Attached to every adapter while on; each returns false.
  bool OnConnected(void *sender, VoidEventArg &arg);
  bool OnDisconnected(void *sender, VoidEventArg &arg);
  bool OnInput(void *sender, GamePadInput::Type &type);
  bool OnRawButton(void *sender, std::uint64_t &index);
  bool OnRawAxis(void *sender, std::uint64_t &index);

  // Raised at the end of every effective SetActive with the new state.
  Event<bool> mActiveChangedEvent;
  bool mActive = false;
  // The child log; the view tree holds it.
  GUILogView *mLog = nullptr;
  // Owned, index = slot; present exactly while the monitor is on with a
  // service.
  std::array<GamePadRawEventAdapter *, 4> mAdapters{};
  // Input types whose lines are written (22 positions, 21 inputs).
  std::bitset<22> mInputFilter;
  // Bit 0: raw button lines; bit 1: raw axis lines.
  std::bitset<2> mRawKinds;
  // Bit 0: CONNECT lines; bit 1: DISCONNECT lines of the disconnected
  // event; bit 2: INPUT lines, mapped and raw.
  std::bitset<3> mLogKinds;

private:
  // Installed in the log for the monitor's lifetime.
  std::unique_ptr<SyntaxHighlightingGamePadLog> highlighter_;
  GamePadSource source_;
};

} // namespace v

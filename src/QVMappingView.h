#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_MIDIMessage.h"

#include <Poco/Net/SocketAddress.h>

#include <string>

namespace v {
class GUIButton;
class GUICheckbox;
class GUIGamePadLogView;
class GUIMIDILogView;
class GUIOSCLogView;
class GUITabPanel;
class OSCUDPSocket;
} // namespace v

// The mapping panel: a tab panel with a MIDI, an OSC and a game-pad page,
// each with its device monitor under a "LOG" row of controls: "Enabled"
// (unchecked at first) switches the monitor on and off, "Marker" writes a
// MARKER line, "Clear" empties the log. The MIDI monitor watches the
// inputs; the OSC one watches the mapping engine's socket, when there is
// one, without listening itself, and follows the engine when it replaces
// it; the game-pad one logs no raw inputs.
// The mapping engine writes what it sends through LogMIDIMessage and
// LogOSCMessage.
//
// The monitors are children of their pages, held by the tree; the pointers
// below stay valid while the panel lives. Main thread only.
class QVMappingView : public v::GUIView {
public:
  QVMappingView();
  ~QVMappingView() override;

  // A MIDI message sent to the named output (empty: sent to every output),
  // as a SEND line of the MIDI monitor.
  virtual void LogMIDIMessage(const std::string &endpointName, const v::MIDIMessage &message);
  // An OSC message with one float argument sent to a peer: a SEND line
  // while the OSC monitor is on and logs sent messages (bit 3); else nothing.
  virtual void LogOSCMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                             float value);

  v::GUITabPanel *mPages = nullptr;
  v::GUIMIDILogView *mMIDIMonitor = nullptr;
  v::GUIOSCLogView *mOSCMonitor = nullptr;
  v::GUIGamePadLogView *mGamePadMonitor = nullptr;

private:
  // Builds one page: the LOG row (its controls named "enabled", "marker"
  // and "clear") above the monitor.
  v::GUIView *NewPage(v::GUIView *monitor);
  bool OnEnabled(void *sender, v::VoidEventArg &);
  bool OnButton(void *sender, bool &pressed);
  // The engine's socket changed: the monitor watches the new one.
  bool OnOSCSocketChanged(void *sender, v::OSCUDPSocket *&socket);
  // The engine's socket the OSC monitor watches; not owned.
  v::OSCUDPSocket *mWatchedSocket = nullptr;
  // The monitor of the page that holds a control.
  v::GUIView *MonitorOf(const v::GUIView *control) const;
};

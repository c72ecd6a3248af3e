#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_MIDIMessage.h"

#include <Poco/Net/SocketAddress.h>

#include <string>

namespace v {
class GUIGamePadLogView;
class GUITabPanel;
} // namespace v

class QVMappingMIDIView;
class QVMappingOSCView;

// The mapping panel: a tab panel with the MIDI page (QVMappingMIDIView), the
// OSC page (QVMappingOSCView) and a game-pad page. The game-pad page is its
// monitor under a "LOG" row of controls: "Enabled" (unchecked at first)
// switches the monitor on and off, "Marker" writes a MARKER line, "Clear"
// empties the log; it logs no raw inputs. The mapping engine writes what it
// sends through LogMIDIMessage and LogOSCMessage.
//
// The pages and the monitor are held by the tree; the pointers below stay
// valid while the panel lives. Main thread only.
class QVMappingView : public v::GUIView {
public:
  QVMappingView();
  ~QVMappingView() override;

  // A MIDI message sent to the named output (empty: sent to every output),
  // as a SEND line of the MIDI page's monitor.
  virtual void LogMIDIMessage(const std::string &endpointName, const v::MIDIMessage &message);
  // An OSC message with one float argument sent to a peer, for the OSC
  // page's monitor (QVMappingOSCView::LogSentMessage).
  virtual void LogOSCMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                             float value);

  v::GUITabPanel *mPages = nullptr;
  QVMappingMIDIView *mMIDIPage = nullptr;
  QVMappingOSCView *mOSCPage = nullptr;
  v::GUIGamePadLogView *mGamePadMonitor = nullptr;

private:
  // Builds the game-pad page: the LOG row (its controls named "enabled",
  // "marker" and "clear") above the monitor.
  v::GUIView *NewGamePadPage();
  bool OnEnabled(void *sender, v::VoidEventArg &);
  bool OnButton(void *sender, bool &pressed);
};

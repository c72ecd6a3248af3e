#pragma once

#include "v/v_GUITabPanel.h"
#include "v/v_MIDIMessage.h"

#include <Poco/Net/SocketAddress.h>

#include <string>

class QVMappingGamePadView;
class QVMappingMIDIView;
class QVMappingOSCView;

// The mapping panel: a tab panel filling its place with one page per input
// source, "MIDI" (shown first), "OSC" and "GAMEPAD". The mapping engine
// writes the feedback it sends through LogMIDIMessage and LogOSCMessage, so
// the monitors show it beside what comes in.
//
// The tab panel is the pages' only owner; the pointers below stay valid
// while the panel lives. Main thread only.
class QVMappingView : public v::GUITabPanel {
public:
  QVMappingView();
  ~QVMappingView() override;

  // A MIDI message sent to the named output (empty: sent to every output),
  // as a SEND line of the MIDI page's monitor when it shows one.
  virtual void LogMIDIMessage(const std::string &endpointName, const v::MIDIMessage &message);
  // An OSC message with one float argument sent to a peer, for the OSC
  // page's monitor (QVMappingOSCView::LogSentMessage).
  virtual void LogOSCMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                             float value);

  QVMappingMIDIView *mMIDIPage = nullptr;
  QVMappingOSCView *mOSCPage = nullptr;
  QVMappingGamePadView *mGamePadPage = nullptr;
};

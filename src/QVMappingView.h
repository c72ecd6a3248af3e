#pragma once

#include "v/v_GUIView.h"
#include "v/v_MIDIMessage.h"

#include <Poco/Net/SocketAddress.h>

#include <string>

// The mapping panel as the mapping engine sees it: the two operations through
// which every feedback message the engine sends shows in the panel's MIDI and
// OSC monitors as a sent line. The panel's pages and monitors come with the
// mapping views; until then the base writes nothing.
class QVMappingView : public v::GUIView {
public:
  QVMappingView() = default;
  ~QVMappingView() override;

  // A MIDI message sent to the named output; an empty name when it went to
  // every open output.
  virtual void LogMIDIMessage(const std::string &endpointName, const v::MIDIMessage &message);
  // An OSC message with one float argument sent to a peer.
  virtual void LogOSCMessage(const Poco::Net::SocketAddress &target, const std::string &address,
                             float value);
};

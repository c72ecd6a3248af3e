#pragma once

#include "v/v_Event.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_MIDIMessage.h"

#include <mutex>
#include <string>
#include <vector>

namespace v {

// The MIDI service as the rest of the program sees it: the input and output
// endpoints and sending to one or to all outputs. The port work belongs to an
// implementation on the platform's MIDI library, which owns the endpoints and
// fills the lists under the lock.
//
// Every lookup and send works on a copy of a list taken under the lock, so a
// list never changes under a caller; the endpoints a lookup returns stay
// owned by the service.
class MIDI {
public:
  MIDI();
  virtual ~MIDI();
  MIDI(const MIDI &) = delete;
  MIDI &operator=(const MIDI &) = delete;

  std::vector<MIDIEndpoint *> GetInputs() const;
  std::vector<MIDIEndpoint *> GetOutputs() const;
  // The first endpoint whose name equals the argument byte for byte, or null.
  MIDIEndpoint *FindInput(const std::string &name) const;
  MIDIEndpoint *FindOutput(const std::string &name) const;

  // Sends one message to one output; an implementation ignores a null port,
  // an input and a closed output.
  virtual void Send(MIDIEndpoint *output, const MIDIMessage &message) = 0;
  // Sends the message to every output of a copy of the list, in order.
  void SendToAllOutputs(const MIDIMessage &message);

  // Fired with each endpoint that joined a list; delivered on the main thread
  // when there is an application.
  Event<MIDIEndpoint *> EndpointAddedEvent;

protected:
  mutable std::mutex lock_;
  std::vector<MIDIEndpoint *> inputs_;
  std::vector<MIDIEndpoint *> outputs_;
};

} // namespace v

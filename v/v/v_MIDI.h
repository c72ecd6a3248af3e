#pragma once

#include "v/v_Event.h"
#include "v/v_MIDIMessage.h"

#include <mutex>
#include <string>
#include <vector>

namespace v {

class MIDIEndpoint;

// The MIDI service as the rest of the program sees it: the input and output
// ports, events announcing ports, look-ups by name, and sending. The port
// service of the platform derives from it and installs itself; until one
// is installed there is no MIDI service.
//
// The lists are guarded by one lock; readers get copies. The service owns
// its endpoints and deletes them when it is destroyed.
class MIDI {
public:
  // The installed service, or none.
  static MIDI *GetInstance();
  // Installs a service (none removes it). A service removes itself when it
  // is destroyed.
  static void SetInstance(MIDI *midi);

  MIDI();
  virtual ~MIDI();
  MIDI(const MIDI &) = delete;
  MIDI &operator=(const MIDI &) = delete;

  // Each fired with the service as sender and the endpoint concerned; all
  // three are attached to the application's event queue when there is an
  // application, so handlers run on the main thread.
  Event<MIDIEndpoint *> EndpointAddedEvent;
  Event<MIDIEndpoint *> EndpointRemovedEvent;
  Event<MIDIEndpoint *> EndpointChangedEvent;

  std::vector<MIDIEndpoint *> GetInputs() const;
  std::vector<MIDIEndpoint *> GetOutputs() const;
  // The first input or output whose name equals the given one byte for
  // byte, or none.
  MIDIEndpoint *FindInput(const std::string &name) const;
  MIDIEndpoint *FindOutput(const std::string &name) const;

  // Sends one message to one output; nothing for none or an input.
  virtual void Send(MIDIEndpoint *output, const MIDIMessage &message) = 0;
  // Sends one message to every output, in list order.
  void SendToAllOutputs(const MIDIMessage &message);

protected:
  // Takes an endpoint the service made into its list (inputs or outputs by
  // its direction) and fires EndpointAddedEvent. Null is ignored.
  void AddEndpoint(MIDIEndpoint *endpoint);

private:
  mutable std::mutex lock_;
  std::vector<MIDIEndpoint *> inputs_;
  std::vector<MIDIEndpoint *> outputs_;
};

} // namespace v

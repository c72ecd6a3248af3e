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
// service of the platform derives from it and installs itself; until one is
// installed, GetInstance gives a process-wide service without ports.
//
// The lists are guarded by one lock; readers get copies. The service owns
// its endpoints: one that leaves the lists is deleted on the main thread
// after its removal has been delivered, so a pointer a main-thread handler
// holds stays valid until EndpointRemovedEvent names it.
class MIDI {
public:
  // The installed service; without one, a service that lists no ports and
  // sends nothing, made on the first call. Never null.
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

  // Copies of the open inputs / outputs, taken under the service lock, in
  // order of appearance.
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
  // its direction) and fires EndpointAddedEvent. Null is ignored. Any thread.
  void AddEndpoint(MIDIEndpoint *endpoint);
  // Takes the endpoint out of its list and fires EndpointRemovedEvent; the
  // endpoint is deleted once that removal has been delivered (at once
  // without an application, else at the same delivery of the event queue,
  // after the removal's handlers). An endpoint not in the lists is ignored.
  // Any thread.
  void RemoveEndpoint(MIDIEndpoint *endpoint);

private:
  bool OnEndpointRelease(void *sender, MIDIEndpoint *&endpoint);

  // Carries removed endpoints to their deletion, behind their removal.
  Event<MIDIEndpoint *> endpointReleaseEvent_;
  mutable std::mutex lock_;
  std::vector<MIDIEndpoint *> inputs_;
  std::vector<MIDIEndpoint *> outputs_;
};

} // namespace v

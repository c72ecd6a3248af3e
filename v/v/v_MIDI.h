#pragma once

#include "v/v_Event.h"
#include "v/v_MIDIMessage.h"
#include "v/v_MIDIRPNMessage.h"
#include "v/v_VarMap.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class MIDIEndpoint;

// The MIDI service as the rest of the program sees it: the input and output
// ports, events announcing ports, look-ups by name, sending, virtual ports,
// and the device set-up: the names of the ports the user switched off, kept
// across restarts. The port service of the platform derives from it and
// installs itself; until one is installed, GetInstance makes the platform's
// port service (one per process).
//
// Device set-up document (GetDeviceSetupXML; read from Options
// "deviceSetup" at construction): the head
// `<?xml version="1.0" encoding="UTF-8"?>` LF LF `<DEVICESETUP>` LF; an
// element TAB TAB `<input active="0"><![CDATA[` name `]]></input>` LF for
// each input endpoint switched off (enabled false), then for each
// remembered input name not present in this run; the same with `output`
// for the outputs; then `</DEVICESETUP>` without a line feed. A name
// holding "]]>" is split across two CDATA sections, so it reads back whole.
// Reading keeps the text of the direct `input` and `output` children (empty
// texts and adjacent repeats dropped); a text that is not XML is logged on
// "v" ("MIDI: Failed to parse deviceSetup XML: '%s'") and ignored.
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
  // Creation options, read once by the constructor: "deviceSetup", the
  // text of a device set-up document (empty: none). Fill it before the
  // first GetInstance.
  static VarMap Options;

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
  // The input / output at that place of the list, or none past its end.
  MIDIEndpoint *GetInput(std::size_t index) const;
  MIDIEndpoint *GetOutput(std::size_t index) const;
  // The first input or output whose name equals the given one byte for
  // byte, or none.
  MIDIEndpoint *FindInput(const std::string &name) const;
  MIDIEndpoint *FindOutput(const std::string &name) const;

  // Sends one message to one output; nothing for none or an input.
  // (A service that overrides it brings the other forms in with
  // `using MIDI::Send`.)
  virtual void Send(MIDIEndpoint *output, const MIDIMessage &message) = 0;
  // The messages in order, each through the one-message Send.
  void Send(MIDIEndpoint *output, const std::vector<MIDIMessage> &messages);
  // The six control changes of MIDIRPNMessage::ToMIDIMessages, in order.
  void SendRPN(MIDIEndpoint *output, const MIDIRPNMessage &message);
  // Sends one message to every output, in list order (a copy of the list
  // taken under the lock; the sending runs outside it).
  void SendToAllOutputs(const MIDIMessage &message);
  // Message by message: each goes to every output before the next.
  void SendToAllOutputs(const std::vector<MIDIMessage> &messages);
  // Output by output: all six messages reach one output before the next
  // output gets any.
  void SendRPNToAllOutputs(const MIDIRPNMessage &message);

  // Fires EndpointAddedEvent for each input, then for each output, as if
  // they had just arrived: a newcomer learns of the ports already there.
  // Every other handler of the event hears them again.
  void AnnounceEndpoints();

  // Virtual ports the program publishes under the name, so that other
  // programs can send to it (an input) or receive from it (an output).
  // Creating an existing one or destroying a missing one does nothing;
  // without virtual ports on the platform nothing is created. Main thread.
  virtual void CreateInput(const std::string &name);
  virtual void DestroyInput(const std::string &name);
  virtual void CreateOutput(const std::string &name);
  virtual void DestroyOutput(const std::string &name);

  // The device set-up document (see the class comment), built under the
  // lock.
  std::string GetDeviceSetupXML() const;
  // The remembered names of switched-off ports that are not present now.
  std::vector<std::string> GetDisabledInputNames() const;
  std::vector<std::string> GetDisabledOutputNames() const;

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
  // A port of that name and direction shows up: true when it was remembered
  // as switched off (the first such name is forgotten; the caller starts
  // the endpoint with enabled false).
  bool TakeDisabledName(bool input, const std::string &name);
  // A switched-off port went away: its name is remembered.
  void RememberDisabledName(bool input, const std::string &name);

private:
  void ReadDeviceSetup(const std::string &text);

  bool OnEndpointRelease(void *sender, MIDIEndpoint *&endpoint);

  // Carries removed endpoints to their deletion, behind their removal.
  Event<MIDIEndpoint *> endpointReleaseEvent_;
  mutable std::mutex lock_;
  std::vector<MIDIEndpoint *> inputs_;
  std::vector<MIDIEndpoint *> outputs_;
  std::vector<std::string> disabledInputNames_;
  std::vector<std::string> disabledOutputNames_;
};

} // namespace v

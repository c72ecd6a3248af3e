#pragma once

#include "v/v_Event.h"
#include "v/v_MIDIMessage.h"
#include "v/v_MIDIRPNMessage.h"

#include <Poco/SharedPtr.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace juce {
class MidiRPNDetector;
} // namespace juce

namespace v {

// One MIDI port, input or output. Made and deleted by the MIDI service only.
class MIDIEndpoint {
public:
  enum Direction : std::int32_t { INPUT = 0, OUTPUT = 1 };

  // Both events are attached to the application's event queue when there is
  // an application, so messages received on MIDI threads reach the handlers
  // on the main thread.
  MIDIEndpoint(Direction direction, const std::string &name, const std::string &identifier,
               bool isVirtual);
  MIDIEndpoint(const MIDIEndpoint &) = delete;
  MIDIEndpoint &operator=(const MIDIEndpoint &) = delete;
  ~MIDIEndpoint();

  // Fired once per received message, with the endpoint as sender.
  Event<Poco::SharedPtr<MIDIMessage>> MessageEvent;
  // Fired once per parameter change the decoder completes, with the
  // endpoint as sender; only while rpnDetection is on.
  Event<MIDIRPNMessage> RPNMessageEvent;

  Direction GetDirection() const { return direction_; }
  bool IsInput() const { return direction_ == INPUT; }
  // The name shown to the user and looked up by the service.
  const std::string &GetName() const { return name_; }
  // What the platform library opens the port by.
  const std::string &GetIdentifier() const { return identifier_; }
  // A port the program made itself.
  bool IsVirtual() const { return isVirtual_; }

  // Whether the user wants the port open; any thread.
  std::atomic<bool> enabled{true};
  // The decoding switch: while on, control changes are also fed to the
  // RPN/NRPN decoder. Off at creation; whoever listens to RPNMessageEvent
  // switches it on, and nothing switches it off.
  std::atomic<bool> rpnDetection{false};

  // Called by the service (on one MIDI thread at a time) for each decoded
  // message of an input: fires MessageEvent, then, while rpnDetection is on,
  // feeds a control change to the decoder and fires RPNMessageEvent when it
  // completes a change. Messages of type 0 are dropped.
  void DeliverMessage(const Poco::SharedPtr<MIDIMessage> &message);

private:
  Direction direction_;
  std::string name_;
  std::string identifier_;
  bool isVirtual_;
  // Assembly state of the 16 channels; only the delivering thread uses it.
  std::unique_ptr<juce::MidiRPNDetector> rpnDetector_;
};

} // namespace v

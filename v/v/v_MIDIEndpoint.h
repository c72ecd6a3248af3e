#pragma once

#include "v/v_Event.h"
#include "v/v_MIDIMessage.h"

#include <Poco/SharedPtr.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace v {

// One MIDI port, input or output. Made and deleted by the MIDI service only.
class MIDIEndpoint {
public:
  enum Direction : std::int32_t { INPUT = 0, OUTPUT = 1 };

  // The message event is attached to the application's event queue when
  // there is an application, so messages received on MIDI threads reach
  // the handlers on the main thread.
  MIDIEndpoint(Direction direction, const std::string &name, const std::string &identifier,
               bool isVirtual);
  MIDIEndpoint(const MIDIEndpoint &) = delete;
  MIDIEndpoint &operator=(const MIDIEndpoint &) = delete;
  ~MIDIEndpoint();

  // Fired once per received message, with the endpoint as sender.
  Event<Poco::SharedPtr<MIDIMessage>> MessageEvent;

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

  // Called by the service (on any thread) for each decoded message of an
  // input; messages of type 0 are dropped.
  void DeliverMessage(const Poco::SharedPtr<MIDIMessage> &message);

private:
  Direction direction_;
  std::string name_;
  std::string identifier_;
  bool isVirtual_;
};

} // namespace v

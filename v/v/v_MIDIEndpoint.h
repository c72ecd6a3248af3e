#pragma once

#include "v/v_Event.h"
#include "v/v_MIDIMessage.h"

#include <Poco/SharedPtr.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace v {

// One MIDI port as the program sees it, created and deleted only by the MIDI
// service. An input delivers each decoded message through MessageEvent with
// the endpoint as sender. The event is attached to the application's event
// queue when there is an application, so a notification from the MIDI
// library's thread only queues the message and handlers run on the main
// thread at the next event delivery.
class MIDIEndpoint {
public:
  enum Direction : std::int32_t { INPUT = 0, OUTPUT = 1 };

  MIDIEndpoint(Direction direction, const std::string &name, const std::string &identifier,
               bool isVirtual);
  MIDIEndpoint(const MIDIEndpoint &) = delete;
  MIDIEndpoint &operator=(const MIDIEndpoint &) = delete;

  Direction GetDirection() const { return direction_; }
  bool IsInput() const { return direction_ == INPUT; }
  bool IsOutput() const { return direction_ == OUTPUT; }
  const std::string &GetName() const { return name_; }
  const std::string &GetIdentifier() const { return identifier_; }
  bool IsVirtual() const { return isVirtual_; }

  // Hands one decoded incoming message to MessageEvent; called by the service
  // on the MIDI library's thread.
  void DeliverMessage(const Poco::SharedPtr<MIDIMessage> &message);

  Event<Poco::SharedPtr<MIDIMessage>> MessageEvent;
  // The user wants the port open; the service clears it when opening fails.
  std::atomic<bool> enabled{true};

private:
  const Direction direction_;
  const std::string name_;
  const std::string identifier_;
  const bool isVirtual_;
};

} // namespace v

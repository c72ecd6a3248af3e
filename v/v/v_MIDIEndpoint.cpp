/*
 * Hands each incoming message to the port's listeners and, with decoding on, runs control changes
 * through a JUCE detector. The detector keeps state between calls, so messages must arrive in wire
 * order. Both events get the application's queue only if an application exists at construction.
 */
#include "v/v_MIDIEndpoint.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace v {

MIDIEndpoint::MIDIEndpoint(Direction direction, const std::string &name,
                           const std::string &identifier, bool isVirtual)
    : direction_(direction), name_(name), identifier_(identifier), isVirtual_(isVirtual),
      rpnDetector_(std::make_unique<juce::MidiRPNDetector>()) {
  rpnDetector_->reset();
  if (App *app = App::GetInstance()) {
    MessageEvent.SetEventQueue(&app->GetEventQueue());
    RPNMessageEvent.SetEventQueue(&app->GetEventQueue());
  }
}

MIDIEndpoint::~MIDIEndpoint() = default;

void MIDIEndpoint::DeliverMessage(const Poco::SharedPtr<MIDIMessage> &message) {
  if (message.isNull() || message->type == 0) {
    return;
  }
  MessageEvent.Notify(this, message);
  if (!rpnDetection.load() || message->type != 0xB0) {
    return;
  }
  // Data bytes are stored as received; the decoder takes 7-bit values and
  // channels 1 to 16 only.
  juce::MidiRPNMessage decoded{};
  // False means this control change completed no parameter change; it may still have advanced the
  // detector's state for a later call.
  if (!rpnDetector_->parseControllerMessage((message->channel & 0x0F) + 1, message->data1 & 0x7F,
                                            message->data2 & 0x7F, decoded)) {
    return;
  }
  MIDIRPNMessage rpn;
  // Undoes the + 1 above: JUCE's channel 1 is channel 0 here.
  rpn.channel = decoded.channel - 1;
  rpn.parameter = decoded.parameterNumber;
  rpn.value = decoded.value;
  rpn.nrpn = decoded.isNRPN;
  RPNMessageEvent.Notify(this, rpn);
}

} // namespace v

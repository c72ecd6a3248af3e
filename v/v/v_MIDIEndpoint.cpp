#include "v/v_MIDIEndpoint.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"

namespace v {

MIDIEndpoint::MIDIEndpoint(Direction direction, const std::string &name,
                           const std::string &identifier, bool isVirtual)
    : direction_(direction), name_(name), identifier_(identifier), isVirtual_(isVirtual) {
  if (App *app = App::GetInstance()) {
    MessageEvent.SetEventQueue(&app->GetEventQueue());
  }
}

MIDIEndpoint::~MIDIEndpoint() = default;

void MIDIEndpoint::DeliverMessage(const Poco::SharedPtr<MIDIMessage> &message) {
  if (message.isNull() || message->type == 0) {
    return;
  }
  MessageEvent.Notify(this, message);
}

} // namespace v

#include "v/v_MIDIEndpoint.h"

#include "v/v_App.h"

namespace v {

MIDIEndpoint::MIDIEndpoint(Direction direction, const std::string &name,
                           const std::string &identifier, bool isVirtual)
    : direction_(direction), name_(name), identifier_(identifier), isVirtual_(isVirtual) {
  if (App *app = App::GetInstance()) {
    MessageEvent.SetEventQueue(&app->GetEventQueue());
  }
}

void MIDIEndpoint::DeliverMessage(const Poco::SharedPtr<MIDIMessage> &message) {
  MessageEvent.Notify(this, message);
}

} // namespace v

#include "v/v_MIDI.h"

#include "v/v_App.h"

namespace v {

namespace {

MIDIEndpoint *FindByName(const std::vector<MIDIEndpoint *> &list, const std::string &name) {
  for (MIDIEndpoint *endpoint : list) {
    if (endpoint->GetName() == name) {
      return endpoint;
    }
  }
  return nullptr;
}

} // namespace

MIDI::MIDI() {
  if (App *app = App::GetInstance()) {
    EndpointAddedEvent.SetEventQueue(&app->GetEventQueue());
  }
}

MIDI::~MIDI() = default;

std::vector<MIDIEndpoint *> MIDI::GetInputs() const {
  std::lock_guard<std::mutex> lock(lock_);
  return inputs_;
}

std::vector<MIDIEndpoint *> MIDI::GetOutputs() const {
  std::lock_guard<std::mutex> lock(lock_);
  return outputs_;
}

MIDIEndpoint *MIDI::FindInput(const std::string &name) const {
  return FindByName(GetInputs(), name);
}

MIDIEndpoint *MIDI::FindOutput(const std::string &name) const {
  return FindByName(GetOutputs(), name);
}

void MIDI::SendToAllOutputs(const MIDIMessage &message) {
  for (MIDIEndpoint *output : GetOutputs()) {
    Send(output, message);
  }
}

} // namespace v

#include "v/v_MIDI.h"

#include "v/v_App.h"
#include "v/v_EventQueue.h"
#include "v/v_MIDIEndpoint.h"

#include <atomic>

namespace v {

namespace {

std::atomic<MIDI *> installed{nullptr};

MIDIEndpoint *FindByName(const std::vector<MIDIEndpoint *> &list, const std::string &name) {
  for (MIDIEndpoint *endpoint : list) {
    if (endpoint->GetName() == name) {
      return endpoint;
    }
  }
  return nullptr;
}

} // namespace

MIDI *MIDI::GetInstance() {
  return installed.load();
}

void MIDI::SetInstance(MIDI *midi) {
  installed.store(midi);
}

MIDI::MIDI() {
  if (App *app = App::GetInstance()) {
    EndpointAddedEvent.SetEventQueue(&app->GetEventQueue());
    EndpointRemovedEvent.SetEventQueue(&app->GetEventQueue());
    EndpointChangedEvent.SetEventQueue(&app->GetEventQueue());
  }
}

MIDI::~MIDI() {
  MIDI *self = this;
  installed.compare_exchange_strong(self, nullptr);
  std::lock_guard<std::mutex> guard(lock_);
  for (MIDIEndpoint *endpoint : inputs_) {
    delete endpoint;
  }
  for (MIDIEndpoint *endpoint : outputs_) {
    delete endpoint;
  }
}

std::vector<MIDIEndpoint *> MIDI::GetInputs() const {
  std::lock_guard<std::mutex> guard(lock_);
  return inputs_;
}

std::vector<MIDIEndpoint *> MIDI::GetOutputs() const {
  std::lock_guard<std::mutex> guard(lock_);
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

void MIDI::AddEndpoint(MIDIEndpoint *endpoint) {
  if (!endpoint) {
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    (endpoint->IsInput() ? inputs_ : outputs_).push_back(endpoint);
  }
  EndpointAddedEvent.Notify(this, endpoint);
}

} // namespace v

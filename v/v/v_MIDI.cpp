#include "v/v_MIDI.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"
#include "v/v_MIDIEndpoint.h"

#include <algorithm>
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

// What the program has until a port service exists: no ports, no sending.
class PortlessMIDI : public MIDI {
public:
  void Send(MIDIEndpoint *, const MIDIMessage &) override {}
};

} // namespace

MIDI *MIDI::GetInstance() {
  if (MIDI *midi = installed.load()) {
    return midi;
  }
  static PortlessMIDI portless;
  return &portless;
}

void MIDI::SetInstance(MIDI *midi) {
  installed.store(midi);
}

MIDI::MIDI() {
  if (App *app = App::GetInstance()) {
    EndpointAddedEvent.SetEventQueue(&app->GetEventQueue());
    EndpointRemovedEvent.SetEventQueue(&app->GetEventQueue());
    EndpointChangedEvent.SetEventQueue(&app->GetEventQueue());
    endpointReleaseEvent_.SetEventQueue(&app->GetEventQueue());
  }
  endpointReleaseEvent_.AddHandler(EventHandler<MIDI, MIDIEndpoint *>(this, &MIDI::OnEndpointRelease));
}

MIDI::~MIDI() {
  MIDI *self = this;
  installed.compare_exchange_strong(self, nullptr);
  // Endpoints still waiting for their release are deleted now.
  endpointReleaseEvent_.SetEventQueue(nullptr);
  endpointReleaseEvent_.Dispatch();
  endpointReleaseEvent_.RemoveAllHandlers();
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

void MIDI::RemoveEndpoint(MIDIEndpoint *endpoint) {
  if (!endpoint) {
    return;
  }
  {
    // Looked up by address only: an endpoint no longer listed may be gone.
    std::lock_guard<std::mutex> guard(lock_);
    auto input = std::find(inputs_.begin(), inputs_.end(), endpoint);
    auto output = std::find(outputs_.begin(), outputs_.end(), endpoint);
    if (input != inputs_.end()) {
      inputs_.erase(input);
    } else if (output != outputs_.end()) {
      outputs_.erase(output);
    } else {
      return;
    }
  }
  EndpointRemovedEvent.Notify(this, endpoint);
  endpointReleaseEvent_.Notify(this, endpoint);
}

bool MIDI::OnEndpointRelease(void *, MIDIEndpoint *&endpoint) {
  // A removal notified while this release was already queued may still wait
  // in the queue behind it; its handlers read the endpoint, so the deletion
  // waits one more delivery.
  if (EndpointRemovedEvent.IsPending() && endpointReleaseEvent_.GetEventQueue()) {
    endpointReleaseEvent_.Notify(this, endpoint);
    return true;
  }
  delete endpoint;
  endpoint = nullptr;
  return true;
}

} // namespace v

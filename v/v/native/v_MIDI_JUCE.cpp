/*
 * Keeps a list of MIDI endpoints in step with the system's devices and carries messages between
 * them and JUCE. A periodic refresh compares devices with endpoints, one direction at a time, and
 * then opens or closes ports to follow each endpoint's enabled flag. Incoming bytes go from JUCE's
 * callback through a receiver function to Receive, which decodes and delivers them; outgoing
 * messages become bytes and go to the open port, if there is one. Work stops once the running flag
 * is false, and one recursive lock covers the port table and the virtual port lists.
 */
#include "v/native/v_MIDI_JUCE.h"

#include "v/v_Log.h"
#include "v/v_MIDIEndpoint.h"
#include "v/native/v_MIDISequencer_LINUX.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <Poco/Format.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace v {

namespace {

const std::string kSlashes(80, '/');

// JUCE's input callback handing the bytes of each complete message on.
class JUCEReceiver : public juce::MidiInputCallback {
public:
  explicit JUCEReceiver(MIDIPortLibrary::Receiver receiver) : receiver_(std::move(receiver)) {}
  void handleIncomingMidiMessage(juce::MidiInput *, const juce::MidiMessage &message) override {
    // The bytes belong to `message`, which may be gone after this call, so a receiver has to use
    // or copy them before it returns.
    receiver_(message.getRawData(), static_cast<std::size_t>(message.getRawDataSize()));
  }

private:
  MIDIPortLibrary::Receiver receiver_;
};

class JUCEInputPort : public MIDIPortLibrary::Port {
public:
  // The input is stopped and closed before the callback goes.
  ~JUCEInputPort() override {
    // `input` is null when the device could not be opened and StartInput dropped the port.
    if (input)
      input->stop();
    input.reset();
  }
  void Send(const std::uint8_t *, std::size_t) override {}

  // JUCE keeps a plain pointer to this object, so it must exist before the input is opened and
  // outlive it.
  std::unique_ptr<JUCEReceiver> receiver;
  std::unique_ptr<juce::MidiInput> input;
};

class JUCEOutputPort : public MIDIPortLibrary::Port {
public:
  explicit JUCEOutputPort(std::unique_ptr<juce::MidiOutput> output) : output_(std::move(output)) {}
  void Send(const std::uint8_t *bytes, std::size_t size) override {
    output_->sendMessageNow(juce::MidiMessage(bytes, static_cast<int>(size), 0.0));
  }

private:
  std::unique_ptr<juce::MidiOutput> output_;
};

std::vector<MIDIPortLibrary::Device> ToDevices(const juce::Array<juce::MidiDeviceInfo> &infos) {
  std::vector<MIDIPortLibrary::Device> devices;
  for (const juce::MidiDeviceInfo &info : infos)
    devices.push_back({info.name.toStdString(), info.identifier.toStdString()});
  return devices;
}

// The common end of both ways to make an input. A null `input` means JUCE could not open or
// publish it, and the half-built port is destroyed here. Messages flow only after start(), when
// the receiver is already in place.
std::unique_ptr<MIDIPortLibrary::Port> StartInput(std::unique_ptr<JUCEInputPort> port) {
  if (!port->input)
    return nullptr;
  port->input->start();
  return port;
}

class JUCEMIDIPortLibrary : public MIDIPortLibrary {
public:
  bool IsAvailable() override { return native::IsMIDISequencerAvailable(); }
  std::vector<Device> GetInputDevices() override {
    return ToDevices(juce::MidiInput::getAvailableDevices());
  }
  std::vector<Device> GetOutputDevices() override {
    return ToDevices(juce::MidiOutput::getAvailableDevices());
  }
  std::unique_ptr<Port> OpenInput(const std::string &identifier, Receiver receiver) override {
    auto port = std::make_unique<JUCEInputPort>();
    port->receiver = std::make_unique<JUCEReceiver>(std::move(receiver));
    // Moving the port afterwards is harmless to the pointer given to JUCE: the receiver sits on
    // the heap and only its owner changes.
    port->input = juce::MidiInput::openDevice(juce::String(identifier), port->receiver.get());
    return StartInput(std::move(port));
  }
  std::unique_ptr<Port> OpenOutput(const std::string &identifier) override {
    std::unique_ptr<juce::MidiOutput> output =
        juce::MidiOutput::openDevice(juce::String(identifier));
    return output ? std::make_unique<JUCEOutputPort>(std::move(output)) : nullptr;
  }
  std::unique_ptr<Port> CreateVirtualInput(const std::string &name, Receiver receiver) override {
    auto port = std::make_unique<JUCEInputPort>();
    port->receiver = std::make_unique<JUCEReceiver>(std::move(receiver));
    port->input = juce::MidiInput::createNewDevice(juce::String(name), port->receiver.get());
    return StartInput(std::move(port));
  }
  std::unique_ptr<Port> CreateVirtualOutput(const std::string &name) override {
    std::unique_ptr<juce::MidiOutput> output =
        juce::MidiOutput::createNewDevice(juce::String(name));
    return output ? std::make_unique<JUCEOutputPort>(std::move(output)) : nullptr;
  }
};

// Exact comparison; with duplicate names the first in the list wins.
MIDIEndpoint *FindByName(const std::vector<MIDIEndpoint *> &list, const std::string &name) {
  for (MIDIEndpoint *endpoint : list)
    if (endpoint->GetName() == name)
      return endpoint;
  return nullptr;
}

} // namespace

std::unique_ptr<MIDIPortLibrary> CreateJUCEMIDIPortLibrary() {
  return std::make_unique<JUCEMIDIPortLibrary>();
}

namespace native {
std::unique_ptr<MIDI> CreatePlatformMIDI() {
  return std::make_unique<PdrMIDI>(CreateJUCEMIDIPortLibrary());
}
} // namespace native

// --- construction ------------------------------------------------------------------------

PdrMIDI::PdrMIDI(std::unique_ptr<MIDIPortLibrary> library, std::int64_t refreshIntervalMicroseconds)
    : library_(std::move(library)), logger_(Log::GetLogger("v.juce.PdrMIDI")),
      refreshInterval_(refreshIntervalMicroseconds), runner_(*this) {
  poco_notice(logger_, kSlashes);
  // A null library counts as unavailable. As `running_` then stays false, the other methods return
  // before they would use `library_`.
  available_ = library_ && library_->IsAvailable();
  if (!available_) {
    // A machine without a MIDI sequencer (a build server): one line, no
    // ports, no thread asking again every few seconds.
    poco_warning(logger_, "MIDI is not available: no MIDI ports.");
    poco_notice(logger_, kSlashes);
    return;
  }
  // Must come before Refresh, which does nothing while this is false, and before the thread
  // starts, whose loop would end at once.
  running_.store(true);
  // Runs on the constructing thread, so the endpoints are already listed when the constructor
  // returns.
  Refresh();
  thread_.setName("MIDI port refresh");
  thread_.start(runner_);
  poco_notice(logger_, kSlashes);
}

PdrMIDI::~PdrMIDI() {
  running_.store(false);
  // Joined before the lock is taken: the thread may be waiting for that lock inside Refresh, and
  // joining while holding it would never end. The thread is not running if the constructor
  // returned early.
  if (thread_.isRunning())
    thread_.join();
  // Closing the ports first: no callback reaches an endpoint after this.
  std::lock_guard<std::recursive_mutex> guard(portLock_);
  openPorts_.clear();
}

void PdrMIDI::RefreshRunner::run() {
  // Starts at the current time, so the first refresh here comes a full interval after the one in
  // the constructor.
  Poco::Timestamp lastRefresh;
  while (owner_.running_.load()) {
    if (lastRefresh.elapsed() > owner_.refreshInterval_) {
      // Updated before the work, so the interval runs from start to start: with 3 s and a refresh
      // that takes 1 s, the next one begins about 2 s after this one ends.
      lastRefresh.update();
      owner_.Refresh();
    } else {
      // Short naps instead of one long sleep let the destructor's join return soon after
      // `running_` turns false.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
}

// --- refresh -----------------------------------------------------------------------------

void PdrMIDI::Refresh() {
  if (!running_.load())
    return;
  std::lock_guard<std::recursive_mutex> guard(portLock_);
  RefreshDirection(true);
  RefreshDirection(false);
}

// Works in three steps under the lock taken by Refresh: match devices to endpoints, apply removals
// and additions, then bring the ports in line with the enabled flags. With endpoints A and B and
// devices B and C, B is kept, A removed and C added.
void PdrMIDI::RefreshDirection(bool input) {
  const std::vector<MIDIPortLibrary::Device> devices =
      input ? library_->GetInputDevices() : library_->GetOutputDevices();
  std::vector<MIDIEndpoint *> present = input ? GetInputs() : GetOutputs();
  // Starts with every endpoint; each one whose device is found is struck out, and the rest have
  // lost theirs.
  std::vector<MIDIEndpoint *> gone = present;
  // A virtual output of this program is an input device of the system, and
  // the other way round.
  const std::vector<MIDIEndpoint *> &ownPorts = input ? virtualOutputs_ : virtualInputs_;
  std::vector<MIDIEndpoint *> added;
  for (const MIDIPortLibrary::Device &device : devices) {
    auto known = std::find_if(present.begin(), present.end(), [&](MIDIEndpoint *endpoint) {
      // Virtual endpoints all carry the identifier "virtual" and stand for no device, so they are
      // left out of the match.
      return !endpoint->IsVirtual() && endpoint->GetIdentifier() == device.identifier;
    });
    if (known != present.end()) {
      gone.erase(std::remove(gone.begin(), gone.end(), *known), gone.end());
      continue;
    }
    if (FindByName(ownPorts, device.name) != nullptr)
      continue;
    auto *endpoint = new MIDIEndpoint(input ? MIDIEndpoint::INPUT : MIDIEndpoint::OUTPUT,
                                      device.name, device.identifier, false);
    // Has to happen before the last step below, which would otherwise open the port.
    if (TakeDisabledName(input, device.name))
      endpoint->enabled.store(false);
    added.push_back(endpoint);
  }
  for (MIDIEndpoint *endpoint : gone) {
    // Virtual endpoints are never matched above, so they are still in this list; they leave
    // through DestroyVirtual.
    if (endpoint->IsVirtual())
      continue;
    if (!endpoint->enabled.load())
      RememberDisabledName(input, endpoint->GetName());
    // The port closes before the endpoint is removed, because an input's receiver holds this
    // pointer and the table uses it as its key.
    openPorts_.erase(endpoint);
    RemoveEndpoint(endpoint);
  }
  for (MIDIEndpoint *endpoint : added)
    AddEndpoint(endpoint);

  // Fetched afresh, since the lists now lack the removed endpoints and include the added ones.
  for (MIDIEndpoint *endpoint : input ? GetInputs() : GetOutputs()) {
    if (endpoint->IsVirtual())
      continue;
    const bool open = openPorts_.count(endpoint) != 0;
    const bool enabled = endpoint->enabled.load();
    // A port should be open exactly when its endpoint is enabled. After a failed open both are
    // false, so later refreshes do not keep trying.
    if (enabled == open)
      continue;
    const std::string &name = endpoint->GetName();
    if (enabled) {
      poco_debug(logger_, Poco::format(input ? "Trying to open input port: '%s'"
                                             : "Trying to open output port: '%s'",
                                       name));
      // The receiver may be called before the port is in `openPorts_`; that does no harm, as
      // Receive does not look there.
      std::unique_ptr<MIDIPortLibrary::Port> port =
          input
              ? library_->OpenInput(endpoint->GetIdentifier(),
                                    [this, endpoint](const std::uint8_t *bytes, std::size_t size) {
                                      Receive(endpoint, bytes, size);
                                    })
              : library_->OpenOutput(endpoint->GetIdentifier());
      if (port) {
        openPorts_[endpoint] = std::move(port);
        poco_debug(logger_, "SUCCESS!");
      } else {
        // Switched off until the user switches it on again.
        endpoint->enabled.store(false);
        poco_debug(logger_, "FAILED!");
      }
    } else {
      poco_debug(
          logger_,
          Poco::format(input ? "Closing input port: '%s'" : "Closing output port: '%s'", name));
      openPorts_.erase(endpoint);
    }
    // Also sent after a failed open, since the endpoint was then switched off. Handlers run with
    // the lock held; it is recursive, so they may call Send on this thread.
    EndpointChangedEvent.Notify(this, endpoint);
  }
}

// --- messages ----------------------------------------------------------------------------

void PdrMIDI::Receive(MIDIEndpoint *endpoint, const std::uint8_t *bytes, std::size_t size) {
  // Takes no lock, so an incoming message does not wait for a running refresh.
  if (!running_.load())
    return;
  // Nobody listens: nothing is decoded (the RPN decoder is fed only from
  // delivered messages).
  if (endpoint->MessageEvent.HandlerCount() == 0)
    return;
  Poco::SharedPtr<MIDIMessage> message(new MIDIMessage(bytes, size));
  if (message->type != 0)
    endpoint->DeliverMessage(message);
  else
    poco_debug(logger_, "Received unknown/unimplemented message type");
}

void PdrMIDI::Send(MIDIEndpoint *output, const MIDIMessage &message) {
  if (!running_.load() || output == nullptr || output->IsInput())
    return;
  // Encoded before locking, so the lock is held only for the lookup and the write.
  const std::vector<std::uint8_t> bytes = message.GetWireBytes();
  if (bytes.empty())
    return;
  std::lock_guard<std::recursive_mutex> guard(portLock_);
  // An endpoint without an open port drops the message silently. One that was just enabled gets
  // its port at the next refresh, so messages sent before that are lost.
  auto port = openPorts_.find(output);
  if (port != openPorts_.end())
    port->second->Send(bytes.data(), bytes.size());
}

// --- virtual ports -----------------------------------------------------------------------

MIDIEndpoint *PdrMIDI::FindVirtual(bool input, const std::string &name) const {
  return FindByName(input ? virtualInputs_ : virtualOutputs_, name);
}

void PdrMIDI::CreateInput(const std::string &name) {
  CreateVirtual(true, name);
}

void PdrMIDI::CreateOutput(const std::string &name) {
  CreateVirtual(false, name);
}

void PdrMIDI::DestroyInput(const std::string &name) {
  DestroyVirtual(true, name);
}

void PdrMIDI::DestroyOutput(const std::string &name) {
  DestroyVirtual(false, name);
}

void PdrMIDI::CreateVirtual(bool input, const std::string &name) {
  if (!running_.load())
    return;
  std::lock_guard<std::recursive_mutex> guard(portLock_);
  // Creating the same name twice in one direction does nothing the second time; an input and an
  // output may share a name.
  if (FindVirtual(input, name) != nullptr)
    return;
  const char *kind = input ? "CreateInput" : "CreateOutput";
  poco_debug(logger_, Poco::format("%s: '%s'...", std::string(kind), name));
  // Made before the port because the receiver captures it. If publishing fails, no list holds it
  // yet and it is deleted here.
  auto *endpoint =
      new MIDIEndpoint(input ? MIDIEndpoint::INPUT : MIDIEndpoint::OUTPUT, name, "virtual", true);
  std::unique_ptr<MIDIPortLibrary::Port> port =
      input ? library_->CreateVirtualInput(
                  name, [this, endpoint](const std::uint8_t *bytes,
                                         std::size_t size) { Receive(endpoint, bytes, size); })
            : library_->CreateVirtualOutput(name);
  if (!port) {
    poco_warning(logger_,
                 Poco::format("%s: '%s' could not be published.", std::string(kind), name));
    delete endpoint;
    return;
  }
  // Stored with the device ports so that Send finds it. Refreshes skip virtual endpoints, so this
  // port stays open until it is destroyed, whatever the enabled flag says.
  openPorts_[endpoint] = std::move(port);
  (input ? virtualInputs_ : virtualOutputs_).push_back(endpoint);
  AddEndpoint(endpoint);
  poco_debug(logger_, Poco::format("%s: '%s'... DONE!", std::string(kind), name));
}

void PdrMIDI::DestroyVirtual(bool input, const std::string &name) {
  const char *kind = input ? "DestroyInput" : "DestroyOutput";
  poco_debug(logger_, Poco::format("%s: '%s'...", std::string(kind), name));
  if (!running_.load())
    return;
  std::lock_guard<std::recursive_mutex> guard(portLock_);
  if (MIDIEndpoint *endpoint = FindVirtual(input, name)) {
    // The port closes first, so its receiver is gone before the endpoint. RemoveEndpoint comes
    // last, when neither the table nor the virtual list still holds the pointer. An unknown name
    // changes nothing.
    openPorts_.erase(endpoint);
    std::vector<MIDIEndpoint *> &list = input ? virtualInputs_ : virtualOutputs_;
    list.erase(std::remove(list.begin(), list.end(), endpoint), list.end());
    RemoveEndpoint(endpoint);
  }
  poco_debug(logger_, Poco::format("%s: '%s'... DONE!", std::string(kind), name));
}

} // namespace v

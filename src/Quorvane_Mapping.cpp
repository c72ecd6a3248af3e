// The devices' controls handed to the mapping engine: MIDI endpoints, game
// pads and the OSC input socket.
#include "Quorvane.h"

#include "QVMapping.h"

#include "v/v_EventHandler.h"
#include "v/v_GamePad.h"
#include "v/v_GamePadEventAdapter.h"
#include "v/v_Log.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_OSC.h"
#include "v/v_ZeroConf.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

namespace {

using EndpointHandler = v::EventHandler<QVMapping, v::MIDIEndpoint *>;
using MessageHandler = v::EventHandler<QVMapping, Poco::SharedPtr<v::MIDIMessage>>;
using GamePadHandler = v::EventHandler<QVMapping, v::GamePadInput::Type>;
using OSCHandler = v::EventHandler<QVMapping, Poco::SharedPtr<v::OSCReceivedMessage>>;

} // namespace

void Quorvane::AttachMappingInputs() {
  if (mappingInputsAttached_ || !mMapping)
    return;
  mappingInputsAttached_ = true;
  QVMapping *engine = mMapping.get();

  // MIDI: endpoints that arrive later announce themselves; the ones
  // present now are handed over here (announcing them again through the
  // service would repeat them to every other listener).
  if (v::MIDI *midi = GetMIDI(true)) {
    mappingMIDI_ = midi;
    midi->EndpointAddedEvent.AddHandler(EndpointHandler(engine, &QVMapping::OnMIDIEndpoint));
    for (v::MIDIEndpoint *endpoint : midi->GetInputs())
      engine->OnMIDIEndpoint(midi, endpoint);
    for (v::MIDIEndpoint *endpoint : midi->GetOutputs())
      engine->OnMIDIEndpoint(midi, endpoint);
  }

  // Game pads: one adapter per slot of the service in use. The service
  // registered its poll first, so the adapters see each frame's values.
  if (v::GamePads *pads = GetGamePads(true)) {
    for (int slot = 0; slot < v::GamePadSlot::COUNT; ++slot) {
      v::GamePad *record = pads->GetGamePad(slot);
      if (record == nullptr)
        continue;
      auto adapter = std::make_unique<v::GamePadEventAdapter>(*record);
      adapter->inputEvent.AddHandler(GamePadHandler(engine, &QVMapping::OnGamePadInput));
      gamePadAdapters_.push_back(std::move(adapter));
    }
  }

  // OSC, as the preferences ask.
  ApplyOSCInput();
}

void Quorvane::DetachMappingInputs() {
  if (!mappingInputsAttached_)
    return;
  mappingInputsAttached_ = false;
  QVMapping *engine = mMapping.get();
  if (mappingMIDI_ != nullptr && engine != nullptr) {
    mappingMIDI_->EndpointAddedEvent.RemoveHandler(
        EndpointHandler(engine, &QVMapping::OnMIDIEndpoint));
    for (v::MIDIEndpoint *input : mappingMIDI_->GetInputs())
      input->MessageEvent.RemoveHandler(MessageHandler(engine, &QVMapping::OnMIDIMessage));
  }
  mappingMIDI_ = nullptr;
  gamePadAdapters_.clear();
  CloseOSCInput();
  oscInputApplied_ = false;
}

void Quorvane::CloseOSCInput() {
  if (!mOSCInput)
    return;
  // The engine must never hold a socket that is gone.
  if (mMapping && mMapping->GetOSCSocket() == mOSCInput.get())
    mMapping->SetOSCSocket(nullptr);
  mOSCAdvertiser.reset();
  mOSCInput.reset();
}

void Quorvane::ApplyOSCInput() {
  if (!mappingInputsAttached_)
    return;
  bool enabled = false;
  bool advertise = false;
  std::int32_t port = 0;
  try {
    enabled = GetConfig().GetBool(v::Pref::MappingOscEnable, false);
    port = GetConfig().GetInt(v::Pref::MappingOscUdpPort, 12321);
    advertise = GetConfig().GetBool(v::Pref::MappingOscUdpAdvertise, true);
  } catch (const Poco::Exception &e) {
    poco_warning(mLogger, Poco::format("OSC input: ignoring the preferences: %s", e.displayText()));
    enabled = false;
  }
  // Each key announces itself: the same request again (a refused one
  // included) is not tried twice.
  if (oscInputApplied_ && enabled == oscInputEnabled_ &&
      (!enabled || (port == oscInputPort_ && advertise == oscInputAdvertised_)))
    return;
  CloseOSCInput();
  oscInputApplied_ = true;
  oscInputEnabled_ = enabled;
  oscInputPort_ = port;
  oscInputAdvertised_ = advertise;
  if (!enabled)
    return;
  if (port < 1 || port > 65535) {
    poco_information(mLogger, Poco::format("OSC input: %d is no UDP port; not listening.", port));
    return;
  }
  auto socket = std::make_unique<v::OSCUDPSocket>(static_cast<std::uint16_t>(port),
                                                  Poco::Net::SocketAddress::IPv6);
  // A port another program holds: the socket has said so; none is kept.
  if (!socket->IsOpen())
    return;
  socket->receiveEvent.AddHandler(OSCHandler(mMapping.get(), &QVMapping::OnOSCMessage));
  mOSCInput = std::move(socket);
  mMapping->SetOSCSocket(mOSCInput.get());
  poco_information(mLogger, Poco::format("OSC input: listening on UDP port %d.", port));
  // Controllers on the network find the input by its DNS-SD service.
  if (advertise) {
    mOSCAdvertiser = std::make_unique<v::ZeroConfAdvertiser>(
        "_osc._udp.", port, "", "", std::map<std::string, std::string>{});
    mOSCAdvertiser->Start();
  }
}

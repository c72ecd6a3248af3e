#pragma once

#include "v/v_MIDI.h"

#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

// What the port service needs of the platform's MIDI library: the device
// lists, opening ports by identifier and publishing virtual ports. The
// default is JUCE's (ALSA sequencer on Linux); tests put a stand-in.
class MIDIPortLibrary {
public:
  struct Device {
    std::string name;
    std::string identifier;
  };
  // Called on a thread of the library with the bytes of one message.
  using Receiver = std::function<void(const std::uint8_t *bytes, std::size_t size)>;
  // An open port; deleting it closes the port.
  class Port {
  public:
    virtual ~Port() = default;
    // Sends one message at once (outputs only; inputs ignore it).
    virtual void Send(const std::uint8_t *bytes, std::size_t size) = 0;
  };

  virtual ~MIDIPortLibrary() = default;
  // Whether the system's MIDI layer can be reached at all; asked once.
  virtual bool IsAvailable() = 0;
  virtual std::vector<Device> GetInputDevices() = 0;
  virtual std::vector<Device> GetOutputDevices() = 0;
  // None when the port cannot be opened. An input delivers from the start.
  virtual std::unique_ptr<Port> OpenInput(const std::string &identifier, Receiver receiver) = 0;
  virtual std::unique_ptr<Port> OpenOutput(const std::string &identifier) = 0;
  // Publishes a port other programs can send to (an input of this program)
  // or receive from (an output); none when the platform cannot.
  virtual std::unique_ptr<Port> CreateVirtualInput(const std::string &name, Receiver receiver) = 0;
  virtual std::unique_ptr<Port> CreateVirtualOutput(const std::string &name) = 0;
};

// JUCE's MIDI devices.
std::unique_ptr<MIDIPortLibrary> CreateJUCEMIDIPortLibrary();

// The port service: keeps the endpoint lists in step with the library's
// devices, opens the ports whose endpoint is enabled and closes the others,
// decodes incoming bytes on the library's thread and hands them to the
// endpoints, sends to open outputs and hosts the virtual ports.
//
// A refresh runs once at construction and then on its own thread every
// refresh interval (3 s). A device is matched to its endpoint by
// identifier; a new device whose name was remembered as switched off gets
// an endpoint with enabled false (and the name is forgotten); a
// switched-off endpoint whose device went is remembered by name. A port
// that fails to open is switched off. Devices named like one of the
// program's own virtual ports are skipped, so it never opens itself.
//
// Without a reachable MIDI layer (no sequencer) the service logs one
// warning, lists no ports and starts no thread. Log channel
// "v.juce.PdrMIDI".
//
// Hot-plug is found by the periodic refresh alone: the audio engine's
// device event is not followed, because JUCE's ALSA device type reports no
// MIDI change through it, and taking the engine here would open an audio
// device even when audio is switched off in the preferences.
//
// Virtual ports are the library's own (on Linux, ports of the program's
// ALSA sequencer client, named after the product): no port object of ours
// stands between, and there is nothing to clean up from an earlier run or
// wait for, since the sequencer deletes a client's ports when its process
// ends and publishes a new port at once.
class PdrMIDI : public MIDI {
public:
  explicit PdrMIDI(std::unique_ptr<MIDIPortLibrary> library,
                   std::int64_t refreshIntervalMicroseconds = 3000000);
  ~PdrMIDI() override;

  using MIDI::Send;
  void Send(MIDIEndpoint *output, const MIDIMessage &message) override;
  void CreateInput(const std::string &name) override;
  void DestroyInput(const std::string &name) override;
  void CreateOutput(const std::string &name) override;
  void DestroyOutput(const std::string &name) override;

  // Compares the device lists with the endpoints (see the class comment).
  // Any thread; serialised with the other port operations.
  void Refresh();
  bool IsAvailable() const { return available_; }

private:
  class RefreshRunner : public Poco::Runnable {
  public:
    explicit RefreshRunner(PdrMIDI &owner) : owner_(owner) {}
    void run() override;

  private:
    PdrMIDI &owner_;
  };

  void RefreshDirection(bool input);
  // The library's thread: one message for the endpoint.
  void Receive(MIDIEndpoint *endpoint, const std::uint8_t *bytes, std::size_t size);
  void CreateVirtual(bool input, const std::string &name);
  void DestroyVirtual(bool input, const std::string &name);
  MIDIEndpoint *FindVirtual(bool input, const std::string &name) const;

  std::unique_ptr<MIDIPortLibrary> library_;
  Poco::Logger &logger_;
  bool available_ = false;
  std::atomic<bool> running_{false};
  // Serialises refreshes, sends and virtual-port work; guards the tables.
  mutable std::recursive_mutex portLock_;
  // Open device ports and virtual ports, by endpoint; owning.
  std::map<MIDIEndpoint *, std::unique_ptr<MIDIPortLibrary::Port>> openPorts_;
  std::vector<MIDIEndpoint *> virtualInputs_;
  std::vector<MIDIEndpoint *> virtualOutputs_;
  std::int64_t refreshInterval_;
  RefreshRunner runner_;
  Poco::Thread thread_;
};

namespace native {
// The service GetInstance makes when none is installed.
std::unique_ptr<MIDI> CreatePlatformMIDI();
} // namespace native

} // namespace v

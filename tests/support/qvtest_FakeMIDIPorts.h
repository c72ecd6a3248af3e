#pragma once

// A stand-in for the platform's MIDI library under the real port service
// (the build machine has no MIDI sequencer): the test lists the devices,
// sees what the service opened and sent, and plays bytes into open inputs
// as the library's own thread would.

#include "v/native/v_MIDI_JUCE.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

class FakeMIDIPorts {
public:
  using Device = v::MIDIPortLibrary::Device;
  using Sent = std::pair<std::string, std::vector<std::uint8_t>>;

  // What the library lists at the next refresh; set before one runs.
  void SetAvailable(bool available);
  void SetInputs(std::vector<Device> devices);
  void SetOutputs(std::vector<Device> devices);
  // Identifiers whose ports fail to open.
  void SetFailing(std::set<std::string> identifiers);

  // The identifiers of the ports open now; a virtual port is
  // "virtual:" + its name.
  std::set<std::string> GetOpen() const;
  // Every message written to an output, (identifier, bytes), in order.
  std::vector<Sent> GetSent() const;
  void ClearSent();

  // The bytes arrive at the open input of that identifier, on the calling
  // thread; false when no such input is open.
  bool Receive(const std::string &identifier, const std::vector<std::uint8_t> &bytes);
  // The same on a thread of its own, as the library delivers; returns once
  // that thread has handed the bytes on.
  bool ReceiveOnThread(const std::string &identifier, const std::vector<std::uint8_t> &bytes);

  // A library over these lists, for a port service.
  std::unique_ptr<v::MIDIPortLibrary> MakeLibrary();
  // A port service over these lists that refreshes only when asked (its own
  // thread waits an hour), made with the set-up document given.
  std::unique_ptr<v::PdrMIDI> MakeService(const std::string &deviceSetup = "");

private:
  class Library;
  class Port;

  mutable std::mutex lock_;
  bool available_ = true;
  std::vector<Device> inputs_, outputs_;
  std::set<std::string> failing_;
  std::set<std::string> open_;
  std::map<std::string, v::MIDIPortLibrary::Receiver> receivers_;
  std::vector<Sent> sent_;
};

} // namespace qvtest

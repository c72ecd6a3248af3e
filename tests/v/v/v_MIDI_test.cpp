// The MIDI service's lists and endpoint events without an application
// (delivered at once); the queued form is covered with the MIDI monitor.

#include "v/v_MIDI.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_EventHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MIDI, WithoutAPortServiceTheServiceListsNoPorts) {
  v::MIDI *midi = v::MIDI::GetInstance();
  ASSERT_NE(midi, nullptr);
  EXPECT_EQ(v::MIDI::GetInstance(), midi) << "one process-wide service";
  EXPECT_TRUE(midi->GetInputs().empty());
  EXPECT_TRUE(midi->GetOutputs().empty());
  midi->SendToAllOutputs(v::MIDIMessage(0, 0x90, 60, 100)); // nothing to send to

  {
    qvtest::FakeMIDI installed;
    EXPECT_EQ(v::MIDI::GetInstance(), &installed);
  }
  EXPECT_EQ(v::MIDI::GetInstance(), midi) << "back to the portless service";
}

// Reads the endpoint's name in each handler, as the monitors do.
struct Names {
  bool OnAdded(void *, v::MIDIEndpoint *&endpoint) {
    lines.push_back("added " + endpoint->GetName());
    return false;
  }
  bool OnRemoved(void *, v::MIDIEndpoint *&endpoint) {
    lines.push_back("removed " + endpoint->GetName());
    return false;
  }
  std::vector<std::string> lines;
};

TEST(MIDI, InputsKeepTheirOrderAndARemovedEndpointOutlivesItsAnnouncement) {
  qvtest::FakeMIDI midi;
  Names names;
  midi.EndpointAddedEvent.AddHandler(
      v::EventHandler<Names, v::MIDIEndpoint *>(&names, &Names::OnAdded));
  midi.EndpointRemovedEvent.AddHandler(
      v::EventHandler<Names, v::MIDIEndpoint *>(&names, &Names::OnRemoved));
  v::MIDIEndpoint *keys = midi.AddPort(v::MIDIEndpoint::INPUT, "Keys");
  midi.AddPort(v::MIDIEndpoint::OUTPUT, "Lights");
  v::MIDIEndpoint *pads = midi.AddPort(v::MIDIEndpoint::INPUT, "Pads");
  EXPECT_EQ(midi.GetInputs(), (std::vector<v::MIDIEndpoint *>{keys, pads}));

  midi.RemovePort(keys);
  midi.RemovePort(keys); // no longer listed: nothing happens
  EXPECT_EQ(midi.GetInputs(), (std::vector<v::MIDIEndpoint *>{pads}));
  EXPECT_EQ(names.lines, (std::vector<std::string>{"added Keys", "added Lights", "added Pads",
                                                   "removed Keys"}));
}

} // namespace

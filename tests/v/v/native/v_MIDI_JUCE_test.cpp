// The port service over the stand-in port library, and JUCE's library on
// this machine.
#include "v/native/v_MIDI_JUCE.h"

#include "qvtest_FakeMIDIPorts.h"
#include "qvtest_LogCapture.h"

#include "v/v_EventHandler.h"
#include "v/v_MIDIEndpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Every event of the service, in order, as "added/removed/changed name".
struct Events {
  explicit Events(v::MIDI &midi) {
    midi.EndpointAddedEvent.AddHandler(
        v::EventHandler<Events, v::MIDIEndpoint *>(this, &Events::OnAdded));
    midi.EndpointRemovedEvent.AddHandler(
        v::EventHandler<Events, v::MIDIEndpoint *>(this, &Events::OnRemoved));
    midi.EndpointChangedEvent.AddHandler(
        v::EventHandler<Events, v::MIDIEndpoint *>(this, &Events::OnChanged));
  }
  bool OnAdded(void *, v::MIDIEndpoint *&e) { return Add("added " + e->GetName()); }
  bool OnRemoved(void *, v::MIDIEndpoint *&e) { return Add("removed " + e->GetName()); }
  bool OnChanged(void *, v::MIDIEndpoint *&e) { return Add("changed " + e->GetName()); }
  bool Add(const std::string &line) {
    lines.push_back(line);
    return false;
  }
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
};

std::vector<std::string> Names(const std::vector<v::MIDIEndpoint *> &endpoints) {
  std::vector<std::string> names;
  for (const v::MIDIEndpoint *e : endpoints)
    names.push_back(e->GetName() + (e->enabled.load() ? "" : " (off)"));
  return names;
}

TEST(PdrMIDI, DevicesBecomeEndpointsAndTheEnabledOnesAreOpened) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs({{"Keys", "hw:1"}, {"Pads", "hw:2"}});
  ports.SetOutputs({{"Lights", "hw:3"}});
  auto midi = ports.MakeService();
  EXPECT_EQ(Names(midi->GetInputs()), (std::vector<std::string>{"Keys", "Pads"}));
  EXPECT_EQ(Names(midi->GetOutputs()), (std::vector<std::string>{"Lights"}));
  EXPECT_EQ(ports.GetOpen(), (std::set<std::string>{"hw:1", "hw:2", "hw:3"}));

  v::MIDIEndpoint *lights = midi->FindOutput("Lights");
  midi->Send(lights, v::MIDIMessage(2, 0x90, 60, 100));
  midi->Send(midi->FindInput("Keys"), v::MIDIMessage(2, 0x90, 60, 100)); // an input: nothing
  EXPECT_EQ(ports.GetSent(), (std::vector<qvtest::FakeMIDIPorts::Sent>{
                                 {"hw:3", {0x92, 60, 100}}}));
}

TEST(PdrMIDI, RefreshFollowsTheDevicesAndTheSwitches) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs({{"Keys", "hw:1"}, {"Old", "hw:9"}});
  ports.SetFailing({"hw:2"});
  auto midi = ports.MakeService("<DEVICESETUP><input><![CDATA[Old]]></input>"
                          "<input><![CDATA[Later]]></input></DEVICESETUP>");
  Events events(*midi);
  // A remembered switched-off port comes up switched off and is not opened;
  // its name leaves the remembered list, so the document holds it once.
  EXPECT_EQ(Names(midi->GetInputs()), (std::vector<std::string>{"Keys", "Old (off)"}));
  EXPECT_EQ(ports.GetOpen(), (std::set<std::string>{"hw:1"}));
  EXPECT_EQ(midi->GetDisabledInputNames(), (std::vector<std::string>{"Later"}));

  // Switching off closes, a failing port switches itself off, a device
  // that went is removed and, when off, remembered.
  midi->FindInput("Keys")->enabled.store(false);
  ports.SetInputs({{"Keys", "hw:1"}, {"Broken", "hw:2"}});
  midi->Refresh();
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"removed Old", "added Broken", "changed Keys",
                                                     "changed Broken"}));
  EXPECT_EQ(Names(midi->GetInputs()), (std::vector<std::string>{"Keys (off)", "Broken (off)"}));
  EXPECT_TRUE(ports.GetOpen().empty());
  EXPECT_EQ(midi->GetDisabledInputNames(), (std::vector<std::string>{"Later", "Old"}));

  // Switched on again: reopened at the next refresh; nothing else changes.
  midi->FindInput("Keys")->enabled.store(true);
  midi->Refresh();
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"changed Keys"}));
  EXPECT_EQ(ports.GetOpen(), (std::set<std::string>{"hw:1"}));
  midi->Refresh();
  EXPECT_TRUE(events.Take().empty());

  EXPECT_EQ(midi->GetDeviceSetupXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n"
            "\t\t<input active=\"0\"><![CDATA[Broken]]></input>\n"
            "\t\t<input active=\"0\"><![CDATA[Later]]></input>\n"
            "\t\t<input active=\"0\"><![CDATA[Old]]></input>\n"
            "</DEVICESETUP>");
}

struct Received {
  bool OnMessage(void *, Poco::SharedPtr<v::MIDIMessage> &message) {
    messages.push_back(*message);
    return false;
  }
  std::vector<v::MIDIMessage> messages;
};

TEST(PdrMIDI, ReceivedBytesReachTheEndpointOnlyWhileSomeoneListens) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs({{"Keys", "hw:1"}});
  auto midi = ports.MakeService();
  const std::vector<std::uint8_t> noteOn = {0x91, 64, 90};
  ports.Receive("hw:1", noteOn); // nobody listens: dropped

  Received received;
  v::MIDIEndpoint *keys = midi->FindInput("Keys");
  keys->MessageEvent.AddHandler(
      v::EventHandler<Received, Poco::SharedPtr<v::MIDIMessage>>(&received, &Received::OnMessage));
  ports.Receive("hw:1", {64, 90}); // no message
  ASSERT_TRUE(ports.Receive("hw:1", noteOn));
  ASSERT_EQ(received.messages.size(), 1u);
  EXPECT_EQ(received.messages[0], v::MIDIMessage(1, 0x90, 64, 90));
}

TEST(PdrMIDI, AVirtualInputIsPublishedOnceAndNeverOpenedAsADevice) {
  qvtest::FakeMIDIPorts ports;
  auto midi = ports.MakeService();
  Events events(*midi);
  midi->CreateInput("Quorvane");
  midi->CreateInput("Quorvane"); // already there: nothing
  midi->CreateOutput("Quorvane");
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"added Quorvane", "added Quorvane"}));
  ASSERT_NE(midi->FindInput("Quorvane"), nullptr);
  EXPECT_TRUE(midi->FindInput("Quorvane")->IsVirtual());
  EXPECT_EQ(ports.GetOpen(), (std::set<std::string>{"virtual:Quorvane"}));

  // The system lists the program's own ports as devices: they are skipped.
  ports.SetInputs({{"Quorvane", "seq:128"}});
  ports.SetOutputs({{"Quorvane", "seq:129"}});
  midi->Refresh();
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(midi->GetInputs().size(), 1u);

  midi->Send(midi->FindOutput("Quorvane"), v::MIDIMessage(0, 0xC0, 5, 0));
  EXPECT_EQ(ports.GetSent(), (std::vector<qvtest::FakeMIDIPorts::Sent>{
                                 {"virtual:Quorvane", {0xC0, 5}}}));

  midi->DestroyInput("Quorvane");
  midi->DestroyInput("Never made"); // nothing
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"removed Quorvane"}));
  EXPECT_EQ(midi->FindInput("Quorvane"), nullptr);
  EXPECT_EQ(midi->GetDeviceSetupXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n</DEVICESETUP>");
}

TEST(PdrMIDI, WithoutAMIDILayerOneLineIsLoggedAndNothingIsListedOrMade) {
  const std::string line = "MIDI is not available: no MIDI ports.";
  for (bool juce : {false, true}) {
    SCOPED_TRACE(juce ? "JUCE's library on this machine" : "stand-in");
    qvtest::FakeMIDIPorts ports;
    ports.SetAvailable(false);
    ports.SetInputs({{"Keys", "hw:1"}});
    qvtest::LogCapture::Get().Clear();
    std::unique_ptr<v::PdrMIDI> midi =
        juce ? std::make_unique<v::PdrMIDI>(v::CreateJUCEMIDIPortLibrary()) : ports.MakeService();
    if (juce && midi->IsAvailable())
      GTEST_SKIP() << "this machine has a MIDI sequencer";
    const auto lines = qvtest::LogCapture::Get().Lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string &l) { return l.find(line) != std::string::npos; }),
        1)
        << ::testing::PrintToString(lines);
    midi->Refresh();
    midi->CreateInput("Quorvane");
    EXPECT_TRUE(midi->GetInputs().empty());
    EXPECT_TRUE(midi->GetOutputs().empty());
    EXPECT_TRUE(ports.GetOpen().empty());
  }
}

} // namespace

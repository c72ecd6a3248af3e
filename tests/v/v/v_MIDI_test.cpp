// The MIDI service's lists and endpoint events without an application
// (delivered at once; the queued form is covered with the MIDI monitor), and
// its device set-up document.

#include "v/v_MIDI.h"

#include "qvtest_DeviceDoubles.h"
#include "qvtest_FakeMIDIPorts.h"
#include "qvtest_LogCapture.h"

#include "v/v_EventHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Relies on the test machine offering no sequencer; a machine with real ports would list them
// here.
TEST(MIDI, WithoutASequencerThePlatformServiceListsNoPorts) {
  v::MIDI *midi = v::MIDI::GetInstance();
  ASSERT_NE(midi, nullptr);
  EXPECT_EQ(v::MIDI::GetInstance(), midi) << "one process-wide service";
  EXPECT_TRUE(midi->GetInputs().empty());
  EXPECT_TRUE(midi->GetOutputs().empty());
  midi->SendToAllOutputs(v::MIDIMessage(0, 0x90, 60, 100)); // nothing to send to

  {
    // Constructing the double makes it the instance that GetInstance returns, and the end of this
    // scope puts the former one back. Tests that build a double therefore leave nothing behind for
    // later tests.
    qvtest::FakeMIDI installed;
    EXPECT_EQ(v::MIDI::GetInstance(), &installed);
  }
  EXPECT_EQ(v::MIDI::GetInstance(), midi) << "back to the platform service";
}

// Reads the endpoint's name in each handler, as the monitors do.
struct Names {
  bool OnAdded(void *, v::MIDIEndpoint *&endpoint) {
    lines.push_back("added " + endpoint->GetName());
    return false;
  }
  // Calls through the endpoint pointer, so the endpoint must still be alive while the removal is
  // being announced.
  bool OnRemoved(void *, v::MIDIEndpoint *&endpoint) {
    lines.push_back("removed " + endpoint->GetName());
    return false;
  }
  std::vector<std::string> lines;
};

// Ports are added as input, output, input, so the input list has to skip the output and still keep
// the order of arrival.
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
  // The pointer is no longer in the list, so this call must not announce a second removal; the
  // exact list of lines below would show one.
  midi.RemovePort(keys); // no longer listed: nothing happens
  EXPECT_EQ(midi.GetInputs(), (std::vector<v::MIDIEndpoint *>{pads}));
  EXPECT_EQ(names.lines, (std::vector<std::string>{"added Keys", "added Lights", "added Pads",
                                                   "removed Keys"}));
}

using Sent = std::vector<qvtest::FakeMIDIPorts::Sent>;

// The outer order is by output and the inner one by message: all six control changes go to hw:1
// before the first goes to hw:2.
TEST(MIDI, AnRPNToAllOutputsReachesEachOutputWholeBeforeTheNext) {
  qvtest::FakeMIDIPorts ports;
  ports.SetOutputs({{"Lights", "hw:1"}, {"Synth", "hw:2"}});
  auto midi = ports.MakeService();
  midi->SendRPNToAllOutputs({1, 0, 2, false, {}});
  // Channel 1 gives the status 0xB1. Value 2 fits in the low half, so controller 6 carries 0 and
  // controller 38 carries 2.
  const std::vector<std::vector<std::uint8_t>> six = {{0xB1, 101, 0}, {0xB1, 100, 0},
                                                     {0xB1, 6, 0},    {0xB1, 38, 2},
                                                     {0xB1, 101, 127}, {0xB1, 100, 127}};
  Sent expected;
  for (const char *id : {"hw:1", "hw:2"})
    for (const auto &bytes : six)
      expected.emplace_back(id, bytes);
  EXPECT_EQ(ports.GetSent(), expected);

  // A list of messages to all outputs goes message by message.
  ports.ClearSent();
  // Here the nesting is the other way round from the RPN: each message visits both outputs before
  // the next one starts. The sent bytes also have the length of their type, two for the program
  // change and one for 0xF8.
  midi->SendToAllOutputs({v::MIDIMessage(0, 0xC0, 3, 0), v::MIDIMessage(0, 0xF8, 0, 0)});
  EXPECT_EQ(ports.GetSent(),
            (Sent{{"hw:1", {0xC0, 3}}, {"hw:2", {0xC0, 3}}, {"hw:1", {0xF8}}, {"hw:2", {0xF8}}}));
}

TEST(MIDI, SendingToOneEndpointWritesOnlyToThatOutput) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs({{"Keys", "hw:1"}});
  ports.SetOutputs({{"Lights", "hw:2"}, {"Synth", "hw:3"}});
  auto midi = ports.MakeService();
  const std::vector<v::MIDIMessage> two = {v::MIDIMessage(0, 0x90, 60, 1),
                                           v::MIDIMessage(0, 0x80, 60, 0)};
  // Both this call and the one with a null endpoint must return quietly without writing to any
  // port.
  midi->Send(midi->FindInput("Keys"), two); // an input sends nothing
  midi->Send(nullptr, two);
  EXPECT_TRUE(ports.GetSent().empty());
  // Indexes follow the order given to SetOutputs, so 1 is Synth on hw:3 and 0 is Lights on hw:2.
  midi->Send(midi->GetOutput(1), two);
  // The fourth member, true, selects the NRPN controllers 99 and 98 in place of 101 and 100;
  // parameter 1 is sent as 0 and 1.
  midi->SendRPN(midi->GetOutput(0), {0, 1, 0, true, {}});
  EXPECT_EQ(ports.GetSent(),
            (Sent{{"hw:3", {0x90, 60, 1}}, {"hw:3", {0x80, 60, 0}}, {"hw:2", {0xB0, 99, 0}},
                  {"hw:2", {0xB0, 98, 1}}, {"hw:2", {0xB0, 6, 0}}, {"hw:2", {0xB0, 38, 0}},
                  {"hw:2", {0xB0, 101, 127}}, {"hw:2", {0xB0, 100, 127}}}));
}

TEST(MIDI, EndpointsByIndexEndAtTheListSize) {
  qvtest::FakeMIDIPorts ports;
  ports.SetInputs({{"Keys", "hw:1"}, {"Pads", "hw:2"}});
  ports.SetOutputs({{"Lights", "hw:3"}});
  auto midi = ports.MakeService();
  // Asserted first because the next line dereferences the result. An index equal to the list size
  // gives null instead of an endpoint.
  ASSERT_NE(midi->GetInput(1), nullptr);
  EXPECT_EQ(midi->GetInput(1)->GetName(), "Pads");
  EXPECT_EQ(midi->GetInput(2), nullptr);
  EXPECT_EQ(midi->GetOutput(0)->GetName(), "Lights");
  EXPECT_EQ(midi->GetOutput(1), nullptr);
}

TEST(MIDI, AnnouncingNamesEveryInputThenEveryOutputAgain) {
  qvtest::FakeMIDIPorts ports;
  // Outputs are set before inputs on purpose of the check: the announcement must list inputs first
  // whatever the order of set-up.
  ports.SetOutputs({{"Lights", "hw:3"}});
  ports.SetInputs({{"Keys", "hw:1"}, {"Pads", "hw:2"}});
  auto midi = ports.MakeService();
  // An input created by the program joins the list behind the ports found on the system, so it is
  // announced after Pads and before Lights.
  midi->CreateInput("Quorvane");
  Names names;
  // The handler is added only now, so the lines hold the repeated announcement and nothing raised
  // earlier.
  midi->EndpointAddedEvent.AddHandler(
      v::EventHandler<Names, v::MIDIEndpoint *>(&names, &Names::OnAdded));
  midi->AnnounceEndpoints();
  EXPECT_EQ(names.lines, (std::vector<std::string>{"added Keys", "added Pads", "added Quorvane",
                                                   "added Lights"}));
}

// A service made with a set-up document in the creation options; the
// options are emptied again when it goes.
class SetupMIDI : public qvtest::FakeMIDI {
public:
  // The options are shared by the whole process and read during construction. The document must
  // therefore be in place before make_unique and can go straight after it, which keeps it from
  // reaching the next service.
  static std::unique_ptr<SetupMIDI> Make(const std::string &setup) {
    v::MIDI::Options["deviceSetup"] = setup;
    auto midi = std::make_unique<SetupMIDI>();
    v::MIDI::Options.erase("deviceSetup");
    return midi;
  }
  // Hides the base method and adds the switch. The flag is stored after the base call has listed
  // the port, so a port passes through its default state first.
  v::MIDIEndpoint *AddPort(v::MIDIEndpoint::Direction direction, const std::string &name,
                           bool enabled) {
    v::MIDIEndpoint *endpoint = FakeMIDI::AddPort(direction, name);
    endpoint->enabled.store(enabled);
    return endpoint;
  }
};

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n";
const std::string kTail = "</DEVICESETUP>";

// Puts the name into the section as it is. A name holding ]]> would end the section early, so the
// table spells that row out by hand.
std::string Input(const std::string &name) {
  return "\t\t<input active=\"0\"><![CDATA[" + name + "]]></input>\n";
}
std::string Output(const std::string &name) {
  return "\t\t<output active=\"0\"><![CDATA[" + name + "]]></output>\n";
}

// Inputs form one block and outputs the next; within a block, switched-off ports come before
// remembered names. In the second row Pads is on and left out, while Old keys has no port and
// follows Keys and Drums.
TEST(MIDIDeviceSetup, TheDocumentListsSwitchedOffPortsInUseThenRememberedOnes) {
  const struct {
    const char *what;
    std::string setup;                                  // read at construction
    std::vector<std::pair<std::string, bool>> inputs;  // name, enabled
    std::vector<std::pair<std::string, bool>> outputs; // name, enabled
    std::string expected;                              // between head and tail
  } cases[] = {
      {"no set-up, all ports on", "", {{"Keys", true}}, {{"Lights", true}}, ""},
      {"ports in use first, in list order, then remembered ones",
       kHead + Input("Old keys") + Output("Old lights") + kTail,
       {{"Keys", false}, {"Pads", true}, {"Drums", false}},
       {{"Lights", false}},
       Input("Keys") + Input("Drums") + Input("Old keys") + Output("Lights") +
           Output("Old lights")},
      {"a name holding ]]> is split across two sections",
       "",
       {{"a]]>b", false}},
       {},
       "\t\t<input active=\"0\"><![CDATA[a]]]]><![CDATA[>b]]></input>\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto midi = SetupMIDI::Make(c.setup);
    for (const auto &[name, enabled] : c.inputs)
      midi->AddPort(v::MIDIEndpoint::INPUT, name, enabled);
    for (const auto &[name, enabled] : c.outputs)
      midi->AddPort(v::MIDIEndpoint::OUTPUT, name, enabled);
    const std::string text = midi->GetDeviceSetupXML();
    EXPECT_EQ(text, kHead + c.expected + kTail);
    EXPECT_NE(text.back(), '\n') << "no line feed after the tail";
  }
}

// The second service gets no ports, so its names can come only from the document. They cover a
// split section, a name that is nothing but the section's end mark, markup characters and UTF-8
// bytes.
TEST(MIDIDeviceSetup, AWrittenDocumentReadsBackAsTheSameNames) {
  auto first = SetupMIDI::Make("");
  first->AddPort(v::MIDIEndpoint::INPUT, "a]]>b", false);
  first->AddPort(v::MIDIEndpoint::INPUT, "Caf\xC3\xA9 <&> \"x\"", false);
  first->AddPort(v::MIDIEndpoint::OUTPUT, "]]>", false);
  auto second = SetupMIDI::Make(first->GetDeviceSetupXML());
  EXPECT_EQ(second->GetDisabledInputNames(),
            (std::vector<std::string>{"a]]>b", "Caf\xC3\xA9 <&> \"x\""}));
  EXPECT_EQ(second->GetDisabledOutputNames(), (std::vector<std::string>{"]]>"}));
}

// The root's name and the active attribute do not matter. Of A, A, B, A the second A repeats its
// neighbour and is dropped, while the last one follows B and stays. The empty input, the port
// element and the nested input are skipped.
TEST(MIDIDeviceSetup, ReadingKeepsDirectNonEmptyElementsAndDropsAdjacentRepeats) {
  auto midi = SetupMIDI::Make(
      "<ANY><input active='1'>A</input><input>A</input><input>B</input><input>A</input>"
      "<input></input><port>P</port><group><input>Nested</input></group>"
      "<output><![CDATA[O]]></output></ANY>");
  EXPECT_EQ(midi->GetDisabledInputNames(), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(midi->GetDisabledOutputNames(), (std::vector<std::string>{"O"}));
}

TEST(MIDIDeviceSetup, ATextThatIsNoXMLIsLoggedAndTheServiceStartsWithout) {
  // The capture is shared between tests, so older lines are cleared before the text is looked for.
  qvtest::LogCapture::Get().Clear();
  auto midi = SetupMIDI::Make("<DEVICESETUP><input>A</inp");
  EXPECT_TRUE(midi->GetDisabledInputNames().empty());
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("MIDI: Failed to parse deviceSetup XML: '"));
  // After the failed read the service still writes a complete document, with no names in it.
  EXPECT_EQ(midi->GetDeviceSetupXML(), kHead + kTail);
}

} // namespace

// An input's two events without an application (delivered at once): the
// message event for every message, and the RPN/NRPN decoder behind its
// switch.

#include "v/v_MIDIEndpoint.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_EventHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Recorder {
  bool OnMessage(void *, Poco::SharedPtr<v::MIDIMessage> &message) {
    types.push_back(message->type);
    return false;
  }
  bool OnRPN(void *, v::MIDIRPNMessage &rpn) {
    rpns.push_back(rpn);
    return false;
  }
  std::vector<std::int32_t> types;
  std::vector<v::MIDIRPNMessage> rpns;
};

class Endpoint : public ::testing::Test {
protected:
  Endpoint() {
    input.MessageEvent.AddHandler(
        v::EventHandler<Recorder, Poco::SharedPtr<v::MIDIMessage>>(&recorder, &Recorder::OnMessage));
    input.RPNMessageEvent.AddHandler(
        v::EventHandler<Recorder, v::MIDIRPNMessage>(&recorder, &Recorder::OnRPN));
  }
  void CC(int channel, int controller, int value) {
    qvtest::FakeMIDI::Receive(&input, {static_cast<std::uint8_t>(0xB0 | channel),
                                       static_cast<std::uint8_t>(controller),
                                       static_cast<std::uint8_t>(value)});
  }
  v::MIDIEndpoint input{v::MIDIEndpoint::INPUT, "Keys", "id", false};
  Recorder recorder;
};

TEST_F(Endpoint, DecodingIsOffUntilSwitchedOn) {
  EXPECT_FALSE(input.rpnDetection.load());
  CC(0, 101, 0);
  CC(0, 100, 0);
  CC(0, 6, 2);
  EXPECT_EQ(recorder.types.size(), 3u) << "the messages themselves are delivered";
  EXPECT_TRUE(recorder.rpns.empty());
}

TEST_F(Endpoint, RPNAndNRPNAreAssembledPerChannel) {
  input.rpnDetection.store(true);
  // RPN 0 (pitch-bend range) on channel 3, 7-bit value.
  CC(3, 101, 0);
  CC(3, 100, 0);
  CC(3, 6, 2);
  // NRPN 2 * 128 + 5 on channel 15, 14-bit value: LSB first, MSB completes.
  CC(15, 99, 2);
  CC(15, 98, 5);
  CC(15, 38, 1);
  CC(15, 6, 3);
  // A data entry on a channel that has no parameter selected completes nothing.
  CC(7, 6, 9);
  ASSERT_EQ(recorder.rpns.size(), 2u);
  EXPECT_EQ(recorder.rpns[0].channel, 3);
  EXPECT_EQ(recorder.rpns[0].parameter, 0);
  EXPECT_EQ(recorder.rpns[0].value, 2);
  EXPECT_FALSE(recorder.rpns[0].nrpn);
  EXPECT_EQ(recorder.rpns[1].channel, 15);
  EXPECT_EQ(recorder.rpns[1].parameter, 2 * 128 + 5);
  EXPECT_EQ(recorder.rpns[1].value, 3 * 128 + 1);
  EXPECT_TRUE(recorder.rpns[1].nrpn);
}

TEST_F(Endpoint, OnlyControlChangesReachTheDecoder) {
  input.rpnDetection.store(true);
  CC(0, 101, 0);
  CC(0, 100, 0);
  // A note-on whose bytes look like a data entry.
  qvtest::FakeMIDI::Receive(&input, {0x90, 6, 2});
  EXPECT_TRUE(recorder.rpns.empty());
  // A message that does not decode is not delivered at all.
  qvtest::FakeMIDI::Receive(&input, {0x90, 6});
  EXPECT_EQ(recorder.types, (std::vector<std::int32_t>{0xB0, 0xB0, 0x90}));
}

} // namespace

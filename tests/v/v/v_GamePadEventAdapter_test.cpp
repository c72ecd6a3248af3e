/*
 * Drives the adapter through slot 1 of a pad service whose state the tests set by hand.
 * Connecting, disconnecting and setting inputs only change the pad's record; the events asserted
 * here come from the adapter's Update, which stands for one frame. Handlers write every event into
 * one shared list, so the assertions cover order and repetition as well as content.
 */
#include "v/v_GamePadEventAdapter.h"

#include "v/v_EventHandler.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

class FakeGamePads : public v::GamePads {
public:
  void Update() override {}
  void Connect(int slot) { SetConnected(slot, "guid", "Pad", true); }
  void Disconnect(int slot) { GetGamePad(slot)->Reset(); }
};

struct Log {
  bool OnConnected(void *, v::VoidEventArg &) { return Add("connected"); }
  bool OnDisconnected(void *, v::VoidEventArg &) { return Add("disconnected"); }
  bool OnInput(void *, v::GamePadInput::Type &input) { return Add(std::to_string(input)); }
  bool Add(const std::string &line) {
    lines.push_back(line);
    return false;
  }
  std::vector<std::string> lines;
};

class Adapter : public ::testing::Test {
protected:
  Adapter() : adapter(*pads.GetGamePad(1)) {
    adapter.connectedEvent.AddHandler(v::EventHandler<Log, v::VoidEventArg>(&log, &Log::OnConnected));
    adapter.disconnectedEvent.AddHandler(
        v::EventHandler<Log, v::VoidEventArg>(&log, &Log::OnDisconnected));
    adapter.inputEvent.AddHandler(v::EventHandler<Log, v::GamePadInput::Type>(&log, &Log::OnInput));
  }
  // Must stay ahead of the adapter: members are built in declaration order, and the adapter's
  // initialiser takes a record from here.
  FakeGamePads pads;
  v::GamePadEventAdapter adapter;
  Log log;
};

TEST_F(Adapter, ConnectionReportsEveryNonZeroInputInIndexOrder) {
  pads.Connect(1);
  v::GamePad &pad = *pads.GetGamePad(1);
  pad.SetInput(v::GamePadInput::BUTTON_A, 1.0f);
  pad.SetInput(v::GamePadInput::TRIGGER_LEFT, 0.5f);
  adapter.Update();
  // The button (10) was set before the trigger (4), yet the trigger comes first: index order
  // decides, not the order of setting.
  EXPECT_THAT(log.lines, ElementsAre("connected", "4", "10"));
  EXPECT_EQ(adapter.GetName(), "Pad");
  EXPECT_FLOAT_EQ(adapter.GetValue(v::GamePadInput::TRIGGER_LEFT), 0.5f);
}

TEST_F(Adapter, OnlyChangedValuesReportAndDisconnectingReportsNoInput) {
  pads.Connect(1);
  adapter.Update();
  v::GamePad &pad = *pads.GetGamePad(1);
  pad.SetInput(v::GamePadInput::TRIGGER_RIGHT, 0.2f);
  adapter.Update();
  pad.SetInput(v::GamePadInput::TRIGGER_RIGHT, 0.21f);
  adapter.Update();
  adapter.Update();
  pads.Disconnect(1);
  adapter.Update();
  // The two 5s are the steps 0 to 0.2 and 0.2 to 0.21. The repeated Update adds nothing, and the
  // disconnection adds no third.
  EXPECT_THAT(log.lines, ElementsAre("connected", "5", "5", "disconnected"));
  EXPECT_EQ(adapter.GetValue(static_cast<v::GamePadInput::Type>(21)), 0.0f);
}

} // namespace

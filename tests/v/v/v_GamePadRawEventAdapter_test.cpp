// The raw adapter on a scripted service without an application: raw axes and
// buttons by index, one frame behind the connection, and the mapped inputs
// of its base after them.

#include "v/v_GamePadRawEventAdapter.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_EventHandler.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The prefix keeps the kinds apart, since an axis and a button can share an index.
struct Log {
  bool OnConnected(void *, v::VoidEventArg &) { return Add("connected"); }
  bool OnInput(void *, v::GamePadInput::Type &input) { return Add("input " + std::to_string(input)); }
  bool OnAxis(void *, std::uint64_t &index) { return Add("axis " + std::to_string(index)); }
  bool OnButton(void *, std::uint64_t &index) { return Add("button " + std::to_string(index)); }
  bool Add(const std::string &line) {
    lines.push_back(line);
    return false;
  }
  // Hands over the lines and leaves the list empty, so each check sees only what was raised since
  // the previous Take.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
};

class RawAdapter : public ::testing::Test {
protected:
  RawAdapter() {
    adapter.connectedEvent.AddHandler(v::EventHandler<Log, v::VoidEventArg>(&log, &Log::OnConnected));
    adapter.inputEvent.AddHandler(v::EventHandler<Log, v::GamePadInput::Type>(&log, &Log::OnInput));
    adapter.axisEvent.AddHandler(v::EventHandler<Log, std::uint64_t>(&log, &Log::OnAxis));
    adapter.buttonEvent.AddHandler(v::EventHandler<Log, std::uint64_t>(&log, &Log::OnButton));
  }
  // Declared before the adapter, which is given only a slot number and finds its record through
  // the installed service, so this service has to exist first.
  qvtest::ScriptedGamePads pads;
  v::GamePadRawEventAdapter adapter{2};
  Log log;
};

TEST_F(RawAdapter, FollowsTheSlotOfTheInstalledService) {
  EXPECT_EQ(&v::GamePads::GetInstance(), &pads);
  EXPECT_EQ(adapter.GetRecord(), pads.GetGamePad(2));
}

TEST_F(RawAdapter, RawValuesStartOneFrameAfterTheConnection) {
  pads.Connect(2, "Pad", "guid");
  // Three axes and two buttons, with only index 1 non-zero in each. They are in place before the
  // first Update, so their absence from its log is due to the one-frame delay.
  pads.raw[2] = {{0.0f, 0.25f, 0.0f}, {0, 1}};
  pads.SetInput(2, v::GamePadInput::BUTTON_A, 1.0f);
  adapter.Update();
  EXPECT_THAT(log.Take(), ElementsAre("connected", "input 10"));
  adapter.Update();
  EXPECT_THAT(log.Take(), ElementsAre("axis 1", "button 1")) << "every non-zero value, once";
  EXPECT_FLOAT_EQ(adapter.GetRawAxis(1), 0.25f);
  EXPECT_EQ(adapter.GetRawButton(1), 1);
  adapter.Update();
  EXPECT_THAT(log.Take(), IsEmpty());

  pads.raw[2].axes[2] = -1.0f;
  pads.raw[2].buttons[0] = 1;
  pads.raw[2].buttons[1] = 0;
  adapter.Update();
  // Axis 1 still holds 0.25 and stays silent. A negative value counts as a change, and so does
  // button 1 going back to 0.
  EXPECT_THAT(log.Take(), ElementsAre("axis 2", "button 0", "button 1"));
}

TEST_F(RawAdapter, ACountChangeReportsEveryNonZeroValueAgain) {
  pads.Connect(2, "Pad", "guid");
  pads.raw[2] = {{0.5f, 0.0f}, {}};
  adapter.Update();
  // The first Update only connects; this one reports axis 0, and the Take below discards both
  // frames' lines.
  adapter.Update();
  log.Take();
  // The new axis is zero and raises nothing itself, but the count going from 2 to 3 makes axis 0
  // report again, though it is still 0.5.
  pads.raw[2].axes.push_back(0.0f);
  adapter.Update();
  EXPECT_THAT(log.Take(), ElementsAre("axis 0"));
  EXPECT_EQ(adapter.GetAxisCount(), 3);
  EXPECT_FLOAT_EQ(adapter.GetRawAxis(7), 0.0f) << "past the count";
}

TEST_F(RawAdapter, DisconnectedPadsReportNoRawValues) {
  // Non-zero raw values with no Connect for the slot: neither a connection nor a raw event may
  // follow.
  pads.raw[2] = {{0.5f}, {1}};
  adapter.Update();
  EXPECT_THAT(log.Take(), IsEmpty());
}

} // namespace

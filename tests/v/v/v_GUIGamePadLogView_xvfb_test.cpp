// The game-pad monitor inside an application on a scripted game-pad service:
// each application frame runs the next step of the script, then the
// monitor's adapters.

#include "v_GUIMonitorTestSupport.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIGamePadLogView.h"
#include "v/v_GUILogView.h"
#include "v/v_SyntaxHighlighting.h"
#include "v/v_GamePadRawEventAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using monitortest::Lines;
using Pads = qvtest::ScriptedGamePads;

class GamePadMonitor : public monitortest::AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // A skip or fatal failure in the base SetUp() only returns from that function, so the rest of
    // this one would still run. Leaving here avoids building the monitor without its application.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    pads = std::make_unique<Pads>();
    monitor.reset(new v::GUIGamePadLogView);
  }
  void TearDown() override {
    // The monitor goes first: its destruction switches it off while the game-pad service and the
    // application are still there.
    monitor.reset();
    pads.reset();
    AppTest::TearDown();
  }
  // Changes made to the pads reach the log during this call, so a test sets them up, calls Frame()
  // and then reads the lines.
  void Frame() { app->Update(); }
  std::vector<std::string> Log() const { return Lines(*monitor->mLog); }
  // Reads and then empties the log, so each expectation covers just the lines since the last
  // Take(). Log() leaves them in place.
  std::vector<std::string> Take() {
    std::vector<std::string> lines = Log();
    monitor->mLog->Clear();
    return lines;
  }

  std::unique_ptr<Pads> pads;
  monitortest::Held<v::GUIGamePadLogView> monitor;
};

TEST_F(GamePadMonitor, AdaptersExistExactlyWhileOn) {
  std::vector<bool> changes;
  // Stores each state the event reports. The handler keeps the address of spy, which is why it is
  // removed before the test ends.
  struct Spy {
    std::vector<bool> *changes;
    bool On(void *, bool &active) {
      changes->push_back(active);
      return false;
    }
  } spy{&changes};
  monitor->mActiveChangedEvent.AddHandler(v::EventHandler<Spy, bool>(&spy, &Spy::On));
  for (v::GamePadRawEventAdapter *adapter : monitor->mAdapters)
    EXPECT_EQ(adapter, nullptr);
  // The monitor starts switched off, so this must raise no event. The five SetActive() calls here
  // go false, true, true, false, true, and three of them change the state, which gives {true,
  // false, true}.
  monitor->SetActive(false);
  monitor->SetActive(true);
  // A copy of the adapter pointers, so the next comparison shows whether the same objects are
  // still in place. After the monitor is switched off these pointers must not be followed.
  const auto first = monitor->mAdapters;
  monitor->SetActive(true);
  EXPECT_EQ(monitor->mAdapters, first) << "the current state again does nothing";
  for (int slot = 0; slot < 4; ++slot) {
    ASSERT_NE(first[slot], nullptr);
    EXPECT_EQ(first[slot]->GetSlot(), slot);
    EXPECT_EQ(first[slot]->GetRecord(), pads->GetGamePad(slot));
    // One handler on each event means that the repeated SetActive(true) has not subscribed a
    // second time, which would write each line twice.
    EXPECT_EQ(first[slot]->connectedEvent.HandlerCount(), 1u);
    EXPECT_EQ(first[slot]->axisEvent.HandlerCount(), 1u);
  }
  monitor->SetActive(false);
  for (v::GamePadRawEventAdapter *adapter : monitor->mAdapters)
    EXPECT_EQ(adapter, nullptr);
  monitor->SetActive(true);
  for (v::GamePadRawEventAdapter *adapter : monitor->mAdapters)
    ASSERT_NE(adapter, nullptr) << "fresh adapters";
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
  // The frame runs without the destroyed adapters.
  Frame();
  EXPECT_TRUE(Log().empty()) << "nothing connected, nothing written";
  // The spy dies with this test, the monitor only at tear-down (which
  // switches it off once more).
  monitor->mActiveChangedEvent.RemoveHandler(v::EventHandler<Spy, bool>(&spy, &Spy::On));
}

// The owner's source gives no service while game pads are switched off:
// switching on says so and makes no adapter, so a connected pad stays
// unseen; a source that gives the service again gets adapters on its slots.
TEST_F(GamePadMonitor, ASourceWithoutAServiceSaysGamePadsAreOffAndMakesNoAdapter) {
  pads->Connect(0, "USB Gamepad", "030000005e040000", true);
  v::GamePads *given = nullptr;
  // Captured by reference, so giving the service later takes effect without setting the source
  // again. The monitor picks it up at the next switch from off to on.
  monitor->SetGamePadSource([&] { return given; });
  monitor->SetActive(true);
  Frame();
  EXPECT_EQ(Take(), std::vector<std::string>{v::GUIGamePadLogView::kSwitchedOffLine});
  for (v::GamePadRawEventAdapter *adapter : monitor->mAdapters)
    EXPECT_EQ(adapter, nullptr);
  monitor->SetActive(false);
  EXPECT_TRUE(Log().empty()) << "no DISCONNECT line for a pad never seen";

  given = pads.get();
  monitor->SetActive(true);
  for (int slot = 0; slot < 4; ++slot) {
    ASSERT_NE(monitor->mAdapters[slot], nullptr);
    EXPECT_EQ(monitor->mAdapters[slot]->GetRecord(), pads->GetGamePad(slot));
  }
  // The pad was connected long before the adapters existed, yet their first frame reports it with
  // a CONNECT line.
  Frame();
  EXPECT_EQ(Take(), std::vector<std::string>{"CONNECT    | ENDPOINT(USB Gamepad)"});
}

TEST_F(GamePadMonitor, ConnectPrecedesInputAndAnUnmappedPadIsWarnedAbout) {
  pads->Connect(0, "USB Gamepad", "030000005e040000", true);
  // A stick counts once it has been seen centred.
  pads->SetInput(0, v::GamePadInput::STICK_LEFT_X, 0.0f);
  // The centred value set just before makes this one count, and the connection line still has to
  // come before it.
  pads->SetInput(0, v::GamePadInput::STICK_LEFT_X, -0.5f);
  monitor->SetActive(true);
  EXPECT_TRUE(Log().empty()) << "reported at the next frame";
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "CONNECT    | ENDPOINT(USB Gamepad)",
                        "INPUT      | ENDPOINT(USB Gamepad) TYPE(STICK_LEFT_X) VALUE(-0.5)",
                    }));
  // Queued as a script step, it runs at the start of the next frame, before the adapters look, so
  // both changes are logged in that same frame.
  pads->Then([](Pads &p) {
    p.SetInput(0, v::GamePadInput::BUTTON_A, 1.0f);
    p.Connect(1, "Joystick", "0300abcd", false);
  });
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "INPUT      | ENDPOINT(USB Gamepad) TYPE(BUTTON_A) VALUE(1)",
                        "CONNECT    | ENDPOINT(Joystick) WARNING(No controller mapping found for "
                        "GUID '0300abcd')",
                    }));
  // Raw values start one frame after the connection.
  pads->raw[0] = {{0.0f, 0.0f, 0.25f}, {0, 1}};
  Frame();
  // Three axes and two buttons were given, but the ones at 0 write nothing. That leaves axis 2
  // with 0.25 and button 1, both counted from 0.
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "INPUT      | ENDPOINT(USB Gamepad) TYPE(AXIS 2) VALUE(0.25)",
                        "INPUT      | ENDPOINT(USB Gamepad) TYPE(BUTTON 1) VALUE(1)",
                    }));
}

TEST_F(GamePadMonitor, FiltersHideOnlyTheirLines) {
  pads->Connect(0, "Pad", "guid");
  monitor->SetActive(true);
  Frame();
  // Drops the connection line, so that later expectations hold input lines alone.
  Take();
  monitor->SetRawEnabled(0, false);
  monitor->SetRawEnabled(1, false);
  monitor->SetInputEnabled(v::GamePadInput::BUTTON_A, false);
  pads->raw[0] = {{0.5f}, {1}};
  pads->SetInput(0, v::GamePadInput::BUTTON_A, 1.0f);
  pads->SetInput(0, v::GamePadInput::BUTTON_B, 1.0f);
  Frame();
  // Four things changed in this frame: a raw axis, a raw button, A and B. The first three are
  // filtered out, so just the line for B is left.
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "INPUT      | ENDPOINT(Pad) TYPE(BUTTON_B) VALUE(1)"}));
  // Kind 2 covers the input lines. It stays off for the rest of the test, so the later lists hold
  // connection lines alone.
  monitor->SetLogEnabled(2, false);
  pads->SetInput(0, v::GamePadInput::BUTTON_X, 1.0f);
  Frame();
  EXPECT_TRUE(Log().empty());
  // Disconnected: the line with the name taken at the connection.
  monitor->SetLogEnabled(1, false);
  pads->Disconnect(0);
  Frame();
  EXPECT_TRUE(Log().empty());
  monitor->SetLogEnabled(1, true);
  pads->Connect(0, "Pad", "guid");
  Frame();
  pads->Disconnect(0);
  Frame();
  // No Take() came between the last two frames, so the list holds the lines of both in order.
  EXPECT_EQ(Take(), (std::vector<std::string>{"CONNECT    | ENDPOINT(Pad)",
                                              "DISCONNECT | ENDPOINT(Pad)"}));
}

TEST_F(GamePadMonitor, SwitchingOffWritesADisconnectPerConnectedPadWhateverTheKinds) {
  pads->Connect(0, "First", "g0");
  pads->Connect(2, "Third", "g2");
  monitor->SetActive(true);
  Frame();
  Take();
  // Hides connection lines while running, as the filter test shows, but the lines written on
  // switching off ignore it. Slots 1 and 3 hold no pad and get none.
  monitor->SetLogEnabled(1, false);
  monitor->SetActive(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"DISCONNECT | ENDPOINT(First)",
                                              "DISCONNECT | ENDPOINT(Third)"}));
}

TEST_F(GamePadMonitor, OutsideNamesCannotAddMarkupOrLines) {
  // The literal is split after \x1b because a hex escape takes in all hex digits that follow, and
  // "c00ff00ff" consists of them. Passing false makes the GUID appear in the line as well, so both
  // outside strings are covered.
  pads->Connect(3, "Pad\x1b" "c00ff00ff\x1b\nINPUT", "gu\nid", false);
  monitor->SetActive(true);
  Frame();
  // EF BF BD is the UTF-8 form of U+FFFD. It replaces each escape character and newline, so the
  // name's three control characters become three marks and the text stays on one line.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "CONNECT    | ENDPOINT(Pad\xEF\xBF\xBD" "c00ff00ff\xEF\xBF\xBD\xEF\xBF\xBDINPUT) "
                       "WARNING(No controller mapping found for GUID 'gu\xEF\xBF\xBDid')"}));
}

TEST_F(GamePadMonitor, TheLogCarriesItsOwnHighlighter) {
  ASSERT_NE(monitor->mLog->mHighlighter, nullptr);
  EXPECT_EQ(monitor->mLog->mHighlighter->GetName(), "GamePad");
}

} // namespace

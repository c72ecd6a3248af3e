// The mapping panel: its three pages, the game-pad page's LOG row, and the
// lines the mapping engine writes through it.

#include "QVMappingView.h"

#include "QVMappingMIDIView.h"
#include "QVMappingOSCView.h"

#include "QVModelTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIGamePadLogView.h"
#include "v/v_GUILogView.h"
#include "v/v_GUIMIDILogView.h"
#include "v/v_GUIOSCLogView.h"
#include "v/v_GUITabPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

class MappingView : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    panel.reset(new QVMappingView);
  }
  void TearDown() override {
    panel.reset();
    modeltest::ModelTest::TearDown();
  }
  // The control of that name on the game-pad page's LOG row.
  v::GUIView *Control(const std::string &name) {
    v::GUIView *row = panel->mPages->GetTabView(2)->children.front();
    for (v::GUIView *child : row->children)
      if (child->name == name)
        return child;
    return nullptr;
  }
  static void Click(v::GUIView *control) {
    if (auto *box = dynamic_cast<v::GUICheckbox *>(control)) {
      box->isChecked = !box->isChecked;
      box->toggledEvent.Notify(box);
    } else if (auto *button = dynamic_cast<v::GUIButton *>(control)) {
      button->clickedEvent.Notify(button, true);
      button->clickedEvent.Notify(button, false);
    }
  }

  std::unique_ptr<QVMappingView, ViewDeleter> panel;
};

TEST_F(MappingView, TheMIDIPageShowsFirstAndTheGamePadPageHoldsItsMonitorUnderTheLogRow) {
  ASSERT_EQ(panel->mPages->GetTabCount(), 3u);
  EXPECT_EQ(panel->mPages->selectedIndex, 0);
  EXPECT_EQ(panel->mPages->GetTabView(0), panel->mMIDIPage);
  EXPECT_EQ(panel->mPages->GetTabView(1), panel->mOSCPage);
  EXPECT_TRUE(panel->mMIDIPage->GetFlag(v::GUIViewFlag::Visible));
  EXPECT_FALSE(panel->mOSCPage->GetFlag(v::GUIViewFlag::Visible));

  v::GUIGamePadLogView *monitor = panel->mGamePadMonitor;
  EXPECT_EQ(panel->mPages->GetTabView(2)->children.back(), monitor);
  auto *enabled = dynamic_cast<v::GUICheckbox *>(Control("enabled"));
  ASSERT_NE(enabled, nullptr);
  EXPECT_FALSE(enabled->isChecked);
  EXPECT_FALSE(monitor->mActive);
  Click(enabled);
  EXPECT_TRUE(monitor->mActive);
  Click(enabled);
  EXPECT_FALSE(monitor->mActive);

  const std::uint64_t before = monitor->mLog->mLineCount;
  Click(Control("marker"));
  EXPECT_EQ(monitor->mLog->mLineCount, before + 1);
  EXPECT_NE(monitor->mLog->GetText().find("MARKER"), std::string::npos);
  Click(Control("clear"));
  EXPECT_EQ(monitor->mLog->mLineCount, 0u);
  // The game-pad monitor logs no raw inputs.
  EXPECT_FALSE(monitor->mRawKinds.test(0));
  EXPECT_FALSE(monitor->mRawKinds.test(1));
}

TEST_F(MappingView, FeedbackSentToEveryOutputStillReachesTheMIDIMonitor) {
  v::GUIMIDILogView *monitor = panel->mMIDIPage->mMonitor;
  panel->LogMIDIMessage("", v::MIDIMessage(0, 0xB0, 7, 64));
  EXPECT_EQ(monitor->mLog->mLineCount, 0u) << "monitor off";
  monitor->SetActive(true);
  monitor->mLog->Clear();
  panel->LogMIDIMessage("", v::MIDIMessage(0, 0xB0, 7, 64));
  ASSERT_EQ(monitor->mLog->mLineCount, 1u);
  EXPECT_NE(monitor->mLog->GetText().find("SEND       | ENDPOINT() TYPE(CONTROLCHANGE)"),
            std::string::npos)
      << monitor->mLog->GetText();
  monitor->SetActive(false);
}

TEST_F(MappingView, ASentOSCValueIsLoggedOnlyWhileTheMonitorShowsSentMessages) {
  const Poco::Net::SocketAddress peer("127.0.0.1", 9000);
  panel->LogOSCMessage(peer, "/fader", 0.5f);
  EXPECT_EQ(panel->mOSCPage->mMonitor->mLog->mLineCount, 0u) << "monitor off";

  panel->mOSCPage->mMonitor->SetActive(true);
  panel->mOSCPage->mMonitor->SetLogEnabled(3, true);
  panel->mOSCPage->mMonitor->mLog->Clear();
  panel->LogOSCMessage(peer, "/fader", 0.5f);
  ASSERT_EQ(panel->mOSCPage->mMonitor->mLog->mLineCount, 1u);
  EXPECT_NE(panel->mOSCPage->mMonitor->mLog->GetText().find(
                "SEND       | ENDPOINT(127.0.0.1:9000) ADDRESS(/fader) FLOAT(0.5)"),
            std::string::npos)
      << panel->mOSCPage->mMonitor->mLog->GetText();

  panel->mOSCPage->mMonitor->SetLogEnabled(3, false);
  panel->LogOSCMessage(peer, "/fader", 1.0f);
  EXPECT_EQ(panel->mOSCPage->mMonitor->mLog->mLineCount, 1u);
  panel->mOSCPage->mMonitor->SetActive(false);
}

} // namespace

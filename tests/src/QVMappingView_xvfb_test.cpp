// The mapping panel's three monitor pages and the lines the mapping engine
// writes through it.

#include "QVMappingView.h"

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
  // The control of that name on a page's LOG row.
  v::GUIView *Control(int page, const std::string &name) {
    v::GUIView *row = panel->mPages->GetTabView(page)->children.front();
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

TEST_F(MappingView, EachPageHoldsItsMonitorUnderTheLogRow) {
  ASSERT_EQ(panel->mPages->GetTabCount(), 3u);
  v::GUIView *monitors[] = {panel->mMIDIMonitor, panel->mOSCMonitor, panel->mGamePadMonitor};
  v::GUILogView *logs[] = {panel->mMIDIMonitor->mLog, panel->mOSCMonitor->mLog,
                           panel->mGamePadMonitor->mLog};
  bool (*active[])(QVMappingView &) = {
      [](QVMappingView &p) { return p.mMIDIMonitor->mActive; },
      [](QVMappingView &p) { return p.mOSCMonitor->mActive; },
      [](QVMappingView &p) { return p.mGamePadMonitor->mActive; }};
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(panel->mPages->GetTabView(page)->children.back(), monitors[page]);
    auto *enabled = dynamic_cast<v::GUICheckbox *>(Control(page, "enabled"));
    ASSERT_NE(enabled, nullptr);
    EXPECT_FALSE(enabled->isChecked);
    EXPECT_FALSE(active[page](*panel));
    Click(enabled);
    EXPECT_TRUE(active[page](*panel));
    Click(enabled);
    EXPECT_FALSE(active[page](*panel));

    const std::uint64_t before = logs[page]->mLineCount;
    Click(Control(page, "marker"));
    EXPECT_EQ(logs[page]->mLineCount, before + 1);
    EXPECT_NE(logs[page]->GetText().find("MARKER"), std::string::npos);
    Click(Control(page, "clear"));
    EXPECT_EQ(logs[page]->mLineCount, 0u);
  }
  // The game-pad monitor logs no raw inputs.
  EXPECT_FALSE(panel->mGamePadMonitor->mRawKinds.test(0));
  EXPECT_FALSE(panel->mGamePadMonitor->mRawKinds.test(1));
}

TEST_F(MappingView, ASentOSCValueIsLoggedOnlyWhileTheMonitorShowsSentMessages) {
  const Poco::Net::SocketAddress peer("127.0.0.1", 9000);
  panel->LogOSCMessage(peer, "/fader", 0.5f);
  EXPECT_EQ(panel->mOSCMonitor->mLog->mLineCount, 0u) << "monitor off";

  panel->mOSCMonitor->SetActive(true);
  panel->mOSCMonitor->SetLogEnabled(3, true);
  panel->mOSCMonitor->mLog->Clear();
  panel->LogOSCMessage(peer, "/fader", 0.5f);
  ASSERT_EQ(panel->mOSCMonitor->mLog->mLineCount, 1u);
  EXPECT_NE(panel->mOSCMonitor->mLog->GetText().find(
                "SEND       | ENDPOINT(127.0.0.1:9000) ADDRESS(/fader) FLOAT(0.5)"),
            std::string::npos)
      << panel->mOSCMonitor->mLog->GetText();

  panel->mOSCMonitor->SetLogEnabled(3, false);
  panel->LogOSCMessage(peer, "/fader", 1.0f);
  EXPECT_EQ(panel->mOSCMonitor->mLog->mLineCount, 1u);
  panel->mOSCMonitor->SetActive(false);
}

} // namespace

// The MIDI page of the mapping panel, drawn for real over the application's
// inputs: a mapping learnt through Learn and a pick, shown as its row and
// driving the pass; removal from the keyboard; the disabled number of a
// pitch bend; the activity highlight on the stepped clock.

#include "QVMappingMIDIView.h"

#include "QVMappingTestSupport.h"

#include "qvtest_FakeClock.h"

#include "v/v_GUIListViewHeaderView.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUILogView.h"
#include "v/v_GUIMIDILogView.h"
#include "v/v_GUITabPanel.h"

#include <algorithm>

namespace {

using mappingtest::RowTexts;
using Rows = std::vector<std::vector<std::string>>;

class MIDIPage : public mappingtest::MappingPageTest {
protected:
  QVMappingMIDIView &Page() { return *panel->mMIDIPage; }
  std::string Target() const { return pass->GetMappableName() + " / Enable "; }
  // A control change from port X, delivered.
  void Control(int controller, int value) {
    ASSERT_TRUE(ports.ReceiveOnThread(
        "x", {0xB0, static_cast<std::uint8_t>(controller), static_cast<std::uint8_t>(value)}));
    app->DispatchEvents();
  }
  void Key(int key, int action) {
    v::Display::KeyEventData data;
    data.key = key;
    data.action = action;
    Page().mList->OnKey(data);
  }
  std::size_t Records() const {
    std::size_t count = 0;
    for (const auto &entry : engine->GetMIDIByTarget())
      count += entry.second.size();
    return count;
  }
};

TEST_F(MIDIPage, ALearntControlShowsAsItsRowDrivesThePassAndGoesWithDelete) {
  EXPECT_TRUE(RowTexts(*Page().mList).empty());

  // Learn on, the tagged view picked, two controllers moved.
  Click(Page().mLearnButton);
  EXPECT_TRUE(engine->IsLearnMode());
  EXPECT_TRUE(Page().mLearnButton->on);
  {
    // Yellow, with its label in dark glyphs.
    const qvtest::ViewSnapshot learning = DrawGUI("mapping_midi_learn");
    const v::GUIView &button = *Page().mLearnButton;
    const glm::vec2 corner = button.ConvertPointToRoot({button.frame.x, button.frame.y});
    EXPECT_TRUE(learning.Probe(corner.x + 2, corner.y + 2, {1, 1, 0, 1}, 0.1f));
    int dark = 0;
    for (float y = corner.y; y < corner.y + button.frame.w; y += 1.0f)
      for (float x = corner.x; x < corner.x + button.frame.z; x += 1.0f)
        dark += learning.At(x, y).b < 0.5f && learning.At(x, y).r < 0.5f ? 1 : 0;
    EXPECT_GT(dark, 20) << learning.GetArtifactPath();
  }
  Click(learnTarget);
  EXPECT_EQ(engine->GetLearnView(), learnTarget);
  Control(7, 127);
  EXPECT_EQ(RowTexts(*Page().mList), (Rows{{"X", "CONTROLCHANGE|1|7", Target(), "DIRECT"}}));
  Control(8, 127);
  ASSERT_EQ(RowTexts(*Page().mList).size(), 2u);
  EXPECT_TRUE(pass->IsEnabled()) << "learning drives nothing";

  // The rows' text is drawn as glyphs, not as blocks.
  const qvtest::ViewSnapshot shot = DrawGUI("mapping_midi_rows");
  ASSERT_TRUE(shot.IsValid());
  const float coverage = mappingtest::TextCoverage(shot, *Page().mList->GetRow(0)->children[2]);
  EXPECT_GT(coverage, 0.05f) << shot.GetArtifactPath();
  EXPECT_LT(coverage, 0.4f) << shot.GetArtifactPath();

  // Learn off: controller 7 below 127 switches the pass off, and the output
  // shows it. (Learnt from 127, the record starts at 0, so a first 0 would
  // equal it and apply nothing.)
  Click(Page().mLearnButton);
  EXPECT_FALSE(engine->IsLearnMode());
  EXPECT_FALSE(Page().mLearnButton->on);
  const std::vector<std::uint8_t> drawing = Output();
  Control(7, 64);
  EXPECT_FALSE(pass->IsEnabled());
  EXPECT_NE(Output(), drawing);

  // Delete acts when released, on the selected row's mapping only.
  const Rows rows = RowTexts(*Page().mList);
  const auto seven = std::find_if(rows.begin(), rows.end(),
                                  [](const auto &r) { return r[1] == "CONTROLCHANGE|1|7"; });
  ASSERT_NE(seven, rows.end());
  Page().mList->SetSelectedIndex(static_cast<std::int32_t>(seven - rows.begin()));
  Key(261, 2);
  EXPECT_EQ(Records(), 2u) << "a press removes nothing";
  Key(261, 0);
  EXPECT_EQ(Records(), 1u);
  app->DispatchEvents(); // the table follows at the next delivery
  EXPECT_EQ(RowTexts(*Page().mList), (Rows{{"X", "CONTROLCHANGE|1|8", Target(), "DIRECT"}}));
  // Nothing selected: nothing removed.
  Key(259, 0);
  EXPECT_EQ(Records(), 1u);
}

TEST_F(MIDIPage, MessagesWithoutANumberShowADisabledEmptyField) {
  const struct {
    v::MIDIMessage message;
    std::string endpoint;
    std::string shown;
    bool numbered;
  } cases[] = {
      {v::MIDIMessage(0, 0x90, 60, 100), "X", "NOTE_ON|1|60", true},
      {v::MIDIMessage(3, 0xE0, 8192, 0), "X", "PITCHBEND|4|", false},
      {v::MIDIMessage(15, 0xC0, 5, 0), "", "PROGRAMCHANGE|16|", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shown);
    engine->RemoveMappings(pass);
    QVMIDIMappingKey key;
    key.message = c.message;
    key.endpointName = c.endpoint;
    engine->AddMIDIMapping(key, {pass, 1, QVMappingMode::TOGGLE});
    const Rows rows = RowTexts(*Page().mList);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{c.endpoint.empty() ? "ANY" : c.endpoint, c.shown,
                                                 Target(), "TOGGLE"}));
    const v::GUIView *number = Page().mList->GetRow(0)->children[1]->children[2];
    EXPECT_EQ(number->GetFlag(v::GUIViewFlag::Enabled), c.numbered);
  }
}

// A header click sorts by the text its column shows: the MESSAGE cell by
// type name, channel and number, the MODE pop-up by its title.
TEST_F(MIDIPage, HeaderClicksSortByTheShownText) {
  const struct {
    v::MIDIMessage message;
    QVMappingMode::Type mode;
  } mappings[] = {{v::MIDIMessage(0, 0xB0, 10, 0), QVMappingMode::DIRECT},
                  {v::MIDIMessage(0, 0x90, 60, 0), QVMappingMode::TOGGLE},
                  {v::MIDIMessage(0, 0xB0, 9, 0), QVMappingMode::TOGGLE}};
  for (const auto &m : mappings) {
    QVMIDIMappingKey key;
    key.message = m.message;
    key.endpointName = "X";
    engine->AddMIDIMapping(key, {pass, 1, m.mode});
  }
  DrawGUI("mapping_midi_sort");
  const auto column = [this](std::size_t index) {
    std::vector<std::string> texts;
    for (const auto &row : RowTexts(*Page().mList))
      texts.push_back(row[index]);
    return texts;
  };
  const auto header = [this](std::size_t index) {
    return Page().mList->headerView->children[index]->children.front();
  };
  Click(header(1));
  EXPECT_EQ(column(1), (std::vector<std::string>{"CONTROLCHANGE|1|9", "CONTROLCHANGE|1|10",
                                                 "NOTE_ON|1|60"}));
  Click(header(1));
  EXPECT_EQ(column(1), (std::vector<std::string>{"NOTE_ON|1|60", "CONTROLCHANGE|1|10",
                                                 "CONTROLCHANGE|1|9"}));
  // Another column keeps the direction (descending now).
  Click(header(3));
  EXPECT_EQ(column(3), (std::vector<std::string>{"TOGGLE", "TOGGLE", "DIRECT"}));
}

TEST_F(MIDIPage, ActivityLightsTheRowForAHundredMillisecondsOnlyWhileThePageShows) {
  qvtest::FakeClock clock(5000.0);
  QVMIDIMappingKey key;
  key.message = v::MIDIMessage(0, 0xB0, 7, 0);
  key.endpointName = "X";
  engine->AddMIDIMapping(key, {pass, 1, QVMappingMode::DIRECT});
  v::GUIView *row = Page().mList->GetRow(0);
  ASSERT_NE(row, nullptr);

  Control(7, 64);
  EXPECT_FALSE(pass->IsEnabled()) << "the mapping fired";
  EXPECT_FALSE(row->GetFlag(v::GUIViewFlag::DrawHighlight)) << "Show Activity is off";
  Click(Page().mActivityBox);
  ASSERT_TRUE(Page().mActivityBox->isChecked);

  Control(7, 0); // at 5000
  EXPECT_TRUE(row->GetFlag(v::GUIViewFlag::DrawHighlight));
  clock.Set(5099.0);
  DrawGUI("mapping_midi_activity");
  EXPECT_TRUE(row->GetFlag(v::GUIViewFlag::DrawHighlight)) << "lit at t + 99";
  clock.Set(5100.0);
  DrawGUI("mapping_midi_activity_over");
  EXPECT_FALSE(row->GetFlag(v::GUIViewFlag::DrawHighlight)) << "dark at t + 100";

  // Another tab shows: nothing lights.
  panel->SelectTab(1);
  Control(7, 127);
  EXPECT_FALSE(row->GetFlag(v::GUIViewFlag::DrawHighlight));
  // An id without a row is ignored.
  panel->SelectTab(0);
  std::uint64_t unknown = 12345;
  Page().OnMappingActivity(engine, unknown);
}

TEST_F(MIDIPage, EnabledWritesTheEngineFlagAndMarkerWritesWhileTheMonitorIsOff) {
  EXPECT_TRUE(Page().mEnabledBox->isChecked);
  Click(Page().mEnabledBox);
  EXPECT_FALSE(engine->midiEnabled);
  Click(Page().mEnabledBox);
  EXPECT_TRUE(engine->midiEnabled);

  v::GUILogView *log = Page().mMonitor->mLog;
  EXPECT_FALSE(Page().mMonitor->mActive);
  Click(Page().mMarkerButton);
  EXPECT_NE(log->GetText().find("MARKER"), std::string::npos);
  Click(Page().mMonitorBox);
  EXPECT_TRUE(Page().mMonitor->mActive);
  Click(Page().mClearButton);
  EXPECT_EQ(log->mLineCount, 0u);
}

// The MODE pop-up of a row, opened and its "TOGGLE" clicked: the mapping
// toggles from then on (a full value flips the pass, a smaller one does
// nothing), and the table shows the mode at the next delivery.
TEST_F(MIDIPage, TOGGLEPickedInARowsModePopUpMakesTheControlToggle) {
  QVMIDIMappingKey key;
  key.message = v::MIDIMessage(0, 0xB0, 7, 0);
  key.endpointName = "X";
  engine->AddMIDIMapping(key, {pass, 1, QVMappingMode::DIRECT});
  ASSERT_TRUE(DrawGUI("mapping_midi_mode").IsValid());
  auto *popup = dynamic_cast<v::GUIPopup *>(Page().mList->GetRow(0)->children[3]);
  ASSERT_NE(popup, nullptr);
  Click(popup);
  ASSERT_TRUE(DrawGUI("mapping_midi_mode_menu").IsValid());
  ASSERT_EQ(popup->menu->GetItemTitle(1), "TOGGLE");
  const v::GUIView *toggle = popup->menu->items[1].row;
  ASSERT_NE(toggle, nullptr);
  Click(toggle);

  for (const auto &entry : engine->GetMIDIByTarget())
    for (const auto &record : entry.second)
      EXPECT_EQ(record->mode, QVMappingMode::TOGGLE);
  app->DispatchEvents();
  EXPECT_EQ(RowTexts(*Page().mList), (Rows{{"X", "CONTROLCHANGE|1|7", Target(), "TOGGLE"}}));
  // A button's presses (127) and releases (0).
  ASSERT_TRUE(pass->IsEnabled());
  Control(7, 64);
  EXPECT_TRUE(pass->IsEnabled()) << "below full: no toggle";
  Control(7, 127);
  EXPECT_FALSE(pass->IsEnabled());
  Control(7, 0);
  EXPECT_FALSE(pass->IsEnabled()) << "a release changes nothing";
  Control(7, 127);
  EXPECT_TRUE(pass->IsEnabled());
}

} // namespace

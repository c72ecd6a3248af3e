// The game-pad page of the mapping panel, drawn for real over the
// application's inputs with scripted pads: its rows and their input names,
// removal from the keyboard, the order that header clicks keep, its own
// enable flag, and a monitor that lists connections but no raw input.

#include "QVMappingGamePadView.h"

#include "QVMappingTestSupport.h"
#include "QVViewTestSupport.h"

#include "../v/v/v_GUIMonitorTestSupport.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_GUIGamePadLogView.h"
#include "v/v_GUIListViewHeaderView.h"
#include "v/v_GUILogView.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GamePadInput.h"

namespace {

using mappingtest::RowTexts;
using Rows = std::vector<std::vector<std::string>>;

// Each test starts with the third tab selected and drawn once. Mappings go straight into the
// engine and come back as the texts of the page's list, so a test compares what the engine holds
// with what the rows show. Clicks go to the page's own controls, while keys are handed directly to
// the list. After a change made through the page, the engine is current at once but the table only
// after the next event delivery, hence the DispatchEvents calls before rows are read again.
class GamePadPage : public mappingtest::MappingPageTest {
protected:
  void BeforeAttach() override { pads = std::make_unique<qvtest::ScriptedGamePads>(); }
  void SetUp() override {
    mappingtest::MappingPageTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only; without this
    // check the lines below would still run and use panel.
    if (IsSkipped() || HasFatalFailure())
      return;
    panel->SelectTab(2);
    ASSERT_TRUE(DrawGUI("mapping_gamepad_start").IsValid());
  }
  void BeforeTearDown() override {
    // The base part runs first, so the scripted pads still exist while it does its work.
    mappingtest::MappingPageTest::BeforeTearDown();
    pads.reset();
  }
  QVMappingGamePadView &Page() { return *panel->mGamePadPage; }
  // The mode is fixed to DIRECT; a test that needs another one changes it through the row's
  // pop-up.
  void AddMapping(const std::string &pad, v::GamePadInput::Type input, QVMappable *target,
                  QVMappableFunction function) {
    QVGamePadMappingKey key;
    key.gamePadName = pad;
    key.input = input;
    engine->AddGamePadMapping(key, {target, function, QVMappingMode::DIRECT});
  }
  // The ids come in the engine's own iteration order, unsorted, so comparing two results checks
  // the order as well as the content.
  std::vector<std::uint64_t> Ids() const {
    std::vector<std::uint64_t> ids;
    for (const auto &entry : engine->GetGamePadByTarget())
      for (const auto &record : entry.second)
        ids.push_back(QVMapping::MappingId(*record));
    return ids;
  }
  void Key(int key, int action) {
    v::Display::KeyEventData data;
    data.key = key;
    data.action = action;
    Page().mList->OnKey(data);
  }
  std::vector<std::string> Log() { return monitortest::Lines(*Page().mMonitor->mLog); }

  std::unique_ptr<qvtest::ScriptedGamePads> pads;
};

TEST_F(GamePadPage, RowsNameTheControllerAndTheInputAndDeleteRemovesTheSelectedOne) {
  EXPECT_TRUE(RowTexts(*Page().mList).empty());
  AddMapping("USB Gamepad", v::GamePadInput::STICK_LEFT_X, pass, 1);
  // The trailing space belongs to the text the row shows, and the comparison is exact.
  const std::string target = pass->GetMappableName() + " / Enable ";
  EXPECT_EQ(RowTexts(*Page().mList), (Rows{{"USB Gamepad", "STICK_LEFT_X", target, "DIRECT"}}));
  EXPECT_EQ(v::GamePadInput::GetName(v::GamePadInput::STICK_LEFT_X), "STICK_LEFT_X");

  const qvtest::ViewSnapshot shot = DrawGUI("mapping_gamepad_row");
  // The input name's cell must be between 5% and 40% covered: less would mean missing text, more a
  // filled block instead of glyphs.
  const float coverage = mappingtest::TextCoverage(shot, *Page().mList->GetRow(0)->children[1]);
  EXPECT_GT(coverage, 0.05f) << shot.GetArtifactPath();
  EXPECT_LT(coverage, 0.4f) << shot.GetArtifactPath();

  AddMapping("USB Gamepad", v::GamePadInput::BUTTON_A, pass, 1);
  const std::vector<std::uint64_t> before = Ids();
  ASSERT_EQ(before.size(), 2u);
  const Rows rows = RowTexts(*Page().mList);
  ASSERT_EQ(rows.size(), 2u);
  // No order of the two rows is assumed: the button's row is found by its text, 0 if it comes
  // first, otherwise 1.
  const std::int32_t buttonRow = rows[0][1] == "BUTTON_A" ? 0 : 1;
  // The row's tag holds its mapping's id. It is read before the row goes, and the erase below
  // relies on finding it in the list taken earlier.
  const std::uint64_t removed = Page().mList->GetRow(buttonRow)->tags.GetUInt64("hash", 0);
  Page().mList->SetSelectedIndex(buttonRow);
  Key(261, 2);
  EXPECT_EQ(Ids(), before) << "a press removes nothing";
  Key(261, 0);
  std::vector<std::uint64_t> expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), removed));
  EXPECT_EQ(Ids(), expected);
  app->DispatchEvents(); // the table follows at the next delivery
  EXPECT_EQ(RowTexts(*Page().mList), (Rows{{"USB Gamepad", "STICK_LEFT_X", target, "DIRECT"}}));
}

TEST_F(GamePadPage, HeaderClicksKeepTheEnginesOrderAndAModeIsSetFromTheRow) {
  for (v::GamePadInput::Type input :
       {v::GamePadInput::BUTTON_B, v::GamePadInput::BUTTON_A, v::GamePadInput::STICK_LEFT_Y})
    AddMapping("Pad", input, pass, 1);
  // The order is recorded, not spelled out, so the test holds whatever order the engine gives the
  // three.
  const Rows before = RowTexts(*Page().mList);
  ASSERT_EQ(before.size(), 3u);
  DrawGUI("mapping_gamepad_rows");
  for (v::GUIView *header : Page().mList->headerView->children) {
    Click(header->children.front());
    EXPECT_EQ(RowTexts(*Page().mList), before);
  }

  auto *popup = dynamic_cast<v::GUIPopup *>(Page().mList->GetRow(0)->children[3]);
  ASSERT_NE(popup, nullptr);
  viewtest::Pick(*popup, 1);
  app->DispatchEvents();
  EXPECT_EQ(RowTexts(*Page().mList)[0][3], "TOGGLE");
  // Counted over all three records: a sum of 1 shows that the pick changed its own row's mapping
  // and left the other two DIRECT.
  int toggles = 0;
  for (const auto &entry : engine->GetGamePadByTarget())
    for (const auto &record : entry.second)
      toggles += record->mode == QVMappingMode::TOGGLE ? 1 : 0;
  EXPECT_EQ(toggles, 1);
}

TEST_F(GamePadPage, TheEnabledBoxShowsAndWritesOnlyTheGamePadFlag) {
  EXPECT_TRUE(Page().mEnabledBox->isChecked);
  Click(Page().mEnabledBox);
  EXPECT_FALSE(engine->gamePadEnabled);
  EXPECT_TRUE(engine->midiEnabled);
  EXPECT_TRUE(engine->oscEnabled);

  // A page built while MIDI is off and game pads are on shows its own flag.
  engine->midiEnabled = false;
  // The click above left this flag off, so it is set again before the page is built.
  engine->gamePadEnabled = true;
  viewtest::Held<QVMappingGamePadView> fresh(new QVMappingGamePadView);
  EXPECT_TRUE(fresh->mEnabledBox->isChecked);
  // The opposite value needs its own page: a box that always starts checked would pass the case
  // above but not this one.
  engine->gamePadEnabled = false;
  viewtest::Held<QVMappingGamePadView> off(new QVMappingGamePadView);
  EXPECT_FALSE(off->mEnabledBox->isChecked);
}

TEST_F(GamePadPage, TheMonitorListsAConnectionButNoRawStickOrButton) {
  Click(Page().mMonitorBox);
  ASSERT_TRUE(Page().mMonitor->mActive);
  pads->Then([](qvtest::ScriptedGamePads &p) { p.Connect(0, "USB Gamepad", "030000005e040000"); });
  app->Update();
  EXPECT_EQ(Log(), std::vector<std::string>{"CONNECT    | ENDPOINT(USB Gamepad)"});
  // A stick moved and a button pressed, as the pad's raw state.
  pads->Then([](qvtest::ScriptedGamePads &p) { p.raw[0] = {{0.0f, 0.75f}, {0, 1}}; });
  app->Update();
  // The second update gives an input reported one update late the chance to appear; the whole log
  // is compared, so one extra line fails the test.
  app->Update();
  EXPECT_EQ(Log(), std::vector<std::string>{"CONNECT    | ENDPOINT(USB Gamepad)"});
  Click(Page().mMonitorBox);
  EXPECT_FALSE(Page().mMonitor->mActive);
}

} // namespace

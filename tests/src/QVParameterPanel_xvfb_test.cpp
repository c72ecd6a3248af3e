// The parameter panel: one panel per parameter rebuilt from the list it is
// given, the expanded flags it keeps in the parameters, and the removal it
// asks through the application's confirmation menu.

#include "QVParameterPanel.h"
#include "QVViewTestSupport.h"

#include "QVModelTestSupport.h"
#include "QVParameterView.h"

#include "qvtest_FakeDisplay.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPanelHeader.h"
#include "v/v_GUITheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using T = v::ShaderParameterType;

// Records each firing of the panel's removeEvent, so a test can check how often it fired, who sent
// it and for which index.
struct Removals {
  bool On(void *sender, unsigned long long &index) {
    senders.push_back(sender);
    indices.push_back(index);
    return true;
  }
  std::vector<void *> senders;
  std::vector<unsigned long long> indices;
};

class ParameterPanel : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    // A fatal failure or skip in the base SetUp only returns from that function, so it has to be
    // tested here before app is used.
    if (HasFatalFailure() || IsSkipped())
      return;
    app->mConfirmMenu = viewtest::NewConfirmMenu();
    display = std::make_unique<qvtest::FakeDisplay>();
    panel = new QVParameterPanel;
    panel->SetFrame({0, 0, 300, 600});
    display->GetGUI()->AddView(panel);
    // Gives up the reference from new. From here the GUI keeps the panel alive, so the raw pointer
    // is good only until RemoveView or the end of the display.
    panel->Release();
    panel->removeEvent.AddHandler(
        v::EventHandler<Removals, unsigned long long>(&removals, &Removals::On));
    // The panels work with the raw pointers in list, while owned keeps the parameters alive past
    // TearDown, and so past the panel that points at them.
    for (const char *name : {"a", "b", "c"})
      owned.emplace_back(new QVParameter(std::string("Param ") + name, name, 29, T::Float1));
    for (const auto &p : owned)
      list.push_back(p.get());
  }
  // The order matters: a panel destroyed with a question open takes its handler off the confirm
  // menu, so the display and its panel must go before the menu is released.
  void TearDown() override {
    if (app) {
      display->GetGUI()->ClosePopups();
      display.reset();
      app->mConfirmMenu->Release();
      app->mConfirmMenu = nullptr;
    }
    modeltest::ModelTest::TearDown();
  }
  // Looks the button up afresh on every call, because SetParameters rebuilds the headers and a
  // pointer kept from before would be stale. The result is null if the view found is no button.
  v::GUIButton *RemoveButton(std::size_t i) {
    return dynamic_cast<v::GUIButton *>(panel->GetPanelHeader(i)->FindView("remove"));
  }
  // A press on the button and a release at (dx, dy) from its corner.
  void PressRelease(v::GUIButton *button, float dx, float dy) {
    // The button's frame is read on the next line, so a pending layout has to be done first. The
    // press is always 2 units inside the corner; only the release point varies.
    display->GetGUI()->LayoutIfNeeded();
    const glm::vec2 corner = button->ConvertPointToRoot({button->frame.x, button->frame.y});
    button->OnPointerDown(0, 0, corner.x + 2, corner.y + 2);
    button->OnPointerUp(0, 0, corner.x + dx, corner.y + dy);
  }
  void ChooseOK() {
    // Answers by firing the menu's event directly with row 2, the OK row, highlighted. This works
    // without the menu being on screen, so tests can also answer after the popups are closed or a
    // second time.
    v::GUIMenu *menu = app->mConfirmMenu;
    menu->highlightedIndex = 2;
    menu->itemChosenEvent.Notify(menu);
  }
  bool MenuShown() const {
    const std::vector<v::GUIView *> &popups = display->GetGUI()->GetPopups();
    return std::find(popups.begin(), popups.end(), app->mConfirmMenu) != popups.end();
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  QVParameterPanel *panel = nullptr; // held by the GUI
  Removals removals;
  std::vector<std::unique_ptr<QVParameter>> owned;
  std::vector<QVParameter *> list;
};

TEST_F(ParameterPanel, OnePanelPerParameterCarryingItsIndexAndAddress) {
  panel->SetParameters({});
  EXPECT_EQ(panel->GetPanelCount(), 0u);
  panel->SetParameters(list);
  ASSERT_EQ(panel->GetPanelCount(), 3u);
  const glm::vec4 tint = v::ColorFromHex("394c4c");
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    v::GUIPanelHeader *header = panel->GetPanelHeader(i);
    EXPECT_EQ(header->titleLabel->text, list[i]->GetDisplayName());
    // The default of 99 is no valid index here, so a missing tag fails the check instead of
    // passing as panel 0.
    EXPECT_EQ(header->tags.GetUInt64("index", 99), i);
    EXPECT_EQ(header->tags.GetInt64("param", 0), reinterpret_cast<Poco::Int64>(list[i]));
    EXPECT_EQ(header->backgroundColor, tint);
    EXPECT_FLOAT_EQ(header->hoverColor.g, tint.g * 1.2f);
    auto *view = dynamic_cast<QVParameterView *>(panel->GetPanelContent(i));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetParameter(), list[i]);
    v::GUIButton *remove = RemoveButton(i);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(header->children.back(), remove);
    EXPECT_EQ(remove->label->text, "x");
    EXPECT_EQ(remove->tags.GetUInt64("index", 99), i);
  }
  // A rebuild starts from nothing.
  panel->SetParameters({list[2]});
  ASSERT_EQ(panel->GetPanelCount(), 1u);
  EXPECT_EQ(panel->GetPanelHeader(0)->tags.GetUInt64("index", 99), 0u);
}

// A header click stores the state after the toggle; the next rebuild reads
// it back.
TEST_F(ParameterPanel, ACollapsedPanelStaysCollapsedThroughARebuild) {
  list[2]->uiExpanded = false;
  panel->SetParameters(list);
  EXPECT_TRUE(panel->IsPanelExpanded(0));
  EXPECT_FALSE(panel->IsPanelExpanded(2));
  display->GetGUI()->LayoutIfNeeded();
  v::GUIPanelHeader *header = panel->GetPanelHeader(1);
  const glm::vec2 corner = header->ConvertPointToRoot({header->frame.x, header->frame.y});
  // The release alone toggles the header. Parameter 1 started expanded, so its stored flag must
  // now be false.
  header->OnPointerUp(0, 0, corner.x + 40, corner.y + 5);
  EXPECT_FALSE(list[1]->uiExpanded);
  panel->SetParameters(list);
  EXPECT_TRUE(panel->IsPanelExpanded(0));
  EXPECT_FALSE(panel->IsPanelExpanded(1));
  EXPECT_FALSE(panel->IsPanelExpanded(2));
}

TEST_F(ParameterPanel, ARemovalIsAskedOnReleaseInsideAndOKFiresItOnce) {
  panel->SetParameters(list);
  // 40 units from the corner lies outside the button. The title still being the initial one shows
  // that no question was prepared.
  PressRelease(RemoveButton(2), 40, 40);
  EXPECT_FALSE(MenuShown()) << "released outside";
  EXPECT_EQ(app->mConfirmMenu->GetItemTitle(0), "Confirm...");

  PressRelease(RemoveButton(2), 5, 5);
  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(app->mConfirmMenu->GetItemTitle(0), "Remove Parameter...");
  EXPECT_EQ(app->mConfirmMenu->tags.GetUInt64("index", 99), 2u);
  ChooseOK();
  ASSERT_EQ(removals.indices, (std::vector<unsigned long long>{2}));
  EXPECT_EQ(removals.senders.front(), panel);
  // The answer takes the handler off the shared menu, so the second OK reaches nobody and the
  // count stays at one.
  EXPECT_EQ(app->mConfirmMenu->itemChosenEvent.HandlerCount(), 0u);
  ChooseOK();
  EXPECT_EQ(removals.indices.size(), 1u);
}

// The list changed while the question was open (another parameter took the
// index): OK removes nothing.
TEST_F(ParameterPanel, AnAnswerToAQuestionAboutAnotherListRemovesNothing) {
  panel->SetParameters(list);
  PressRelease(RemoveButton(1), 5, 5);
  ASSERT_TRUE(MenuShown());
  // Index 1 is still in range but now means list[2], so a range check alone would remove the wrong
  // parameter.
  panel->SetParameters({list[0], list[2]});
  ChooseOK();
  EXPECT_TRUE(removals.indices.empty());
}

// A panel that goes while its question is open leaves nothing on the menu.
TEST_F(ParameterPanel, APanelThatGoesTakesItsHandlerOffTheMenu) {
  panel->SetParameters(list);
  PressRelease(RemoveButton(0), 5, 5);
  ASSERT_TRUE(MenuShown());
  display->GetGUI()->ClosePopups();
  // Closing the popups does not end the question: the handler stays until the panel itself goes.
  EXPECT_EQ(app->mConfirmMenu->itemChosenEvent.HandlerCount(), 1u);
  // This drops the GUI's hold on the panel and destroys it, so panel must not be used afterwards.
  display->GetGUI()->RemoveView(panel);
  EXPECT_EQ(app->mConfirmMenu->itemChosenEvent.HandlerCount(), 0u);
  ChooseOK();
  EXPECT_TRUE(removals.indices.empty());
}

} // namespace

// The document and pass tab views: the pass tabs follow the document's list
// and selection, the pass box and the "+" button act on the document, the
// stage tabs follow the pass and the device, and nothing of a destroyed
// view runs afterwards. Driven through a GUI root on a window-less display,
// with pointer input where the user would click.
#include "QVEditorDocumentView.h"
#include "QVEditorPassView.h"
#include "QVEditorShaderStageView.h"

#include "QVComputePass.h"
#include "QVMapping.h"
#include "QVRenderTestSupport.h"

#include "v/v_Config.h"
#include "v/v_GUI.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITabBarButton.h"
#include "v/v_GUITextArea.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kVertexFragment = 0b010001;
constexpr std::uint32_t kAllStages = 0b111111;

std::string Title(const v::GUIView *button) {
  const auto *b = dynamic_cast<const v::GUIButton *>(button);
  return b != nullptr && b->label != nullptr ? b->label->text : "(not a button)";
}

// The titles of a bar's buttons in order; with `visibleOnly` those shown.
std::vector<std::string> Titles(const v::GUITabBar &bar, bool visibleOnly = false) {
  std::vector<std::string> titles;
  for (const v::GUIView *button : bar.GetTabButtons())
    if (!visibleOnly || button->GetFlag(v::GUIViewFlag::Visible))
      titles.push_back(Title(button));
  return titles;
}

glm::vec2 Centre(const v::GUIView &view) {
  return view.ConvertPointToRoot(
      {view.frame.x + view.frame.z / 2.0f, view.frame.y + view.frame.w / 2.0f});
}

// Handler counts of every event the views follow, to see them all gone.
std::vector<std::size_t> HandlerCounts(const QVDocument &doc) {
  std::vector<std::size_t> counts = {doc.passAdded.HandlerCount(), doc.passRemoved.HandlerCount(),
                                     doc.passesSwapped.HandlerCount(),
                                     doc.selectedPassChanged.HandlerCount()};
  for (const QVPass *pass : doc.GetPasses())
    for (std::size_t n :
         {pass->enabledChanged.HandlerCount(), pass->nameChanged.HandlerCount(),
          pass->selectionChanged.HandlerCount(), pass->stageEnabledChanged.HandlerCount(),
          pass->stageHiddenChanged.HandlerCount(), pass->stageLockedChanged.HandlerCount()})
      counts.push_back(n);
  return counts;
}

class EditorViews : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mSupportedStages = kAllStages;
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    gui = display->GetGUI();
    app->mGUI = gui;
    // The application's add-pass menu, as start-up builds it.
    menu = new v::GUIMenu;
    menu->SetWidth(150.0f);
    menu->AddItem("Add Pass...", "", "");
    menu->SetItemEnabled(0, false);
    menu->AddSeparator("");
    menu->AddItem("Render", "", "renderpass_add");
    menu->AddItem("Compute", "", "computepass_add");
    app->mAddPassMenu = menu;
    doc = std::make_unique<QVDocument>();
    doc->AddRenderPass();
  }
  void TearDown() override {
    if (view != nullptr)
      Close();
    if (gui != nullptr)
      gui->ClosePopups();
    if (app) {
      app->mGUI = nullptr;
      app->mAddPassMenu = nullptr;
    }
    if (menu != nullptr)
      menu->Release();
    display.reset();
    doc.reset();
    rendertest::RenderModelTest::TearDown();
  }

  // The document's view in the GUI, laid out.
  QVEditorDocumentView &Open() {
    view = new QVEditorDocumentView(doc.get());
    view->SetFrame({0, 0, 1280, 720});
    gui->AddView(view);
    view->Release();
    gui->LayoutIfNeeded();
    return *view;
  }
  void Close() {
    gui->RemoveView(view);
    view = nullptr;
  }
  void Deliver() {
    DeliverEvents();
    app->GetNotificationQueue().Dispatch();
  }
  void Click(const v::GUIView &target) {
    gui->LayOutForInput();
    const glm::vec2 p = Centre(target);
    display->Press(p.x, p.y);
    display->Release(p.x, p.y);
    Deliver();
  }
  // A choice from the add-pass menu, as a release on its row fires it.
  void Choose(const std::string &name) {
    for (std::int32_t i = 0; i < menu->GetItemCount(); ++i)
      if (menu->GetItemName(i) == name || (name.empty() && i == 0))
        menu->highlightedIndex = i;
    menu->itemChosenEvent.Notify(menu);
  }
  v::GUICheckbox *PassBox(std::size_t tab) const {
    v::GUIView *button = view->tabBar->GetTabButton(tab);
    return button != nullptr ? dynamic_cast<v::GUICheckbox *>(button->FindView("check")) : nullptr;
  }
  // Tab i shows pass i of the document under its name, "+" comes last
  // without a page, and the selected tab is the document's selected pass.
  void ExpectFollows() {
    const std::vector<QVPass *> &passes = doc->GetPasses();
    std::vector<std::string> expected;
    for (const QVPass *pass : passes)
      expected.push_back(pass->GetName());
    expected.push_back("+");
    EXPECT_EQ(Titles(*view->tabBar), expected);
    ASSERT_EQ(view->pageContainer->children.size(), passes.size());
    for (std::size_t i = 0; i < passes.size(); ++i) {
      ASSERT_NE(view->GetPassView(i), nullptr) << i;
      EXPECT_EQ(view->GetPassView(i)->mPass.Get(), passes[i]) << i;
      EXPECT_EQ(view->GetStageView(i, v::ShaderStage::Fragment)->mStage.Get(),
                passes[i]->GetShaderStage(v::ShaderStage::Fragment));
    }
    EXPECT_EQ(view->mAddButton, view->tabBar->GetTabButtons().back());
    EXPECT_EQ(view->selectedIndex, static_cast<std::int32_t>(doc->GetSelectedPassIndex()));
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  v::GUI *gui = nullptr;
  v::GUIMenu *menu = nullptr; // one reference, released by TearDown
  std::unique_ptr<QVDocument> doc;
  QVEditorDocumentView *view = nullptr; // held by the GUI
};

// --- the document view ---------------------------------------------------------------------

TEST_F(EditorViews, PassTabsFollowTheDocumentsListAndSelection) {
  Open();
  EXPECT_EQ(Titles(*view->tabBar), (std::vector<std::string>{"A", "+"}));
  EXPECT_EQ(view->mDocument.Get(), doc.get());
  const struct {
    const char *what;
    std::function<void()> change;
  } steps[] = {
      {"a render pass is appended unselected", [&] { doc->AddRenderPass(); }},
      {"a compute pass is appended", [&] { doc->AddComputePass(); }},
      {"the document selects the second", [&] { doc->SelectPass(1); }},
      {"a swap keeps the same page selected", [&] { doc->SwapPasses(0, 1); }},
      {"a swap away from the selection", [&] { doc->SwapPasses(2, 1); }},
      {"a rename retitles its tab", [&] { doc->GetPass(2)->SetName("left"); }},
      {"the selected pass goes with exactly its tab",
       [&] { doc->RemovePass(doc->GetSelectedPassIndex()); }},
      {"a pass before the selection goes", [&] { doc->RemovePass(0); }},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.what);
    const QVPass *selected = doc->GetSelectedPass();
    step.change();
    ExpectFollows();
    if (std::string(step.what).find("swap") != std::string::npos) {
      EXPECT_EQ(view->GetPassView(static_cast<std::size_t>(view->selectedIndex))->mPass.Get(),
                selected);
    }
  }
  EXPECT_EQ(doc->GetPasses().size(), 1u);
}

TEST_F(EditorViews, AClickOnAPassTabSelectsThatPass) {
  doc->AddRenderPass();
  Open();
  ASSERT_EQ(doc->GetSelectedPassIndex(), 0u);
  Click(*view->tabBar->GetTabButton(1));
  EXPECT_EQ(doc->GetSelectedPassIndex(), 1u);
  EXPECT_EQ(view->selectedIndex, 1);
  // The "+" is no tab: it selects nothing.
  Click(*view->mAddButton);
  EXPECT_EQ(doc->GetSelectedPassIndex(), 1u);
  EXPECT_EQ(view->selectedIndex, 1);
}

TEST_F(EditorViews, ThePassBoxShowsAndSwitchesThePassesEnabledFlag) {
  QVPass *second = doc->AddRenderPass();
  Open();
  v::GUICheckbox *box = PassBox(1);
  ASSERT_NE(box, nullptr);
  const auto address =
      static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(static_cast<QVMappable *>(second)));
  EXPECT_EQ(box->tags.GetInt64("pass", 0), address);
  EXPECT_EQ(box->tags.GetInt64("tag_map_target", 0), address);
  EXPECT_EQ(box->tags.GetInt("tag_map_function", 0), 1);
  EXPECT_EQ(box->tags.GetInt("tag_map_mode", 0), 1);
  EXPECT_EQ(box->frame.z, 13.0f);
  EXPECT_TRUE(box->isChecked);

  Click(*box);
  EXPECT_FALSE(second->IsEnabled());
  EXPECT_FALSE(box->isChecked);
  second->SetEnabled(true); // a mapped control, say
  EXPECT_TRUE(box->isChecked);
  EXPECT_TRUE(PassBox(0)->isChecked) << "only its own tab's box";

  // A box naming no pass of the document, or none at all, changes nothing.
  for (const bool foreign : {true, false}) {
    if (foreign)
      box->tags["pass"] = static_cast<Poco::Int64>(12345);
    else
      box->tags.erase("pass");
    Click(*box);
    EXPECT_TRUE(second->IsEnabled());
  }
}

TEST_F(EditorViews, LearnModeMapsThePassBoxToThePassesEnabledToggle) {
  Open();
  QVPass *pass = doc->GetPass(0);
  QVMapping *engine = app->GetMapping();
  v::MIDIEndpoint port{v::MIDIEndpoint::INPUT, "Port A", "a", false};
  engine->SetLearnMode(true);
  v::GUIView *box = PassBox(0);
  engine->OnViewPicked(nullptr, box);
  // Learned by pressing a button of the controller.
  Poco::SharedPtr<v::MIDIMessage> learn(new v::MIDIMessage(0, 0xB0, 7, 127));
  engine->OnMIDIMessage(&port, learn);
  engine->SetLearnMode(false);
  bool found = false;
  for (const auto &[key, records] : engine->GetMIDIByTarget())
    for (const auto &record : records)
      found |= record->target == static_cast<QVMappable *>(pass) && record->function == 1 &&
               record->mode == QVMappingMode::TOGGLE;
  EXPECT_TRUE(found);
  // A release and a press of it now toggle the pass, and the box follows.
  Poco::SharedPtr<v::MIDIMessage> off(new v::MIDIMessage(0, 0xB0, 7, 0));
  Poco::SharedPtr<v::MIDIMessage> on(new v::MIDIMessage(0, 0xB0, 7, 127));
  engine->OnMIDIMessage(&port, off);
  engine->OnMIDIMessage(&port, on);
  Deliver();
  EXPECT_FALSE(pass->IsEnabled());
  EXPECT_FALSE(PassBox(0)->isChecked);
}

TEST_F(EditorViews, ThePlusButtonShowsTheAddPassMenuOnAReleaseInsideOnly) {
  Open();
  v::GUIButton &plus = *view->mAddButton;
  EXPECT_EQ(plus.frame.z, 40.0f);
  EXPECT_EQ(plus.label->text, "+");
  EXPECT_EQ(plus.label->textSize, 15);
  // Someone else showed the menu before.
  int others = 0;
  struct Other {
    int *count;
    bool On(void *, v::VoidEventArg &) {
      ++*count;
      return false;
    }
  } other{&others};
  menu->itemChosenEvent.AddHandler(v::EventHandler<Other, v::VoidEventArg>(&other, &Other::On));

  const glm::vec2 p = Centre(plus);
  display->Press(p.x, p.y);
  display->Release(p.x + 200.0f, p.y + 200.0f);
  Deliver();
  EXPECT_TRUE(gui->GetPopups().empty()) << "released outside";

  Click(plus);
  ASSERT_EQ(gui->GetPopups().size(), 1u);
  EXPECT_EQ(gui->GetPopups().front(), menu);
  const glm::vec2 corner = plus.ConvertPointToRoot({plus.frame.x, plus.frame.y});
  EXPECT_EQ(menu->frame.x, corner.x);
  EXPECT_EQ(menu->frame.y, corner.y + plus.frame.w) << "below the button";
  EXPECT_EQ(menu->itemChosenEvent.HandlerCount(), 1u);
  gui->ClosePopups();

  // A chosen pass is added and selected, its tab with it: the user's next
  // edit goes into it.
  Choose("renderpass_add");
  ASSERT_EQ(doc->GetPasses().size(), 2u);
  EXPECT_EQ(doc->GetSelectedPassIndex(), 1u);
  ExpectFollows();
  Choose("computepass_add");
  ASSERT_EQ(doc->GetPasses().size(), 3u);
  EXPECT_EQ(doc->GetPass(2)->GetType(), QVPass::COMPUTE);
  EXPECT_EQ(doc->GetSelectedPassIndex(), 2u);
  ExpectFollows();
  doc->SelectPass(std::size_t{0});
  Choose(""); // the disabled title
  EXPECT_EQ(doc->GetPasses().size(), 3u);
  EXPECT_EQ(doc->GetSelectedPassIndex(), 0u) << "nothing added, the selection stays";
  EXPECT_EQ(others, 0);
}

TEST_F(EditorViews, TheTabBarsShowExactlyWhileEditorTabbarIsSet) {
  Open();
  v::Config &config = app->GetConfig();
  const auto bars = [&] {
    std::vector<bool> shown = {view->tabBar->GetFlag(v::GUIViewFlag::Visible)};
    shown.push_back(view->GetPassView(0)->tabBar->GetFlag(v::GUIViewFlag::Visible));
    return shown;
  };
  EXPECT_EQ(bars(), (std::vector<bool>{true, true}));
  config.SetBool(v::Pref::EditorTabbar, false);
  Deliver();
  EXPECT_EQ(bars(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(view->GetPassView(0)->GetFlag(v::GUIViewFlag::Visible)) << "the page stays";
  config.SetBool(v::Pref::EditorTabbar, true);
  Deliver();
  EXPECT_EQ(bars(), (std::vector<bool>{true, true}));
  config.Remove(v::Pref::EditorTabbar);
  config.NotifyChanged(v::Pref::EditorTabbar);
  Deliver();
  EXPECT_EQ(bars(), (std::vector<bool>{false, false})) << "a missing key hides them";
}

TEST_F(EditorViews, NothingOfAGoneViewRunsOnLaterEventsOrMenuChoices) {
  doc->AddComputePass();
  const std::vector<std::size_t> before = HandlerCounts(*doc);
  Open();
  Click(*view->mAddButton); // the menu now calls the view
  gui->ClosePopups();
  EXPECT_NE(HandlerCounts(*doc), before);
  Close();
  Deliver();
  EXPECT_EQ(HandlerCounts(*doc), before);
  EXPECT_EQ(menu->itemChosenEvent.HandlerCount(), 0u);

  // Every event again, and a menu choice: nothing reaches the dead view.
  QVPass *pass = doc->GetPass(0);
  pass->SetEnabled(false);
  pass->SetName("renamed");
  pass->SetShaderStageEnabled(v::ShaderStage::Geometry, true);
  pass->SetShaderStageHidden(v::ShaderStage::Fragment, true);
  pass->SetShaderStageLocked(v::ShaderStage::Vertex, true);
  pass->SelectShaderStage(v::ShaderStage::Vertex);
  doc->AddRenderPass();
  doc->SwapPasses(0, 1);
  doc->SelectPass(2);
  doc->RemovePass(0);
  Choose("renderpass_add");
  Deliver();
  EXPECT_EQ(doc->GetPasses().size(), 2u) << "the choice added nothing";
}

TEST_F(EditorViews, AViewOutlivesItsDocument) {
  Open();
  doc.reset();
  EXPECT_EQ(view->mDocument.Get(), nullptr);
  Choose("renderpass_add");
  Close();
}

// --- the pass view ---------------------------------------------------------------------------

TEST_F(EditorViews, StageTabsFollowThePassKindTheDeviceAndTheHiddenFlags) {
  doc->AddComputePass();
  const struct {
    const char *what;
    std::uint32_t supported;
    std::size_t pass;
    int hidden; // a stage hidden, or -1
    std::vector<std::string> tabs;
    int selected; // the stage selected afterwards
  } cases[] = {
      {"vertex and fragment only",
       kVertexFragment,
       0,
       -1,
       {"Vertex", "Fragment"},
       v::ShaderStage::Fragment},
      {"all stages",
       kAllStages,
       0,
       -1,
       {"Vertex", "Tess.Control", "Tess.Eval", "Geometry", "Fragment"},
       v::ShaderStage::Fragment},
      // The selected stage hidden: the nearest stage that shows takes over.
      {"a hidden fragment",
       kAllStages,
       0,
       v::ShaderStage::Fragment,
       {"Vertex", "Tess.Control", "Tess.Eval", "Geometry"},
       v::ShaderStage::Geometry},
      // The render pass behind it loses its selected stage to the device
      // (Geometry) and moves to the nearest one that shows (Vertex, its
      // Fragment still hidden) without taking the keys from this one.
      {"a compute pass without compute support",
       kVertexFragment,
       1,
       -1,
       {"Compute"},
       v::ShaderStage::Compute},
      {"a compute pass with all", kAllStages, 1, -1, {"Compute"}, v::ShaderStage::Compute},
  };
  app->mSupportedStages = kVertexFragment;
  Open();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVPass *pass = doc->GetPass(c.pass);
    const QVEditorPassView &page = *view->GetPassView(c.pass);
    // The user types in the stage selected so far, of the pass in view.
    doc->SelectPass(c.pass);
    gui->SetFocus(page.GetSelectedStageView()->GetTextArea());
    for (int type = 0; type < v::ShaderStage::kCount; ++type)
      pass->SetShaderStageHidden(type, type == c.hidden);
    // The device changes: the supported set first, then the key.
    app->mSupportedStages = c.supported;
    app->GetConfig().NotifyChanged(v::Pref::GeneralRenderer);
    Deliver();
    ASSERT_EQ(page.GetTabCount(), 6u);
    EXPECT_EQ(Titles(*page.tabBar, true), c.tabs);
    for (int type = 0; type < v::ShaderStage::kCount; ++type)
      EXPECT_EQ(page.GetStageView(type)->mStage.Get(),
                pass->GetShaderStage(static_cast<std::size_t>(type)));

    // The selected stage is the one in view, its tab the selected one, and
    // a key typed now lands in its code and nowhere else.
    EXPECT_EQ(pass->GetSelectedShaderStage(), static_cast<std::size_t>(c.selected));
    EXPECT_EQ(page.selectedIndex, c.selected);
    std::vector<std::string> before;
    for (int type = 0; type < v::ShaderStage::kCount; ++type) {
      EXPECT_EQ(page.GetTabView(static_cast<std::size_t>(type))->GetFlag(v::GUIViewFlag::Visible),
                type == c.selected)
          << "the page of stage " << type;
      before.push_back(page.GetStageView(type)->GetText());
    }
    display->Text("@");
    Deliver();
    for (int type = 0; type < v::ShaderStage::kCount; ++type) {
      const std::string after = page.GetStageView(type)->GetText();
      EXPECT_EQ(after == before[static_cast<std::size_t>(type)], type != c.selected)
          << "the code of stage " << type << ": " << after.substr(0, 40);
    }
    EXPECT_EQ(page.GetStageView(c.selected)->GetText().front(), '@');
  }
  // The optional stages of a new render pass show unticked.
  const QVEditorPassView &page = *view->GetPassView(0);
  for (int type : {1, 2, 3}) {
    const auto *box = dynamic_cast<v::GUICheckbox *>(
        page.tabBar->GetTabButton(static_cast<std::size_t>(type))->FindView("enabled"));
    ASSERT_NE(box, nullptr) << type;
    EXPECT_FALSE(box->isChecked) << type;
    EXPECT_EQ(box->tags.GetUInt64("stage", 0), static_cast<Poco::UInt64>(type));
    EXPECT_EQ(box->tags.GetInt("tag_map_function", 0), 7 + type);
    EXPECT_EQ(box->tags.GetInt("tag_map_mode", 0), 1);
  }
  for (int type : {0, 4, 5})
    EXPECT_EQ(page.tabBar->GetTabButton(static_cast<std::size_t>(type))->FindView("enabled"),
              nullptr);
}

TEST_F(EditorViews, TickingTessControlTicksBothAndUntickingTessEvalUnticksBoth) {
  Open();
  QVPass *pass = doc->GetPass(0);
  const QVEditorPassView &page = *view->GetPassView(0);
  const auto box = [&](int type) {
    return dynamic_cast<v::GUICheckbox *>(
        page.tabBar->GetTabButton(static_cast<std::size_t>(type))->FindView("enabled"));
  };
  const auto ticks = [&] {
    return std::vector<bool>{box(1)->isChecked, box(2)->isChecked, box(3)->isChecked};
  };
  Click(*box(v::ShaderStage::TessControl));
  EXPECT_TRUE(pass->IsShaderStageEnabled(v::ShaderStage::TessEval));
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true, false}));
  Click(*box(v::ShaderStage::Geometry));
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true, true}));
  Click(*box(v::ShaderStage::TessEval));
  EXPECT_FALSE(pass->IsShaderStageEnabled(v::ShaderStage::TessControl));
  EXPECT_EQ(ticks(), (std::vector<bool>{false, false, true}));
}

TEST_F(EditorViews, ALockedStageShowsItsPadlockAndTakesNoEdits) {
  Open();
  QVPass *pass = doc->GetPass(0);
  const QVEditorPassView &page = *view->GetPassView(0);
  const v::GUIView *padlock =
      page.tabBar->GetTabButton(v::ShaderStage::Fragment)->FindView("locked");
  ASSERT_NE(padlock, nullptr);
  EXPECT_FALSE(padlock->GetFlag(v::GUIViewFlag::Visible));
  for (const bool locked : {true, false}) {
    pass->SetShaderStageLocked(v::ShaderStage::Fragment, locked);
    EXPECT_EQ(padlock->GetFlag(v::GUIViewFlag::Visible), locked);
    EXPECT_EQ(page.GetStageView(v::ShaderStage::Fragment)->GetTextArea()->mEditable, !locked);
    EXPECT_TRUE(page.GetStageView(v::ShaderStage::Vertex)->GetTextArea()->mEditable);
  }
}

TEST_F(EditorViews, SelectingAStageSelectsItsTabAndGivesItsCodeTheKeys) {
  QVPass *second = doc->AddRenderPass();
  Open();
  QVPass *first = doc->GetPass(0);
  const QVEditorPassView &page = *view->GetPassView(0);
  first->SelectShaderStage(v::ShaderStage::Vertex);
  EXPECT_EQ(page.selectedIndex, v::ShaderStage::Vertex);
  EXPECT_EQ(gui->GetFocus(), page.GetStageView(v::ShaderStage::Vertex)->GetTextArea());
  EXPECT_EQ(view->GetSelectedStageView(), page.GetStageView(v::ShaderStage::Vertex));

  // A click on a stage tab selects that stage in the pass.
  Click(*page.tabBar->GetTabButton(v::ShaderStage::Geometry));
  EXPECT_EQ(first->GetSelectedShaderStage(), static_cast<std::size_t>(v::ShaderStage::Geometry));
  EXPECT_EQ(gui->GetFocus(), page.GetStageView(v::ShaderStage::Geometry)->GetTextArea());

  // Another pass selected in the document: its selected stage takes the keys.
  doc->SelectPass(1);
  const QVEditorPassView &other = *view->GetPassView(1);
  EXPECT_EQ(gui->GetFocus(),
            other.GetStageView(static_cast<std::int32_t>(second->GetSelectedShaderStage()))
                ->GetTextArea());
}

} // namespace

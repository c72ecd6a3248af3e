// The pass and stage pages of the Dialbay panel: the passes list, the pass
// properties, the shader stages list and the stage properties, each driven
// as the user drives it and checked against the model.

#include "QVPassPropertiesView.h"
#include "QVPassesView.h"
#include "QVShaderStagePropertiesView.h"
#include "QVShaderStagesView.h"

#include "QVComputePass.h"
#include "QVFileNotification.h"
#include "QVRenderPass.h"
#include "QVRenderTestSupport.h"
#include "QVViewTestSupport.h"

#include "qvtest_FakeDisplay.h"

#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::Click;
using viewtest::Commit;
using viewtest::Held;
using viewtest::Pick;

// Bit i stands for stage type i, which is also the row index in the stages list. Bits 0 and 4 are
// vertex and fragment; kAllStages sets bits 0 to 5, with compute as bit 5.
constexpr std::uint32_t kVertexFragment = 0b010001;
constexpr std::uint32_t kAllStages = 0b111111;

// Reads the colour of the mark and not isChecked, because the list marks stay ticked whatever the
// model holds. Only the red channel is compared. The cast is unchecked, so the view passed in must
// be a checkbox.
bool IsWhite(const v::GUIView *box) {
  return static_cast<const v::GUICheckbox *>(box)->checkMark->foregroundColor.r >= 1.0f;
}

// A click on a mark: it toggles nothing itself and fires its event.
void ClickMark(v::GUIView *view) {
  auto *box = static_cast<v::GUICheckbox *>(view);
  // A point one unit inside the frame's corner, turned into root coordinates for the pointer
  // handler. Only the release is sent, with no press before it.
  const glm::vec2 at = box->ConvertPointToRoot({box->frame.x + 1.0f, box->frame.y + 1.0f});
  box->OnPointerUp(0, 0, at.x, at.y);
}

// Counts the file requests posted to the application.
struct Requests {
  void On(v::FileNotification *posted) {
    const auto *request = dynamic_cast<QVFileNotification *>(posted);
    types.push_back(request != nullptr ? request->GetFileType() : -1);
    watch.push_back(request->GetValues().GetBool("file_watch", false));
  }
  // Both vectors gain one entry per delivered request, so the same index in each describes the
  // same request.
  std::vector<int> types;
  std::vector<bool> watch;
};

// Gives every test a document with one render pass, a fake display to show a view on, and a queue
// whose file requests are collected in requests. The derived fixtures add the view under test and
// helpers to find its rows.
class PassInspectors : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that function, so it has to be
    // checked here before app is used.
    if (HasFatalFailure() || IsSkipped())
      return;
    app->mConfirmMenu = viewtest::NewConfirmMenu();
    // All six stages are supported by default. A test that wants fewer changes the mask before it
    // builds its view.
    app->mSupportedStages = kAllStages;
    display = std::make_unique<qvtest::FakeDisplay>();
    document = std::make_unique<QVDocument>();
    first = document->AddRenderPass();
    // The platform's queue, where the application posts its requests.
    app->SetNotificationQueue(&platform);
    platform.AddObserver(
        v::NotificationHandler<Requests, v::FileNotification>(&requests, &Requests::On));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped early, so app has to be tested first. The
    // observers and the queue pointer are then taken off, because platform belongs to the fixture
    // and the app must not keep pointing at it.
    if (app) {
      platform.RemoveAllObservers();
      app->SetNotificationQueue(nullptr);
      // Popups are closed while the GUI still exists, and the display goes before the confirm menu
      // is released, so a menu that a test left open is off the screen by then.
      display->GetGUI()->ClosePopups();
      display.reset();
      app->mConfirmMenu->Release();
      app->mConfirmMenu = nullptr;
    }
    rendertest::RenderModelTest::TearDown();
  }
  // Posted notifications reach their observers.
  void Deliver() { platform.Dispatch(); }
  // The caller's reference is released once the GUI has the view, so the returned pointer is
  // borrowed and ends with the display. Layout runs at once because the click helpers work from
  // the frames of the controls.
  template <class View> View *Show(View *view) {
    view->SetFrame({0, 0, 400, 600});
    display->GetGUI()->AddView(view);
    view->Release();
    display->GetGUI()->LayoutIfNeeded();
    return view;
  }

  v::NotificationQueue platform;
  std::unique_ptr<qvtest::FakeDisplay> display;
  QVPass *first = nullptr;
  Requests requests;
};

// --- passes -----------------------------------------------------------------------------

class PassesList : public PassInspectors {
protected:
  // Row i is child i and shows the pass at index i. Rows without a pass stay among the children
  // but are hidden, so the number of children can exceed the number of passes.
  v::GUIView *Row(std::size_t i) const { return view->children[i]; }
  v::GUIView *Control(std::size_t row, const char *name) const {
    return Row(row)->FindView(name);
  }
  bool Enabled(std::size_t row, const char *name) const {
    return Control(row, name)->GetFlag(v::GUIViewFlag::Enabled);
  }
  // Returns the index of the single white select mark, 99 when there is none and 100 when there
  // are several. White marks on rows 0 and 2 take the value from 99 to 0 and then to 100, so
  // comparing the result with an index also proves that no other row is marked.
  std::size_t SelectedRow() const {
    std::size_t white = 99;
    for (std::size_t i = 0; i < document->GetPasses().size(); ++i)
      if (IsWhite(Control(i, "select")))
        white = white == 99 ? i : 100;
    return white;
  }
  // Hidden rows are left out, so the size of the result is the number of passes the list shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const v::GUIView *row : view->children)
      if (row->GetFlag(v::GUIViewFlag::Visible))
        names.push_back(static_cast<const v::GUIButton *>(row->FindView("name"))->label->text);
    return names;
  }
  QVPassesView *view = nullptr;
};

TEST_F(PassesList, OnePassCannotMoveOrGo) {
  view = Show(new QVPassesView);
  view->SetDocument(document.get());
  ASSERT_EQ(view->children.size(), 1u);
  EXPECT_EQ(static_cast<v::GUILabel *>(Control(0, "type"))->text, "R");
  for (const char *button : {"move_down", "move_up", "delete"})
    EXPECT_FALSE(Enabled(0, button)) << button;
  // The tags tie a control to a numbered function of the pass: 1 switches the pass on or off and 2
  // selects it. The name button carries 2 because clicking it selects the pass.
  EXPECT_EQ(Control(0, "enabled")->tags.GetInt("tag_map_function", 0), 1);
  EXPECT_EQ(Control(0, "name")->tags.GetInt("tag_map_function", 0), 2);
  // The target is kept as an integer address. The pass is cast to QVMappable first, since a base
  // class part may lie at another address than the whole object.
  EXPECT_EQ(Control(0, "select")->tags.GetInt64("tag_map_target", 0),
            reinterpret_cast<std::intptr_t>(static_cast<QVMappable *>(first)));
}

TEST_F(PassesList, MovedPassesKeepTheirArrowAndRemovalAsksFirst) {
  document->AddRenderPass();
  document->AddComputePass();
  view = Show(new QVPassesView);
  view->SetDocument(document.get());
  ASSERT_EQ(Names().size(), 3u);
  EXPECT_EQ(static_cast<v::GUILabel *>(Control(2, "type"))->text, "C");
  EXPECT_TRUE(Enabled(0, "move_down"));
  EXPECT_FALSE(Enabled(0, "move_up"));
  EXPECT_FALSE(Enabled(2, "move_down"));
  EXPECT_TRUE(Enabled(2, "delete"));
  document->SelectPass(first);
  EXPECT_EQ(SelectedRow(), 0u);

  // ▼ on row 0: the first pass moves to row 1 and the arrow follows it.
  const std::vector<std::string> before = Names();
  Click(*static_cast<v::GUIButton *>(Control(0, "move_down")));
  EXPECT_EQ(document->GetPasses()[1], first);
  EXPECT_EQ(SelectedRow(), 1u);
  EXPECT_EQ(Names(), (std::vector<std::string>{before[1], before[0], before[2]}));
  // The fallback 9 is no valid row, so getting 1 proves that the tag exists and was set for the
  // row's new position.
  EXPECT_EQ(Control(1, "name")->tags.GetUInt64("index", 9), 1u);
  // ▲ on the top row does nothing.
  Click(*static_cast<v::GUIButton *>(Control(0, "move_up")));
  EXPECT_EQ(document->GetPasses()[1], first);

  // x asks; only OK removes the pass the row showed.
  Click(*static_cast<v::GUIButton *>(Control(1, "delete")));
  EXPECT_EQ(document->GetPasses().size(), 3u);
  v::GUIMenu *menu = app->mConfirmMenu;
  EXPECT_EQ(menu->GetItemTitle(0), "Remove Pass...");
  // The click has only opened the menu, so the count was still 3. Notifying the event by hand
  // stands for the user choosing the item.
  menu->itemChosenEvent.Notify(menu);
  ASSERT_EQ(document->GetPasses().size(), 2u);
  // The removed pass may no longer exist, so first is only compared as an address and must not be
  // dereferenced from here on.
  for (const QVPass *pass : document->GetPasses())
    EXPECT_NE(pass, first);
  EXPECT_EQ(Names().size(), 2u);
  // Two passes now share three rows, and the spare one is hidden instead of being removed.
  EXPECT_FALSE(Row(2)->GetFlag(v::GUIViewFlag::Visible));

  // A new pass reuses the hidden row.
  document->AddRenderPass();
  EXPECT_EQ(view->children.size(), 3u);
  EXPECT_TRUE(Row(2)->GetFlag(v::GUIViewFlag::Visible));
  // Renames reach the rows of passes added later too.
  document->GetPasses()[2]->SetName("Later");
  EXPECT_EQ(Names()[2], "Later");
}

TEST_F(PassesList, AnAnswerForAPassThatMovedRemovesNothing) {
  QVPass *second = document->AddRenderPass();
  view = Show(new QVPassesView);
  view->SetDocument(document.get());
  Click(*static_cast<v::GUIButton *>(Control(1, "delete")));
  // While the menu is open the passes swap: index 1 now names another pass.
  document->SwapPasses(0, 1);
  // The question was asked for second at index 1, but after the swap index 1 holds first. Removing
  // by index alone would take the wrong pass, so the answer counts only if the index still names
  // the pass that was asked about.
  app->mConfirmMenu->itemChosenEvent.Notify(app->mConfirmMenu);
  EXPECT_EQ(document->GetPasses().size(), 2u);
  EXPECT_EQ(document->GetPasses()[0], second);
}

TEST_F(PassesList, MarksStayTickedAndTheirColourFollowsTheModel) {
  QVPass *second = document->AddRenderPass();
  view = Show(new QVPassesView);
  view->SetDocument(document.get());
  ASSERT_TRUE(IsWhite(Control(1, "enabled")));
  ClickMark(Control(1, "enabled"));
  EXPECT_FALSE(second->IsEnabled());
  EXPECT_FALSE(IsWhite(Control(1, "enabled")));
  // Ticked and yet not white: the disabled state shows in the colour alone, so a check of
  // isChecked would miss it.
  EXPECT_TRUE(static_cast<v::GUICheckbox *>(Control(1, "enabled"))->isChecked);
  ClickMark(Control(1, "enabled"));
  EXPECT_TRUE(second->IsEnabled());

  ClickMark(Control(1, "select"));
  EXPECT_EQ(document->GetSelectedPass(), second);
  EXPECT_EQ(SelectedRow(), 1u);
  EXPECT_TRUE(static_cast<v::GUICheckbox *>(Control(0, "select"))->isChecked);
  Click(*static_cast<v::GUIButton *>(Control(0, "name")));
  EXPECT_EQ(document->GetSelectedPass(), first);

  // Without a document every row hides, and a click reaches nothing.
  view->SetDocument(nullptr);
  EXPECT_TRUE(Names().empty());
}

// --- pass properties -----------------------------------------------------------------------

class PassProperties : public PassInspectors {
protected:
  // A row that does not exist counts as not shown, so a misspelt name would satisfy an
  // EXPECT_FALSE. The names used that way are also expected to be shown somewhere in these tests.
  bool Shown(const std::string &row) const {
    const v::GUIView *found = view->FindView(row);
    return found != nullptr && found->GetFlag(v::GUIViewFlag::Visible);
  }
  QVPassPropertiesView *view = nullptr;
};

// Counts the compute pass's group events.
struct GroupCalls {
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

TEST_F(PassProperties, ARenderPassAndAComputePassShowTheirOwnRows) {
  auto *compute = static_cast<QVComputePass *>(document->AddComputePass());
  view = Show(new QVPassPropertiesView);
  view->SetDocument(document.get());
  EXPECT_EQ(view->mTypeLabel->text, "RENDER");
  EXPECT_EQ(view->mNameField->GetText(), first->GetName());
  for (const char *row : {"Primitive", "Type", "Instances"})
    EXPECT_TRUE(Shown(row)) << row;
  EXPECT_FALSE(Shown("Groups X"));
  // The row named with a single space goes with the "File..." primitive and stays hidden until
  // that entry is picked.
  EXPECT_FALSE(Shown(" "));

  document->SelectPass(compute);
  EXPECT_EQ(view->mTypeLabel->text, "COMPUTE");
  for (const char *row : {"Primitive", "Type", "Instances", " "})
    EXPECT_FALSE(Shown(row)) << row;
  for (const char *row : {"Groups X", "Groups Y", "Groups Z", "Threads X", "Threads Y", "Threads Z"})
    EXPECT_TRUE(Shown(row)) << row;

  // One step up of Y: one call with the three steppers' values.
  compute->SetGroups(4, 5, 6);
  // The handler is attached after SetGroups, so that call is not counted. The three values differ
  // at first, which shows that only Y moved: 4, 5, 6 becomes 4, 6, 6. Setting each axis with its
  // own call could raise the count above one.
  GroupCalls calls;
  compute->groupsChanged.AddHandler(v::EventHandler<GroupCalls, v::VoidEventArg>(&calls, &GroupCalls::On));
  Click(*view->mGroupSteppers[1]->mButtonUp);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(compute->GetGroups(), (std::array<std::uint32_t, 3>{4, 6, 6}));
  // The pass lives on in the document after this local counter is gone, so the handler must come
  // off. It is named by an equal handler built from the same object and method.
  compute->groupsChanged.RemoveHandler(
      v::EventHandler<GroupCalls, v::VoidEventArg>(&calls, &GroupCalls::On));
  Commit(*view->mThreadSteppers[2]->mTextField, "8");
  EXPECT_EQ(compute->GetThreads()[2], 8u);
  // Render-only controls change nothing on a compute pass.
  Pick(*view->mPrimitivePopup, 1);
  EXPECT_EQ(view->mTypeLabel->text, "COMPUTE");
}

TEST_F(PassProperties, RenderControlsReachThePass) {
  auto *render = static_cast<QVRenderPass *>(first);
  view = Show(new QVPassPropertiesView);
  view->SetDocument(document.get());

  Commit(*view->mNameField, "Bloom");
  EXPECT_EQ(render->GetName(), "Bloom");
  ClickMark(view->mEnabledBox);
  EXPECT_FALSE(render->IsEnabled());
  // Here isChecked does follow the model, unlike the marks in the passes list.
  EXPECT_FALSE(view->mEnabledBox->isChecked);

  Pick(*view->mPrimitivePopup, "File...");
  EXPECT_EQ(render->GetPrimitiveIndex(), 5);
  EXPECT_TRUE(Shown(" "));
  Pick(*view->mPrimitivePopup, "Box");
  EXPECT_FALSE(Shown(" "));

  Pick(*view->mPrimitiveTypePopup, "LINES");
  EXPECT_EQ(render->GetPrimitiveMode(), v::PrimitiveType::LINES);
  // A topology the popup does not list leaves it as it was.
  render->SetPrimitiveMode(v::PrimitiveType::TRIANGLE_FAN);
  EXPECT_EQ(view->mPrimitiveTypePopup->GetSelectedTitle(), "LINES");

  Commit(*view->mInstancesStepper->mTextField, "0");
  // A typed 0 is raised to 1, the smallest count the pass accepts here.
  EXPECT_EQ(render->GetInstanceCount(), 1);
  Commit(*view->mInstancesStepper->mTextField, "12");
  EXPECT_EQ(render->GetInstanceCount(), 12);

  // "..." asks for a model once, on a release inside; outside nothing.
  v::GUIButton &browse = *view->mMeshBrowseButton;
  // The press lands one unit inside the button and the release 50 units to the left of its corner,
  // which is outside.
  const glm::vec2 corner = browse.ConvertPointToRoot({browse.frame.x, browse.frame.y});
  browse.OnPointerDown(0, 0, corner.x + 1, corner.y + 1);
  browse.OnPointerUp(0, 0, corner.x - 50, corner.y + 1);
  // Requests wait in the queue until it is dispatched. Without this call the list would be empty
  // even if the button had posted one. It also shows that picking "File..." earlier asked for
  // nothing by itself.
  Deliver();
  EXPECT_TRUE(requests.types.empty());
  Click(browse);
  Deliver();
  EXPECT_EQ(requests.types, (std::vector<int>{5}));

  // No document: the link clears, the controls stay.
  view->SetDocument(nullptr);
  EXPECT_EQ(view->mPass.Get(), nullptr);
  EXPECT_EQ(view->mNameField->GetText(), "Bloom");
  // The rename comes after the link was cleared, so a handler still attached to the pass would put
  // "Other" into the field.
  render->SetName("Other");
  EXPECT_EQ(view->mNameField->GetText(), "Bloom");
}

// A value the pass cuts to its cap shows as the pass holds it, also when the
// cut value is the one the pass holds already, so that the pass fires no
// event: typed past the cap twice, then stepped up twice at it.
TEST_F(PassProperties, SteppersShowWhatThePassHoldsAfterACut) {
  constexpr std::int32_t kGroupLimit = 65535;
  // Each axis gets the same known limit before the compute pass and the view are created, so the
  // expected cut does not depend on the device.
  for (std::int32_t &limit : device->Caps().MAX_COMPUTE_WORK_GROUP_COUNT)
    limit = kGroupLimit;
  auto *render = static_cast<QVRenderPass *>(first);
  auto *compute = static_cast<QVComputePass *>(document->AddComputePass());
  view = Show(new QVPassPropertiesView);
  view->SetDocument(document.get());
  const struct {
    const char *what;
    QVPass *pass;
    v::GUIStepper<int> *stepper;
    // Called again for each check, so it reads what the pass holds at that moment and not a value
    // saved when the table was built.
    std::function<std::int64_t()> held;
    std::int32_t cap;
  } cases[] = {
      {"instances", render, view->mInstancesStepper, [&] { return render->GetInstanceCount(); },
       QVRenderPass::kMaxInstanceCount},
      {"groups X", compute, view->mGroupSteppers[0], [&] { return compute->GetGroups()[0]; },
       kGroupLimit},
      {"groups Z", compute, view->mGroupSteppers[2], [&] { return compute->GetGroups()[2]; },
       kGroupLimit},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    document->SelectPass(c.pass);
    const std::string cap = std::to_string(c.cap);
    // With a cap of 65535 the typed values are 66535 and 131077. The first changes the pass; the
    // second is cut to the value it already holds, so the stepper has to be corrected without an
    // event. The sum is done in int, so a cap above 1073741820 would overflow.
    for (const std::int32_t typed : {c.cap + 1000, c.cap * 2 + 7}) {
      Commit(*c.stepper->mTextField, std::to_string(typed));
      EXPECT_EQ(c.held(), c.cap) << typed;
      EXPECT_EQ(c.stepper->mValue, c.cap) << typed;
      EXPECT_EQ(c.stepper->mTextField->GetText(), cap) << typed;
    }
    for (int step = 1; step <= 2; ++step) {
      // One step from 65535 asks for 65536, which is cut back. The second click shows that the
      // stepper's own value did not creep past the cap after the first.
      Click(*c.stepper->mButtonUp);
      EXPECT_EQ(c.held(), c.cap) << "step " << step;
      EXPECT_EQ(c.stepper->mValue, c.cap) << "step " << step;
      EXPECT_EQ(c.stepper->mTextField->GetText(), cap) << "step " << step;
    }
  }
}

// --- shader stages ---------------------------------------------------------------------------

class StagesList : public PassInspectors {
protected:
  // There is a row for each of the six stage types, shown or not, so the type serves directly as
  // the index and must lie between 0 and 5.
  v::GUIView *Mark(int type, const char *name) const {
    return view->children[static_cast<std::size_t>(type)]->FindView(name);
  }
  std::vector<int> ShownRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < view->children.size(); ++i)
      if (view->children[i]->GetFlag(v::GUIViewFlag::Visible))
        rows.push_back(static_cast<int>(i));
    return rows;
  }
  QVShaderStagesView *view = nullptr;
};

TEST_F(StagesList, RowsFollowTheDeviceAndThePassKind) {
  app->mSupportedStages = kVertexFragment;
  QVPass *compute = document->AddComputePass();
  view = Show(new QVShaderStagesView);
  view->SetDocument(document.get());
  // The mask has bits 0 and 4 set, and the selected pass is the fixture's render pass, so only the
  // vertex and fragment rows show.
  EXPECT_EQ(ShownRows(), (std::vector<int>{0, 4}));
  EXPECT_EQ(view->children[0]->name, "Vertex");

  // Another back-end: its stages show while a render pass is shown.
  app->mSupportedStages = kAllStages;
  // Changing the mask tells the view nothing. The notification does, and it takes effect when the
  // queue is dispatched.
  app->GetNotificationQueue().Post(new v::ConfigNotification("general.renderer"));
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(ShownRows(), (std::vector<int>{0, 1, 2, 3, 4}));

  document->SelectPass(compute);
  EXPECT_EQ(ShownRows(), (std::vector<int>{5}));
  app->mSupportedStages = kVertexFragment;
  app->GetNotificationQueue().Post(new v::ConfigNotification("general.renderer"));
  app->GetNotificationQueue().Dispatch();
  // The mask now lacks bit 5, yet the compute row stays: for a compute pass the list does not
  // depend on the supported stages.
  EXPECT_EQ(ShownRows(), (std::vector<int>{5}));
}

TEST_F(StagesList, AClickAsksForTheOppositeOfTheMark) {
  auto *render = static_cast<QVRenderPass *>(first);
  // Enabled before the view gets the document, so the mark has to pick up the state when it is
  // first filled and not from an event.
  render->SetShaderStageEnabled(v::ShaderStage::Geometry, true);
  view = Show(new QVShaderStagesView);
  view->SetDocument(document.get());
  // Vertex, fragment and compute cannot be switched.
  for (int type : {0, 4, 5})
    EXPECT_FALSE(Mark(type, "stage_enabled")->GetFlag(v::GUIViewFlag::Enabled)) << type;
  for (int type : {1, 2, 3}) {
    // Stages 1 to 3 map to functions 8 to 10 for enabling and 4 to 6 for selecting. Geometry, type
    // 3, therefore has 10 and 6.
    EXPECT_EQ(Mark(type, "stage_enabled")->tags.GetInt("tag_map_function", 0), 7 + type) << type;
    EXPECT_EQ(Mark(type, "stage_selected")->tags.GetInt("tag_map_function", 0), 3 + type) << type;
  }
  // Vertex cannot be switched, so its mark must offer no function to map.
  EXPECT_FALSE(Mark(0, "stage_enabled")->tags.Contains("tag_map_function"));

  ASSERT_TRUE(IsWhite(Mark(3, "stage_enabled")));
  ClickMark(Mark(3, "stage_enabled"));
  EXPECT_FALSE(render->IsShaderStageEnabled(v::ShaderStage::Geometry));
  EXPECT_FALSE(IsWhite(Mark(3, "stage_enabled")));
  EXPECT_TRUE(static_cast<v::GUICheckbox *>(Mark(3, "stage_enabled"))->isChecked);

  ClickMark(Mark(4, "stage_hidden"));
  EXPECT_TRUE(render->IsShaderStageHidden(v::ShaderStage::Fragment));
  // This mark works the other way round from the locked one: it is white while the stage is
  // visible and loses the white when the stage is hidden.
  EXPECT_FALSE(IsWhite(Mark(4, "stage_hidden")));
  ClickMark(Mark(4, "stage_hidden"));
  EXPECT_FALSE(render->IsShaderStageHidden(v::ShaderStage::Fragment));

  ClickMark(Mark(0, "stage_locked"));
  EXPECT_TRUE(render->IsShaderStageLocked(v::ShaderStage::Vertex));
  EXPECT_TRUE(IsWhite(Mark(0, "stage_locked")));

  Click(*static_cast<v::GUIButton *>(Mark(0, "stage_name")));
  EXPECT_EQ(render->GetSelectedShaderStage(), 0u);
  EXPECT_TRUE(IsWhite(Mark(0, "stage_selected")));
  EXPECT_FALSE(IsWhite(Mark(4, "stage_selected")));
  ClickMark(Mark(4, "stage_selected"));
  EXPECT_EQ(render->GetSelectedShaderStage(), 4u);
}

// --- stage properties ------------------------------------------------------------------------

TEST_F(PassInspectors, StagePropertiesFollowTheSelectedStage) {
  auto *render = static_cast<QVRenderPass *>(first);
  auto *view = Show(new QVShaderStagePropertiesView);
  view->SetDocument(document.get());
  // The stage is selected after the view has its document, so the label can change only if the
  // view follows the pass's selection.
  render->SelectShaderStage(v::ShaderStage::Geometry);
  EXPECT_EQ(view->mNameLabel->text, "Geometry");
  EXPECT_TRUE(view->mEnabledBox->GetFlag(v::GUIViewFlag::Enabled));
  EXPECT_EQ(view->mEnabledBox->tags.GetInt("tag_map_function", 0), 10);
  EXPECT_TRUE(view->mEnabledBox->tags.Contains("tag_map_target"));
  ClickMark(view->mEnabledBox);
  // Box and pass are compared with each other, so the check holds whichever way the click switched
  // the stage.
  EXPECT_EQ(render->IsShaderStageEnabled(v::ShaderStage::Geometry), view->mEnabledBox->isChecked);

  render->SelectShaderStage(v::ShaderStage::Vertex);
  EXPECT_EQ(view->mNameLabel->text, "Vertex");
  EXPECT_FALSE(view->mEnabledBox->GetFlag(v::GUIViewFlag::Enabled));
  // The box carried a target while geometry was selected. It must be removed for vertex, or the
  // box would still offer a mapping for a stage that cannot be switched.
  EXPECT_FALSE(view->mEnabledBox->tags.Contains("tag_map_target"));

  ClickMark(view->mLockedBox);
  EXPECT_TRUE(render->IsShaderStageLocked(v::ShaderStage::Vertex));
  // The file does not exist, and the path is stored all the same.
  Commit(*view->mPathField, "/nowhere/shader.glsl");
  EXPECT_EQ(render->GetShaderStageFilePath(v::ShaderStage::Vertex), "/nowhere/shader.glsl");

  Click(*view->mBrowseButton);
  Deliver();
  EXPECT_EQ(requests.types, (std::vector<int>{1}));
  // Requests::On falls back to false, so true proves that the request itself carried file_watch.
  EXPECT_EQ(requests.watch, (std::vector<bool>{true}));
}

} // namespace

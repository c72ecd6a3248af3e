/*
 * Feeds a GUIButton hand-made pointer events and setter calls, then reads back its on state,
 * colours, flags and label. A Clicks recorder hooks into clickedEvent and stores the bool and
 * sender of each firing, which tells a press (true) from a click completed inside the button
 * (false). Pointer cases place the button in a ButtonTree, whose offset parent makes root and
 * local coordinates differ. The last test asks the view factory for five widget kinds by name and
 * checks class, name and reference count.
 */
#include "v/v_GUIButton.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIHyperlink.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using v::GUIButton;
using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// Views are reference counted, so a smart pointer has to give up its reference through Release
// instead of deleting the object.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
// Takes over the reference a newly created view starts with; wrapping a view that something else
// already owns would release it once too often.
template <class T> using Owned = std::unique_ptr<T, ViewDeleter>;

// The values clickedEvent fired with.
struct Clicks {
  // The handler is built from this object's address, so a Clicks must stay where it was
  // constructed for as long as the button can fire.
  explicit Clicks(GUIButton &button) {
    button.clickedEvent.AddHandler(v::EventHandler<Clicks, bool>(this, &Clicks::On));
  }
  // Values and senders are pushed together, so the two vectors keep the same length and order.
  bool On(void *sender, bool &value) {
    senders.push_back(sender);
    values.push_back(value);
    return false;
  }
  std::vector<bool> values;
  std::vector<void *> senders;
};

// A button at {10, 10, 80, 20} inside a parent at (100, 50): its frame spans
// x 110..190 and y 60..80 in root coordinates.
struct ButtonTree {
  // The button has its own reference from new. AddView takes another for the parent, so the
  // Release that follows leaves root as the sole owner and the button dies with the tree.
  ButtonTree() : root(new GUIView({100, 50, 300, 200}, {0, 0, 0, 0})), button(new GUIButton) {
    button->SetFrame({10, 10, 80, 20});
    root->AddView(button);
    button->Release();
  }
  Owned<GUIView> root;
  // Not owned: valid while root lives.
  GUIButton *button;
};

// One pointer event in root coordinates, the space in which the button receives its pointers.
struct Step {
  int phase; // 1 down, 2 move, 3 up, 4 cancel
  float x, y;
};

// onAfterEachStep needs one entry for each step, while events lists just the firings. A press, a
// move and a release outside are three steps with the single event true.
struct PointerCase {
  std::string what;
  bool manual;
  std::vector<Step> steps;
  std::vector<bool> onAfterEachStep;
  std::vector<bool> events;
};

TEST(Button, OnStateFollowsThePressedPointerAndClicksCompleteInside) {
  // The inside points lie within x 110..190 and y 60..80; x 250 is 60 past the right edge.
  const Step downIn{1, 150, 70}, moveOut{2, 250, 70}, moveIn{2, 120, 65}, upIn{3, 150, 70},
      upOut{3, 250, 70};
  // In the first case the press turns the button on and fires true, moving out turns it off,
  // moving in turns it on again, and the release turns it off and fires false. With manual state
  // the same events fire but the on flag is left alone. The edges count as inside: (190, 80)
  // completes the click, 190.01 does not.
  const std::vector<PointerCase> cases = {
      {"press, out, in, release",
       false,
       {downIn, moveOut, moveIn, upIn},
       {true, false, true, false},
       {true, false}},
      {"press, out, release outside",
       false,
       {downIn, moveOut, upOut},
       {true, false, false},
       {true}},
      {"press, cancel", false, {downIn, {4, 150, 70}}, {true, false}, {true}},
      {"manual state: press, release inside",
       true,
       {downIn, moveOut, upIn},
       {false, false, false},
       {true, false}},
      {"release on the bottom-right corner",
       false,
       {downIn, {3, 190, 80}},
       {true, false},
       {true, false}},
      {"release on the top-left corner",
       false,
       {downIn, {3, 110, 60}},
       {true, false},
       {true, false}},
      {"release just past the right edge",
       false,
       {downIn, {3, 190.01f, 70}},
       {true, false},
       {true}},
      {"release just below the bottom edge",
       false,
       {downIn, {3, 150, 80.01f}},
       {true, false},
       {true}},
      {"move onto the edge keeps it on", false, {downIn, {2, 190, 80}}, {true, true}, {true}},
  };
  for (const PointerCase &c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case, so that no pressed state carries over from one that ends without a
    // release.
    ButtonTree tree;
    GUIButton *button = tree.button;
    button->manualState = c.manual;
    Clicks clicks(*button);
    std::vector<bool> on;
    for (const Step &s : c.steps) {
      // Pointers are handed over one at a time so that the on state can be sampled after each
      // step.
      button->OnPointers({v::Pointer{0, s.x, s.y, 0.0, 0, s.phase}});
      on.push_back(button->on);
    }
    EXPECT_THAT(on, ElementsAreArray(c.onAfterEachStep));
    EXPECT_THAT(clicks.values, ElementsAreArray(c.events));
    for (void *sender : clicks.senders)
      EXPECT_EQ(sender, button);
  }
}

// The button is already on before the first press, and the second press comes with no release
// between them. Both still fire true, so a handler may not take the event as a change of state.
// SetOn adds no value of its own.
TEST(Button, APressFiresTrueEvenWhenTheStateDoesNotChange) {
  ButtonTree tree;
  GUIButton *button = tree.button;
  Clicks clicks(*button);
  button->SetOn(true);
  button->OnPointerDown(0, 0, 150, 70);
  button->OnPointerDown(0, 0, 150, 70);
  EXPECT_THAT(clicks.values, ElementsAre(true, true));
}

TEST(Button, IsBuiltWithAFillingCentredLabelAndTheButtonColours) {
  v::GUITheme &theme = v::GUITheme::Instance();
  Owned<GUIButton> button(new GUIButton);
  EXPECT_EQ(button->frame, glm::vec4(0, 0, 100, 10));
  EXPECT_FALSE(button->on);
  // The current background starts as the off colour, matching the off state the button is built
  // in.
  EXPECT_EQ(button->backgroundColor, theme.GetColor("button.background.off"));
  EXPECT_EQ(button->offBackgroundColor, theme.GetColor("button.background.off"));
  EXPECT_EQ(button->onBackgroundColor, theme.GetColor("button.background.on"));
  EXPECT_EQ(button->onTextColor, theme.GetColor("button.foreground.on"));
  EXPECT_EQ(button->foregroundColor, theme.GetColor("button.foreground.off"));
  for (Flag f : {Flag::DrawShade, Flag::AcceptsPointer, Flag::TracksHover, Flag::HoverHighlight})
    EXPECT_TRUE(button->GetFlag(f)) << f;

  ASSERT_EQ(button->children.size(), 1u);
  v::GUILabel *label = button->label;
  EXPECT_EQ(button->FindView("label"), label);
  EXPECT_TRUE(label->text.empty());
  EXPECT_EQ(label->textSize, v::GUIDefaultFontSize);
  EXPECT_FALSE(label->GetFlag(Flag::Reserved17));
  EXPECT_EQ(label->backgroundColor, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(label->foregroundColor, button->foregroundColor);
  EXPECT_EQ(label->textAlignment,
            (v::GUIAlignment{v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE}));
  // Only the button's reference keeps the label.
  EXPECT_EQ(label->GetReferenceCount(), 1);

  // The stack layout stretches the label over the whole button.
  ASSERT_NE(dynamic_cast<v::GUILayoutStack *>(button->layout), nullptr);
  // A layout pass is needed before the label's frame follows the new size. That frame is relative
  // to the button, so it starts at 0, 0 although the button sits at 5, 5.
  button->SetFrame({5, 5, 120, 24});
  button->LayoutIfNeeded();
  EXPECT_EQ(label->frame, glm::vec4(0, 0, 120, 24));
}

TEST(Button, SetOnSwapsColoursOfEveryChildAndTheHoverHighlightSilently) {
  Owned<GUIButton> button(new GUIButton);
  // A second child besides the label shows that the text colour reaches the other children too.
  auto *icon = new v::GUIStandardIcon(v::GUIStandardIcon::CHECK);
  button->AddView(icon);
  icon->Release();
  // Four distinct colours, so that a mix-up between background and text or between on and off
  // shows. They are plain fields: writing them repaints nothing until the state is next applied.
  button->offBackgroundColor = {0.1f, 0.2f, 0.3f, 1};
  button->onBackgroundColor = {0.9f, 0.8f, 0.7f, 1};
  button->onTextColor = {0, 0, 1, 1};
  button->foregroundColor = {1, 0, 0, 1};
  Clicks clicks(*button);

  button->SetOn(true);
  EXPECT_TRUE(button->on);
  // The hover highlight is switched off while the button is on and comes back when it goes off.
  EXPECT_FALSE(button->GetFlag(Flag::HoverHighlight));
  EXPECT_EQ(button->backgroundColor, glm::vec4(0.9f, 0.8f, 0.7f, 1));
  EXPECT_EQ(button->label->foregroundColor, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(icon->foregroundColor, glm::vec4(0, 0, 1, 1));

  // The same state again applies nothing: a colour written meanwhile stays.
  button->backgroundColor = {0, 1, 0, 1};
  button->SetOn(true);
  EXPECT_EQ(button->backgroundColor, glm::vec4(0, 1, 0, 1));

  button->SetOn(false);
  EXPECT_TRUE(button->GetFlag(Flag::HoverHighlight));
  EXPECT_EQ(button->backgroundColor, glm::vec4(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(button->label->foregroundColor, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(icon->foregroundColor, glm::vec4(1, 0, 0, 1));
  EXPECT_TRUE(clicks.values.empty());
}

// SetOn(true) clears the hover highlight, so the test sets it again by hand. UpdateColors must
// then bring in the newly written colours and leave that flag set, which SetOn for the same state
// would not do, as it returns without applying anything.
TEST(Button, UpdateColorsAppliesTheCurrentStateWithoutTouchingFlags) {
  Owned<GUIButton> button(new GUIButton);
  button->SetOn(true);
  button->onBackgroundColor = {0.5f, 0.5f, 0, 1};
  button->onTextColor = {0, 0.5f, 0.5f, 1};
  button->SetFlag(Flag::HoverHighlight, true);
  button->UpdateColors();
  EXPECT_TRUE(button->on);
  EXPECT_TRUE(button->GetFlag(Flag::HoverHighlight));
  EXPECT_EQ(button->backgroundColor, glm::vec4(0.5f, 0.5f, 0, 1));
  EXPECT_EQ(button->label->foregroundColor, glm::vec4(0, 0.5f, 0.5f, 1));
}

// The five kinds of the widget set, each made by name with its default
// construction.
TEST(WidgetKinds, EachKindCreatesItsClassAndNamesIt) {
  using Registry = v::FactoryBase<GUIView>;
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    const char *kind;
    bool (*isIt)(GUIView *);
  } cases[] = {
      {"button", [](GUIView *v) { return dynamic_cast<GUIButton *>(v) != nullptr; }},
      {"checkBox", [](GUIView *v) { return dynamic_cast<v::GUICheckbox *>(v) != nullptr; }},
      {"label",
       [](GUIView *v) {
         // The cast to GUIHyperlink must fail, so that a hyperlink cannot pass for a plain label.
         return dynamic_cast<v::GUILabel *>(v) && !dynamic_cast<v::GUIHyperlink *>(v);
       }},
      {"hyperlink", [](GUIView *v) { return dynamic_cast<v::GUIHyperlink *>(v) != nullptr; }},
      {"standardIcon",
       [](GUIView *v) {
         auto *icon = dynamic_cast<v::GUIStandardIcon *>(v);
         return icon && icon->kind == v::GUIStandardIcon::NONE;
       }},
  };
  for (const Case &c : cases) {
    // The caller owns what CreateKind returns. The count of 1 checked below shows that the factory
    // keeps no reference.
    Owned<GUIView> view(Registry::CreateKind(c.kind));
    // Stops here on a null view, because the checks after it dereference the pointer.
    ASSERT_NE(view, nullptr) << c.kind;
    EXPECT_TRUE(c.isIt(view.get())) << c.kind;
    EXPECT_EQ(Registry::GetKindName(*view), c.kind);
    EXPECT_EQ(view->GetReferenceCount(), 1) << c.kind;
  }
}

} // namespace

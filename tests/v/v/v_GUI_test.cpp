// The GUI root driven through a fake display: pointer capture and focus,
// modal views and their queue, popups and their placement, Tab navigation,
// keys and text to the focus, the wheel, edit commands and pick mode.

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Notification.h"

#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using v::GUI;
using v::GUIView;
namespace Flag = v::GUIViewFlag;

// Feeds presses, moves, keys, text, wheel turns and frames through a fake display and checks which
// view the GUI delivers them to. Probe views append what reaches them to vectors and counters, so
// a test compares whole sequences and also notices deliveries that should not happen. Each test
// gets a fresh display and takes the GUI from it. Views are reference counted: those added to the
// tree are left to their parent, while a popup or modal view keeps the test's creation reference
// until the test releases it. Positions follow from layout, which some tests bring up to date with
// a frame and others expect from the input itself.
constexpr int kEscape = 256;
constexpr int kTab = 258;

// Records what the GUI delivers to it.
class Probe : public GUIView {
public:
  // Accepts pointers and keys from the start, so a test switches off just what it wants refused.
  // The counter behind destroyed is written by the destructor and must outlive the view.
  explicit Probe(const glm::vec4 &frame, int *destroyed = nullptr)
      : GUIView(frame, {0, 0, 0, 0}), destroyed_(destroyed) {
    SetFlag(Flag::AcceptsPointer, true);
    SetFlag(Flag::AcceptsKeys, true);
  }
  ~Probe() override {
    if (destroyed_)
      ++*destroyed_;
  }
  // Stores the phases before calling the hook, because the hook may take this view out of the
  // tree. The numbers are 0 hover, 1 press, 2 move, 3 release and 4 cancel. A batch is flattened,
  // so pointer ids are not kept.
  void OnPointers(const std::vector<v::Pointer> &pointers) override {
    for (const v::Pointer &p : pointers)
      phases.push_back(p.phase);
    if (onPointer)
      onPointer(this);
  }
  bool OnKey(const v::Display::KeyEventData &key) override {
    keys.push_back(key.key);
    if (onKey)
      onKey(this);
    return true;
  }
  void OnTextInput(const std::string &text) override { texts.push_back(text); }
  void OnScroll(float, float, float, float dy) override { scrolls.push_back(dy); }
  void OnFocusGained() override { ++gained; }
  void OnFocusLost() override { ++lost; }
  // Counts direct calls of this method. A cancel that arrives as a pointer batch shows up as phase
  // 4 in phases instead, since OnPointers is overridden without passing the batch on.
  void OnPointerCancel(std::uint32_t, std::uint32_t, float, float) override { ++cancels; }
  void OnAttach() override { ++attached; }
  void OnDetach() override { ++detached; }

  std::vector<int> phases;
  std::vector<int> keys;
  std::vector<std::string> texts;
  std::vector<float> scrolls;
  int gained = 0, lost = 0, cancels = 0, attached = 0, detached = 0;
  std::function<void(Probe *)> onPointer;
  std::function<void(Probe *)> onKey;

private:
  int *destroyed_;
};

// Owns the display and borrows the GUI from it, so gui must not be used once display has been
// reset.
class GUITest : public ::testing::Test {
protected:
  void SetUp() override {
    display = std::make_unique<qvtest::FakeDisplay>(1280, 720);
    gui = display->GetGUI();
  }
  void TearDown() override {
    display.reset();
    // The hovered view is a static that outlives the display; left set, it would carry a pointer
    // from this test into the next.
    GUIView::hoveredView = nullptr;
  }
  // A child of `parent` (the GUI when null), held by the parent.
  template <class View = Probe> View *Add(View *view, GUIView *parent = nullptr) {
    (parent ? parent : gui)->AddView(view);
    // AddView took a reference of its own, so dropping the creation reference leaves the parent as
    // the holder. The returned pointer is good for as long as something in the GUI still holds the
    // view.
    view->Release();
    return view;
  }
  Probe *AddProbe(const glm::vec4 &frame, GUIView *parent = nullptr) {
    return Add(new Probe(frame), parent);
  }

  std::unique_ptr<qvtest::FakeDisplay> display;
  GUI *gui = nullptr;
};

// --- pointers and focus -----------------------------------------------------------

TEST_F(GUITest, PressedViewKeepsThePointerUntilItsRelease) {
  Probe *a = AddProbe({10, 10, 50, 50});
  Probe *b = AddProbe({300, 300, 50, 50});
  display->Press(20, 20);
  // This point lies inside b, yet the move belongs to a, which captured the pointer on the press.
  display->Drag(320, 320);
  // Released over neither view: the capture still routes it to a and then ends, while the focus
  // stays behind.
  display->Release(900, 600);
  EXPECT_EQ(a->phases, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(b->phases.empty());
  EXPECT_EQ(gui->GetCaptureCount(), 0u);
  EXPECT_EQ(gui->GetFocus(), a);
  // The next move is not captured: it clears the focus and reaches nobody.
  display->Drag(20, 20);
  EXPECT_EQ(a->phases.size(), 3u);
  EXPECT_EQ(gui->GetFocus(), nullptr);
}

TEST_F(GUITest, PressOnNothingClearsTheFocus) {
  Probe *a = AddProbe({10, 10, 50, 50});
  display->Press(20, 20);
  display->Release(20, 20);
  ASSERT_EQ(gui->GetFocus(), a);
  // The press alone must clear the focus; there is no release to wait for.
  display->Press(600, 600);
  EXPECT_EQ(gui->GetFocus(), nullptr);
  EXPECT_EQ(a->lost, 1);
}

TEST_F(GUITest, CancelEndsTheCaptureAndEachPointerIdHasItsOwn) {
  Probe *a = AddProbe({10, 10, 50, 50});
  Probe *b = AddProbe({100, 10, 50, 50});
  display->Press(20, 20, 0);
  display->Press(120, 20, 7);
  EXPECT_EQ(gui->GetCapture(0), a);
  EXPECT_EQ(gui->GetCapture(7), b);
  // Phase 4 for pointer 7, at a position outside b: the view is found by the pointer's id and not
  // by where it is. Pointer 0 keeps its capture.
  display->Pointer(4, 0, 0, 7);
  EXPECT_EQ(b->phases, (std::vector<int>{1, 4}));
  EXPECT_EQ(gui->GetCapture(7), nullptr);
  // Losing the window's focus cancels what is left and drops the focus.
  display->SetFocused(false);
  EXPECT_EQ(a->phases, (std::vector<int>{1, 4}));
  EXPECT_EQ(gui->GetCaptureCount(), 0u);
  EXPECT_EQ(gui->GetFocus(), nullptr);
}

TEST_F(GUITest, HandlerMayRemoveItsViewWhileTheGUIDeliversToIt) {
  int destroyed = 0;
  auto *a = Add(new Probe({10, 10, 50, 50}, &destroyed));
  // The hook runs again for the release, when the view has already left its parent, hence the
  // check for null.
  a->onPointer = [](Probe *self) {
    if (self->parent)
      self->parent->RemoveView(self);
  };
  display->Press(20, 20);
  // Removed from the tree, but the capture and the focus still hold it.
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(a->parent, nullptr);
  display->Release(20, 20);
  EXPECT_EQ(a->phases, (std::vector<int>{1, 3}));
  // The release ended the capture, so the focus is now the last holder. Clearing it destroys the
  // view, and a must not be touched after that.
  EXPECT_EQ(destroyed, 0);
  gui->SetFocus(nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(GUITest, FocusRefusesViewsThatAreNotFocusable) {
  Probe *a = AddProbe({10, 10, 50, 50});
  a->SetFlag(Flag::Focusable, false);
  display->Press(20, 20);
  // Refusing the focus does not refuse the pointer: the press is still delivered.
  EXPECT_EQ(a->phases, (std::vector<int>{1}));
  EXPECT_EQ(gui->GetFocus(), nullptr);
}

TEST_F(GUITest, HiddenGUIIgnoresInputAndSwallowsText) {
  Probe *a = AddProbe({10, 10, 50, 50});
  // Focused before the GUI is hidden, so the key and the text would have a receiver if they were
  // let through.
  gui->SetFocus(a);
  gui->SetVisible(false);
  display->Press(20, 20);
  display->Key('A');
  display->Text("x");
  EXPECT_TRUE(a->phases.empty());
  EXPECT_TRUE(a->keys.empty());
  EXPECT_TRUE(a->texts.empty());
}

TEST_F(GUITest, KeysAndTextGoToTheFocusWhileItIsVisible) {
  Probe *a = AddProbe({10, 10, 50, 50});
  gui->SetFocus(a);
  display->Key('A');
  display->Text("a");
  EXPECT_EQ(a->keys, (std::vector<int>{'A'}));
  EXPECT_EQ(a->texts, (std::vector<std::string>{"a"}));
  a->SetVisible(false);
  display->Key('B');
  // The count stays at 1 because 'B' was not delivered. A hidden view does not keep the focus past
  // the next key, and it is told of the loss once.
  EXPECT_EQ(a->keys.size(), 1u);
  EXPECT_EQ(gui->GetFocus(), nullptr);
  EXPECT_EQ(a->lost, 1);
}

TEST_F(GUITest, TextSkipsAFocusThatDoesNotAcceptKeys) {
  Probe *a = AddProbe({10, 10, 50, 50});
  a->SetFlag(Flag::AcceptsKeys, false);
  gui->SetFocus(a);
  display->Text("a");
  EXPECT_TRUE(a->texts.empty());
}

TEST_F(GUITest, WheelGoesToTheViewUnderItThatAcceptsScrolling) {
  Probe *back = AddProbe({0, 0, 400, 400});
  back->SetFlag(Flag::AcceptsScroll, true);
  // In front of back and under the wheel, but without AcceptsScroll, so the wheel passes it by and
  // goes to its parent.
  Probe *front = AddProbe({10, 10, 50, 50}, back);
  display->Scroll(20, 20, 0, 3);
  EXPECT_EQ(back->scrolls, (std::vector<float>{3}));
  EXPECT_TRUE(front->scrolls.empty());
  // An open popup takes the wheel from the tree, even where it is not.
  auto *popup = new Probe({0, 0, 30, 30});
  popup->SetFlag(Flag::AcceptsScroll, true);
  gui->ShowPopup(popup, nullptr, {600, 600, 10, 10}, GUI::kPlaceBelow, false);
  popup->Release();
  display->Scroll(20, 20, 0, 5);
  EXPECT_EQ(back->scrolls.size(), 1u);
  // The popup hangs below its anchor at 600, 600 + 10 = 610 and is 30 by 30, so this point is
  // inside it, whereas 20, 20 was not.
  display->Scroll(605, 615, 0, 5);
  EXPECT_EQ(popup->scrolls, (std::vector<float>{5}));
}

// --- input after a key that changed the tree ------------------------------------------

// A key and then a press or the wheel, before any frame: the key shows a
// view (a bar under the code, a modal view), and what follows it finds the
// view where the layout puts it, not where the last frame left the tree.
struct AfterAKeyCase {
  const char *what;
  bool modal; // the key presents a modal view, else it shows the bar
  bool wheel; // the wheel follows the key, else a press
};

// Lets the test framework print a case by its name when it fails.
std::ostream &operator<<(std::ostream &out, const AfterAKeyCase &c) {
  return out << c.what;
}

class AfterAKey : public GUITest, public ::testing::WithParamInterface<AfterAKeyCase> {};

TEST_P(AfterAKey, InputFindsTheViewTheKeyShowedWhereItsLayoutPutsIt) {
  const AfterAKeyCase &c = GetParam();
  // A column whose code fills it; the bar under the code (a row, 30 high,
  // hidden) takes its place once shown, and its field fills it.
  GUIView *column = Add(new GUIView({0, 0, 400, 300}, {0, 0, 0, 0}));
  auto *columnLayout = new v::GUILayoutVertical;
  // Children without a size mode of their own fill the column. That gives code the whole 300 while
  // the bar is hidden and 300 - 30 = 270 once it is shown.
  columnLayout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1, 1});
  column->SetLayout(columnLayout);
  Probe *code = AddProbe({0, 0, 0, 0}, column);
  GUIView *bar = Add(new GUIView({0, 0, 0, 0}, {0, 0, 0, 0}), column);
  bar->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1, 1});
  bar->SetHeight(30);
  bar->SetLayout(new v::GUILayoutHorizontal);
  bar->SetVisible(false);
  Probe *field = AddProbe({0, 0, 0, 0}, bar);
  field->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1, 1});
  // Both take the wheel, so a wheel routed by the old layout would land in code and be noticed
  // there.
  for (Probe *view : {code, field})
    view->SetFlag(Flag::AcceptsScroll, true);
  // The modal view's button, at 10, 10 inside it: 550, 320 once centred.
  auto *modal = new Probe({0, 0, 200, 100});
  modal->SetFlag(Flag::AcceptsPointer, false);
  Probe *button = AddProbe({10, 10, 20, 20}, modal);
  button->SetFlag(Flag::AcceptsScroll, true);
  // Lays the tree out with the bar still hidden. No frame is rendered after this, so the new
  // positions have to come from the handling of the input that follows the key.
  gui->RenderFrame();
  ASSERT_EQ(code->frame, glm::vec4(0, 0, 400, 300));

  code->onKey = [&](Probe *) {
    if (c.modal)
      gui->PresentModal(modal, false, true);
    else
      bar->SetVisible(true);
  };
  // Gives code the focus, so that the key reaches its hook. The release ends the capture, which
  // would otherwise hand the later press to code wherever it lands.
  display->Press(100, 100);
  display->Release(100, 100);
  display->Key('A');
  Probe *aimed = c.modal ? button : field;
  // The modal view is centred at (1280 - 200) / 2 = 540 and (720 - 100) / 2 = 310, so its button
  // spans 550 to 570 by 320 to 340. The bar spans 270 to 300 down the column, with 285 in its
  // middle.
  const glm::vec2 at = c.modal ? glm::vec2(555, 325) : glm::vec2(100, 285);
  if (c.wheel) {
    display->Scroll(at.x, at.y, 0, 2);
    EXPECT_EQ(aimed->scrolls, (std::vector<float>{2}));
    EXPECT_TRUE(code->scrolls.empty());
  } else {
    display->Press(at.x, at.y);
    EXPECT_EQ(aimed->phases, (std::vector<int>{1}));
    EXPECT_EQ(gui->GetFocus(), aimed);
    // Just the press and release from before the key: the new press did not go to the view that
    // used to cover this spot.
    EXPECT_EQ(code->phases, (std::vector<int>{1, 3}));
  }
  if (!c.modal) {
    EXPECT_EQ(code->frame, glm::vec4(0, 0, 400, 270));
    // A frame is relative to the parent, so the field starts at 0 although the bar itself sits at
    // 270.
    EXPECT_EQ(field->frame, glm::vec4(0, 0, 400, 30));
  }
  // Needed in the bar cases too, where the modal view was built but not presented.
  modal->Release();
}

const AfterAKeyCase kAfterAKeyCases[] = {
    {"PressOnTheBarTheKeyShowed", false, false},
    {"WheelOverTheBarTheKeyShowed", false, true},
    {"PressOnTheModalViewTheKeyPresented", true, false},
    {"WheelOverTheModalViewTheKeyPresented", true, true},
};

INSTANTIATE_TEST_SUITE_P(GUI, AfterAKey, ::testing::ValuesIn(kAfterAKeyCases),
                         [](const ::testing::TestParamInfo<AfterAKeyCase> &info) {
                           // The name becomes part of the test's name, so it may hold letters,
                           // digits and underscores but no spaces.
                           return std::string(info.param.what);
                         });

// --- pick mode ----------------------------------------------------------------------

TEST_F(GUITest, PickModePicksTaggedViewsInsteadOfPressingThem) {
  struct Picks {
    bool OnPick(void *, GUIView *&view) {
      picked.push_back(view);
      return false;
    }
    std::vector<GUIView *> picked;
  } picks;
  // The handler keeps the address of picks, so picks has to live as long as events can be raised.
  gui->pickEvent.AddHandler(v::EventHandler<Picks, GUIView *>(&picks, &Picks::OnPick));
  Probe *tagged = AddProbe({10, 10, 50, 50});
  tagged->tags.SetBool("learn", true);
  Probe *plain = AddProbe({100, 10, 50, 50});
  // The tag names which views can be picked; it must match the one set on the view above.
  gui->SetPickTag("learn");
  gui->SetPickMode(true);
  display->Press(20, 20);
  EXPECT_EQ(picks.picked, (std::vector<GUIView *>{tagged}));
  EXPECT_TRUE(tagged->phases.empty());
  EXPECT_EQ(gui->GetFocus(), nullptr);
  EXPECT_EQ(gui->GetCaptureCount(), 0u);
  // Pick mode is still on, but this view lacks the tag and is pressed as usual, focus included.
  display->Press(120, 20);
  EXPECT_EQ(plain->phases, (std::vector<int>{1}));
  EXPECT_EQ(gui->GetFocus(), plain);
}

// --- modal views ----------------------------------------------------------------------

TEST_F(GUITest, ModalViewsAreShownOneAtATimeInRequestOrder) {
  // The test keeps its creation references up to the end, so the views can still be inspected
  // after the GUI has let go of them.
  auto *first = new Probe({0, 0, 100, 100});
  auto *second = new Probe({0, 0, 100, 100});
  gui->PresentModal(first, false, true);
  gui->PresentModal(second, false, true);
  EXPECT_EQ(gui->GetModalView(), first);
  EXPECT_EQ(first->attached, 1);
  EXPECT_EQ(second->attached, 0);
  // The queue holds its own reference.
  EXPECT_EQ(second->GetReferenceCount(), 2);
  // Dismissing a queued view that is not shown changes nothing.
  gui->DismissModal(second);
  EXPECT_EQ(gui->GetModalView(), first);
  // Null stands for the view being shown. Dismissing it detaches that view and attaches the next
  // in the queue within the same call.
  gui->DismissModal(nullptr);
  EXPECT_EQ(first->detached, 1);
  EXPECT_EQ(gui->GetModalView(), second);
  EXPECT_EQ(second->attached, 1);
  EXPECT_EQ(first->GetReferenceCount(), 1);
  gui->DismissModal(second);
  EXPECT_EQ(gui->GetModalView(), nullptr);
  EXPECT_EQ(second->GetReferenceCount(), 1);
  first->Release();
  second->Release();
}

TEST_F(GUITest, DestroyedGUIDropsItsQueuedModalViews) {
  int destroyed = 0;
  auto *first = new Probe({0, 0, 100, 100}, &destroyed);
  auto *second = new Probe({0, 0, 100, 100}, &destroyed);
  gui->PresentModal(first, false, true);
  gui->PresentModal(second, false, true);
  // Leaves the GUI as the last holder of both, the one shown and the one still queued. Both counts
  // must reach zero when the display goes, or destroyed stays below 2.
  first->Release();
  second->Release();
  display.reset();
  EXPECT_EQ(destroyed, 2);
}

TEST_F(GUITest, EscapePressDismissesOneModalViewAndItsReleaseNone) {
  auto *first = new Probe({0, 0, 100, 100});
  auto *second = new Probe({0, 0, 100, 100});
  auto *third = new Probe({0, 0, 100, 100});
  gui->PresentModal(first, false, true);
  gui->PresentModal(second, false, true);
  gui->PresentModal(third, false, false);
  // The second argument is the key's action: 2 for a press, 0 for the release.
  display->Key(kEscape, 2);
  EXPECT_EQ(gui->GetModalView(), second);
  // If the release counted as well, one tap of Escape would dismiss two views.
  display->Key(kEscape, 0);
  EXPECT_EQ(gui->GetModalView(), second);
  display->Key(kEscape, 2);
  EXPECT_EQ(gui->GetModalView(), third);
  // Presented without dismissOnEscape: Escape reaches the focus instead.
  display->Key(kEscape, 2);
  EXPECT_EQ(gui->GetModalView(), third);
  for (Probe *p : {first, second, third})
    p->Release();
}

TEST_F(GUITest, PressOutsideDismissesAModalViewThatAsksForIt) {
  Probe *under = AddProbe({0, 0, 1280, 720});
  auto *modal = new Probe({0, 0, 200, 100});
  // Leaves the button as the one part of the modal view that takes a press, so the rest can be
  // tried as inside but inert.
  modal->SetFlag(Flag::AcceptsPointer, false);
  Probe *button = AddProbe({10, 10, 20, 20}, modal);
  auto *next = new Probe({0, 0, 100, 100});
  // The first flag asks for dismissal by a press outside, the second for dismissal by Escape.
  gui->PresentModal(modal, true, true);
  gui->PresentModal(next, false, true);
  display->SetSize(1280, 720);
  gui->RenderFrame(); // centres the modal view: {540, 310, 200, 100}
  ASSERT_EQ(modal->frame, glm::vec4(540, 310, 200, 100));
  // Its button takes the press; the tree below the modal view gets nothing.
  display->Press(555, 325);
  display->Release(555, 325);
  EXPECT_EQ(button->phases, (std::vector<int>{1, 3}));
  EXPECT_TRUE(under->phases.empty());
  // Inside on a part that takes no pointer: only the focus goes.
  display->Press(700, 380);
  EXPECT_EQ(gui->GetFocus(), nullptr);
  EXPECT_EQ(gui->GetModalView(), modal);
  // Outside: dismissed, and the next one is shown.
  display->Press(10, 10);
  EXPECT_EQ(gui->GetModalView(), next);
  EXPECT_TRUE(under->phases.empty());
  modal->Release();
  next->Release();
}

TEST_F(GUITest, SizeChangeCentresTheModalViewAndFitsItIn) {
  auto *modal = new Probe({0, 0, 300, 200});
  gui->PresentModal(modal, false, true);
  gui->SetSize({401, 100});
  // Across, (401 - 300) / 2 = 50.5 rounds to 51. Down, the height of 200 is cut to the window's
  // 100, which leaves no margin and puts y at 0.
  EXPECT_EQ(modal->frame, glm::vec4(51, 0, 300, 100));
  auto *filling = new Probe({0, 0, 10, 10});
  filling->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1, 1});
  gui->DismissModal(nullptr);
  gui->PresentModal(filling, false, true);
  // Filling takes the full width of 640, while the height has no mode and keeps its 10.
  gui->SetSize({640, 480});
  // Halves round away from zero: (480 - 10) / 2 = 235.
  EXPECT_EQ(filling->frame, glm::vec4(0, 235, 640, 10));
  modal->Release();
  filling->Release();
}

TEST_F(GUITest, FrameFixesAModalViewLargerThanTheWindow) {
  auto *modal = new Probe({0, 0, 2000, 100});
  gui->PresentModal(modal, false, true);
  gui->RenderFrame();
  // The width is cut from 2000 to 1280. The height fits, so it is merely centred: (720 - 100) / 2
  // = 310.
  EXPECT_EQ(modal->frame, glm::vec4(0, 310, 1280, 100));
  // The axis that had to be cut changes its size mode; the one that fitted keeps its own.
  EXPECT_EQ(modal->sizeMode.h, v::GUISizeMode::FIXED);
  EXPECT_EQ(modal->sizeMode.v, v::GUISizeMode::NONE);
  modal->Release();
}

// --- popups ------------------------------------------------------------------------------

struct PlacementCase {
  const char *what;
  glm::vec4 anchor;
  // 1 places the popup below its anchor and 0 beside it; 7 stands for a value that is neither.
  std::int32_t placement;
  glm::vec2 size;
  // Below the anchor at 650, 670 + 200 runs past 720, so the popup goes above it: 650 - 200 = 450.
  // With a height of 700 neither side has room and the bottom is held at the window's edge: 720 -
  // 700 = 20. The same rule turns negative for a popup larger than the window: 1280 - 1300 = -20.
  glm::vec2 expected;
};

class PopupPlacement : public GUITest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PopupPlacement, PlacesThePopupAgainstItsAnchorInsideTheWindow) {
  const PlacementCase &c = GetParam();
  auto *popup = new Probe({0, 0, c.size.x, c.size.y});
  gui->ShowPopup(popup, nullptr, c.anchor, c.placement, false);
  // Read without rendering a frame: the position has to be settled by ShowPopup itself. For a
  // popup beside an anchor at the bottom that means 650 + 20 - 200 = 470.
  EXPECT_EQ(glm::vec2(popup->frame.x, popup->frame.y), c.expected) << c.what;
  popup->Release();
}

// The window is 1280 x 720.
INSTANTIATE_TEST_SUITE_P(
    GUI, PopupPlacement,
    ::testing::Values(
        PlacementCase{"below", {100, 100, 80, 20}, 1, {150, 200}, {100, 120}},
        PlacementCase{"below, no room: above", {100, 650, 80, 20}, 1, {150, 200}, {100, 450}},
        PlacementCase{"below, no room either way: clamped",
                      {100, 300, 80, 20},
                      1,
                      {150, 700},
                      {100, 20}},
        PlacementCase{"below at the right edge: right edges aligned",
                      {1200, 100, 60, 20},
                      1,
                      {150, 200},
                      {1110, 120}},
        PlacementCase{"beside", {100, 100, 80, 20}, 0, {150, 200}, {180, 100}},
        PlacementCase{"beside at the right edge: left of it",
                      {1200, 100, 60, 20},
                      0,
                      {150, 200},
                      {1050, 100}},
        PlacementCase{"beside at the bottom: bottom edges aligned",
                      {100, 650, 80, 20},
                      0,
                      {150, 200},
                      {180, 470}},
        PlacementCase{"other placement: top-left", {100, 100, 80, 20}, 7, {150, 200}, {0, 0}},
        PlacementCase{"larger than the window", {0, 0, 10, 10}, 1, {1300, 800}, {-20, -80}}),
    [](const ::testing::TestParamInfo<PlacementCase> &info) {
      // Numbered, because the descriptions hold spaces and punctuation that a test name cannot.
      return "case" + std::to_string(info.index);
    });

TEST_F(GUITest, PopupOpeningCancelsThePressThatOpenedIt) {
  Probe *button = AddProbe({10, 10, 50, 50});
  auto *popup = new Probe({0, 0, 100, 100});
  button->onPointer = [&](Probe *) {
    // Opening the popup sends the button a cancel, which runs this hook a second time. The popup
    // is already listed by then, so the check stops it from being shown again.
    if (gui->GetPopups().empty())
      gui->ShowPopup(popup, button, {10, 10, 50, 50}, GUI::kPlaceBelow, false);
  };
  display->Press(20, 20);
  EXPECT_EQ(popup->cancels, 1);
  EXPECT_EQ(button->phases, (std::vector<int>{1, 4}));
  EXPECT_EQ(gui->GetCaptureCount(), 0u);
  // Showing the topmost popup again changes nothing.
  gui->ShowPopup(popup, nullptr, {500, 500, 10, 10}, GUI::kPlaceBelow, false);
  EXPECT_EQ(gui->GetPopups().size(), 1u);
  // Still 10 + 50 = 60 from the first anchor; the second one would have given 510.
  EXPECT_EQ(popup->frame.y, 60.0f);
  popup->Release();
}

TEST_F(GUITest, PressOutsideThePopupsClosesThemAndDoesNotReachTheTree) {
  Probe *under = AddProbe({0, 0, 1280, 720});
  auto *popup = new Probe({0, 0, 100, 100});
  gui->ShowPopup(popup, nullptr, {10, 10, 50, 50}, GUI::kPlaceBelow, false);
  // The popup covers 10 to 110 by 60 to 160, so this is outside it. The view below spans the
  // window and would have taken the press.
  display->Press(600, 600);
  EXPECT_TRUE(gui->GetPopups().empty());
  EXPECT_EQ(popup->detached, 1);
  EXPECT_EQ(popup->cancels, 2); // opened, then the outside press
  EXPECT_TRUE(under->phases.empty());
  popup->Release();
}

TEST_F(GUITest, PointerOnAViewInsideAPopupCapturesItAsAPress) {
  auto *popup = new Probe({0, 0, 100, 100});
  Probe *item = AddProbe({0, 0, 100, 20}, popup);
  gui->ShowPopup(popup, nullptr, {10, 10, 50, 50}, GUI::kPlaceBelow, false);
  // The popup lies at 10, 60, so the item covers 10 to 110 by 60 to 80 and the move is over it.
  // The item is sent a press before the move, which lets it handle a drag that began elsewhere.
  display->Drag(20, 70);
  EXPECT_EQ(item->phases, (std::vector<int>{1, 2}));
  EXPECT_EQ(gui->GetCapture(0), item);
  EXPECT_EQ(gui->GetFocus(), item);
  // Far outside the popup, but the capture taken on the move still brings the release to the item.
  display->Release(500, 500);
  EXPECT_EQ(item->phases, (std::vector<int>{1, 2, 3}));
  popup->Release();
}

// A popup that says it is one, as menus do.
class PopupProbe : public Probe {
public:
  using Probe::Probe;
  bool IsPopup() override { return true; }
};

TEST_F(GUITest, PointerOnALowerPopupClosesThePopupsAboveIt) {
  auto *lower = new PopupProbe({0, 0, 100, 100});
  auto *upper = new PopupProbe({0, 0, 100, 100});
  gui->ShowPopup(lower, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  gui->ShowPopup(upper, nullptr, {500, 0, 10, 10}, GUI::kPlaceBelow, false);
  // Over the lower popup, which lies at 0, 10; the upper one starts at x = 500.
  display->Drag(20, 20);
  EXPECT_EQ(gui->GetPopups(), (std::vector<GUIView *>{lower}));
  // The popup itself gets the bare move, without the press that a view inside a popup is sent
  // first.
  EXPECT_EQ(lower->phases, (std::vector<int>{2}));
  EXPECT_EQ(upper->detached, 1);
  lower->Release();
  upper->Release();
}

TEST_F(GUITest, PopupOwnerGetsForwardedPointersAndKeepsTheChainOpenOnMoves) {
  Probe *owner = AddProbe({10, 10, 50, 50});
  auto *popup = new Probe({0, 0, 100, 100});
  // The last argument turns on forwarding to the owner. While the popup is open the owner has two
  // references, the tree's and one taken for the popup.
  gui->ShowPopup(popup, owner, {10, 10, 50, 50}, GUI::kPlaceBelow, true);
  EXPECT_EQ(owner->GetReferenceCount(), 2);
  // A hover over the owner: forwarded, the chain stays open.
  display->Pointer(0, 20, 20);
  EXPECT_EQ(owner->phases, (std::vector<int>{0}));
  EXPECT_EQ(gui->GetPopups().size(), 1u);
  // A press anywhere outside ends it, and the owner's reference with it.
  display->Press(20, 20);
  EXPECT_TRUE(gui->GetPopups().empty());
  EXPECT_EQ(owner->GetReferenceCount(), 1);
  popup->Release();
}

TEST_F(GUITest, EscapeClosesTheTopmostPopupAndReachesNobodyWhilePopupsAreOpen) {
  Probe *focus = AddProbe({600, 600, 50, 50});
  // Gives the view the focus before the popups open, so that an Escape leaking past them would be
  // recorded in its keys.
  display->Press(610, 610);
  display->Release(610, 610);
  ASSERT_EQ(gui->GetFocus(), focus);
  auto *lower = new PopupProbe({0, 0, 100, 100});
  auto *upper = new PopupProbe({0, 0, 100, 100});
  gui->ShowPopup(lower, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  gui->ShowPopup(upper, nullptr, {500, 0, 10, 10}, GUI::kPlaceBelow, false);

  display->Key(kEscape, 2);
  EXPECT_EQ(gui->GetPopups(), (std::vector<GUIView *>{lower}));
  EXPECT_EQ(upper->detached, 1);
  display->Key(kEscape, 0); // the release closes nothing
  EXPECT_EQ(gui->GetPopups(), (std::vector<GUIView *>{lower}));
  display->Key(kEscape, 2);
  EXPECT_TRUE(gui->GetPopups().empty());
  EXPECT_TRUE(focus->keys.empty());
  // With no popup left, Escape is the focus's again.
  display->Key(kEscape, 2);
  EXPECT_EQ(focus->keys, (std::vector<int>{kEscape}));
  lower->Release();
  upper->Release();
}

TEST_F(GUITest, EscapeClosesAPopupOverAModalViewBeforeTheModalView) {
  auto *modal = new Probe({0, 0, 100, 100});
  // The modal view has to come first, because presenting one closes the popups that are open.
  gui->PresentModal(modal, false, true);
  auto *popup = new PopupProbe({0, 0, 100, 100});
  gui->ShowPopup(popup, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  display->Key(kEscape, 2);
  EXPECT_TRUE(gui->GetPopups().empty());
  EXPECT_EQ(gui->GetModalView(), modal);
  display->Key(kEscape, 2);
  EXPECT_EQ(gui->GetModalView(), nullptr);
  popup->Release();
  modal->Release();
}

TEST_F(GUITest, PresentingAModalViewClosesThePopups) {
  auto *popup = new Probe({0, 0, 100, 100});
  gui->ShowPopup(popup, nullptr, {10, 10, 50, 50}, GUI::kPlaceBelow, false);
  auto *modal = new Probe({0, 0, 100, 100});
  gui->PresentModal(modal, false, true);
  EXPECT_TRUE(gui->GetPopups().empty());
  gui->ShowPopup(popup, nullptr, {10, 10, 50, 50}, GUI::kPlaceBelow, false);
  // A popup can be opened over the modal view, and a change of the GUI's size closes it.
  gui->SetSize({800, 600});
  EXPECT_TRUE(gui->GetPopups().empty());
  popup->Release();
  modal->Release();
}

TEST_F(GUITest, ShowPopupRefusesAViewThatAlreadyHasAParent) {
  Probe *inTree = AddProbe({10, 10, 50, 50});
  gui->ShowPopup(inTree, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  EXPECT_TRUE(gui->GetPopups().empty());
  // A refused view stays where it was in the tree.
  EXPECT_EQ(inTree->parent, gui);
  auto *lower = new Probe({0, 0, 100, 100});
  auto *upper = new Probe({0, 0, 100, 100});
  gui->ShowPopup(lower, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  gui->ShowPopup(upper, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  // Already open, but not the topmost: the call neither raises it nor lists it twice.
  gui->ShowPopup(lower, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  EXPECT_EQ(gui->GetPopups(), (std::vector<GUIView *>{lower, upper}));
  lower->Release();
  upper->Release();
}

TEST_F(GUITest, ScaleReachesTheTreePopupsAndModalViewsButNotTheRootFrame) {
  Probe *child = AddProbe({10, 10, 50, 50});
  auto *popup = new Probe({0, 0, 100, 40});
  gui->ShowPopup(popup, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  gui->SetScale(2.0f);
  EXPECT_EQ(gui->frame, glm::vec4(0, 0, 1280, 720));
  // Position and size are both doubled: 10 becomes 20 and 50 becomes 100.
  EXPECT_EQ(child->frame, glm::vec4(20, 20, 100, 100));
  // The root's frame changed on the way: the popups closed. One shown now
  // takes the layer's scale.
  EXPECT_TRUE(gui->GetPopups().empty());
  gui->ShowPopup(popup, nullptr, {0, 0, 10, 10}, GUI::kPlaceBelow, false);
  EXPECT_EQ(popup->frame.z, 200.0f);
  auto *modal = new Probe({0, 0, 100, 40});
  gui->PresentModal(modal, false, true);
  // Scaled at once but not yet centred, since neither a frame nor a size change has followed.
  EXPECT_EQ(modal->frame, glm::vec4(0, 0, 200, 80));
  popup->Release();
  modal->Release();
}

// --- Tab navigation ----------------------------------------------------------------------

class FocusNavigation : public GUITest {
protected:
  void SetUp() override {
    // The base has to run first, as Add puts the fields into the GUI it fetches. The fields are
    // reached by Tab in the order they are added.
    GUITest::SetUp();
    for (int i = 0; i < 3; ++i)
      fields.push_back(Add(new v::GUITextField));
  }
  std::vector<v::GUITextField *> fields;
};

TEST_F(FocusNavigation, TabAndShiftTabWrapRoundTheScope) {
  gui->SetFocus(fields[0]);
  display->Key(kTab);
  EXPECT_EQ(gui->GetFocus(), fields[1]);
  display->Key(kTab);
  // From the first field, three Tabs visit the second, the third and then the first again.
  display->Key(kTab);
  EXPECT_EQ(gui->GetFocus(), fields[0]);
  display->Key(kTab, 2, GUI::kModifierShift);
  EXPECT_EQ(gui->GetFocus(), fields[2]);
  // The release of Tab does nothing.
  display->Key(kTab, 0);
  EXPECT_EQ(gui->GetFocus(), fields[2]);
}

TEST_F(FocusNavigation, SkipsHiddenAndDisabledViewsAndStopsAtTheFocusScope) {
  fields[1]->SetFlag(Flag::Enabled, false);
  auto *scope = Add(new GUIView({0, 0, 10, 10}, {0, 0, 0, 0}));
  // Limits Tab to the views below this one once the focus is among them. Coming from outside, its
  // views are candidates like the others.
  scope->SetFlag(Flag::FocusScope, true);
  auto *inner = Add(new v::GUITextField, scope);
  auto *innerHidden = Add(new v::GUITextField, scope);
  innerHidden->SetVisible(false);
  auto *inner2 = Add(new v::GUITextField, scope);
  gui->SetFocus(fields[0]);
  display->Key(kTab);
  EXPECT_EQ(gui->GetFocus(), fields[2]);
  display->Key(kTab);
  EXPECT_EQ(gui->GetFocus(), inner); // the GUI's scope holds the inner ones too
  display->Key(kTab);
  EXPECT_EQ(gui->GetFocus(), inner2);
  display->Key(kTab);
  // From inner2 the search does not leave the scope, so it returns to inner and not to fields[0].
  EXPECT_EQ(gui->GetFocus(), inner); // wrapped inside the inner scope
}

TEST_F(FocusNavigation, FocusThatIsNoLongerACandidateGoesToTheEnd) {
  gui->SetFocus(fields[1]);
  fields[1]->SetFlag(Flag::Enabled, false);
  // The disabled field still has the focus but is no longer in the list, here the first and third
  // field. Forward then starts at the head of the list, not at the neighbour fields[2].
  gui->FocusNext(true);
  EXPECT_EQ(gui->GetFocus(), fields[0]);
  fields[1]->SetFlag(Flag::Enabled, true);
  fields[0]->SetFlag(Flag::Enabled, false);
  // The focus is on the first field, now disabled, and the candidates are the second and third.
  // Going backward starts at the tail.
  gui->FocusNext(false);
  EXPECT_EQ(gui->GetFocus(), fields[2]);
}

// A text area that counts the keys delivered to it.
class KeyCountingArea : public v::GUITextArea {
public:
  // Does not call the base, so the text stays untouched and the count shows the delivery alone.
  bool OnKey(const v::Display::KeyEventData &) override {
    ++keys;
    return true;
  }
  int keys = 0;
};

TEST_F(FocusNavigation, TextAreaTakesTabItself) {
  auto *area = Add(new KeyCountingArea);
  gui->SetFocus(area);
  display->Key(kTab);
  EXPECT_EQ(gui->GetFocus(), area);
  // The key must arrive as well: an unchanged focus alone would also fit a Tab that was dropped.
  EXPECT_EQ(area->keys, 1);
}

TEST_F(FocusNavigation, FocusChangeCommitsAPendingComposition) {
  gui->SetFocus(fields[0]);
  display->Text("ab");
  display->Composition("c");
  EXPECT_EQ(fields[0]->GetCompositionText(), "c");
  gui->SetFocus(fields[1]);
  // The pending "c" is added to the typed "ab" as the focus leaves, not discarded.
  EXPECT_EQ(fields[0]->GetText(), "abc");
  EXPECT_EQ(fields[0]->GetCompositionText(), "");
  // The display is told that the composition ended, once for this change of focus.
  EXPECT_EQ(display->compositionEnds, 1);
  // Nothing pending: no composition end.
  gui->SetFocus(fields[2]);
  EXPECT_EQ(display->compositionEnds, 1);
}

// --- edit commands -------------------------------------------------------------------------

TEST_F(FocusNavigation, EditCommandsReachTheFocusedTextView) {
  v::UndoNotification early;
  // No view has the focus yet, so there is nothing to undo in and the command is reported as not
  // handled.
  EXPECT_FALSE(gui->HandleEditNotification(&early));
  gui->SetFocus(fields[0]);
  display->Text("hello");
  // The first argument selects the action, 1 for paste and 2 for cut; a paste brings its text
  // along.
  v::ClipboardNotification paste(1, " world");
  EXPECT_TRUE(gui->HandleEditNotification(&paste));
  EXPECT_EQ(fields[0]->GetText(), "hello world");
  v::UndoNotification undo;
  EXPECT_TRUE(gui->HandleEditNotification(&undo));
  // Undo takes back the paste and leaves the typed text, so the two are separate steps.
  EXPECT_EQ(fields[0]->GetText(), "hello");
  v::RedoNotification redo;
  EXPECT_TRUE(gui->HandleEditNotification(&redo));
  EXPECT_EQ(fields[0]->GetText(), "hello world");
  v::SelectAllNotification all;
  EXPECT_TRUE(gui->HandleEditNotification(&all));
  // Acts on the selection made just above, which is why the whole text goes.
  v::ClipboardNotification cut(2, "");
  EXPECT_TRUE(gui->HandleEditNotification(&cut));
  EXPECT_EQ(fields[0]->GetText(), "");
  // Not an edit command, so it is left unhandled even though a text field has the focus.
  v::NewNotification other;
  EXPECT_FALSE(gui->HandleEditNotification(&other));
}

TEST_F(FocusNavigation, CutKeepsTheTextOfAViewThatIsNotEditable) {
  gui->SetFocus(fields[0]);
  display->Text("keep");
  fields[0]->SetEditable(false);
  v::SelectAllNotification all;
  gui->HandleEditNotification(&all);
  v::ClipboardNotification cut(2, "");
  // Counts as handled although the text stays, since a focused text view did receive the command.
  EXPECT_TRUE(gui->HandleEditNotification(&cut));
  EXPECT_EQ(fields[0]->GetText(), "keep");
}

// Where a posted command lands once the keys have moved from the field that
// had them when it was given (the first) to another (the second).
enum class Aim {
  KEYS_THEN, // at the first field
  GONE,      // at a field destroyed before the command is handled
  NO_TEXT,   // at a view that takes keys but holds no text
  NOTHING,   // nothing had the keys
  NOT_AIMED, // no aim: the focus when handled
};

struct AimCase {
  const char *name;
  Aim aim;
  // The expected result of HandleEditNotification; false means that neither field may change.
  bool handled;
  const char *first;  // the first field's text after the paste
  const char *second; // the second's
};

std::ostream &operator<<(std::ostream &out, const AimCase &c) {
  return out << c.name;
}

class EditAim : public FocusNavigation, public ::testing::WithParamInterface<AimCase> {};

TEST_P(EditAim, APostedCommandActsWhereTheKeysWereWhenItWasGiven) {
  const AimCase &c = GetParam();
  v::ClipboardNotification paste(1, "pasted");
  switch (c.aim) {
  case Aim::KEYS_THEN:
    gui->SetFocus(fields[0]);
    paste.AimAt(gui->GetFocus());
    break;
  case Aim::GONE: {
    auto *gone = Add(new v::GUITextField);
    paste.AimAt(gone);
    gui->RemoveView(gone); // the tree held its only reference
    // The notification does not keep its target alive: the aim reads as null once the field is
    // destroyed.
    EXPECT_EQ(paste.GetAim(), nullptr);
    break;
  }
  case Aim::NO_TEXT:
    paste.AimAt(AddProbe({0, 0, 10, 10}));
    break;
  case Aim::NOTHING:
    // Aiming at nothing still counts as aimed, which differs from making no call at all.
    paste.AimAt(nullptr);
    break;
  case Aim::NOT_AIMED:
    break;
  }
  // This is what separates a lost or empty aim from none. GetAim is null for the destroyed field
  // too, but being aimed keeps the paste from falling back to the focus.
  EXPECT_EQ(paste.IsAimed(), c.aim != Aim::NOT_AIMED);
  // Moves the keys to the second field before the command is handled, so a paste that followed the
  // current focus would show up there.
  gui->SetFocus(fields[1]);
  EXPECT_EQ(gui->HandleEditNotification(&paste), c.handled);
  EXPECT_EQ(fields[0]->GetText(), c.first);
  EXPECT_EQ(fields[1]->GetText(), c.second);
}

const AimCase kAimCases[] = {
    {"AtTheFieldThatHadTheKeys", Aim::KEYS_THEN, true, "pasted", ""},
    {"AtAFieldGoneSinceGoesNowhere", Aim::GONE, false, "", ""},
    {"AtAViewWithoutTextGoesNowhere", Aim::NO_TEXT, false, "", ""},
    {"AtNothingGoesNowhere", Aim::NOTHING, false, "", ""},
    {"NotAimedGoesToTheFocus", Aim::NOT_AIMED, true, "", "pasted"},
};

INSTANTIATE_TEST_SUITE_P(GUI, EditAim, ::testing::ValuesIn(kAimCases),
                         [](const ::testing::TestParamInfo<AimCase> &info) {
                           return std::string(info.param.name);
                         });

// --- hover -----------------------------------------------------------------------------------

TEST_F(GUITest, FrameTracksTheViewUnderTheMouseWhileTheWindowHasFocus) {
  Probe *a = AddProbe({10, 10, 50, 50});
  a->SetFlag(Flag::TracksHover, true);
  display->SetCursorPosition(20, 20);
  gui->RenderFrame();
  EXPECT_EQ(GUIView::hoveredView, a);
  // The hovered view is held by a reference besides the tree's, which is given back when the mouse
  // leaves.
  EXPECT_EQ(a->GetReferenceCount(), 2);
  display->SetCursorPosition(500, 500);
  gui->RenderFrame();
  EXPECT_EQ(GUIView::hoveredView, nullptr);
  EXPECT_EQ(a->GetReferenceCount(), 1);
  display->SetFocusedQuietly(false);
  // Back over the view, but the window no longer has the focus, so the frame leaves the hovered
  // view at null.
  display->SetCursorPosition(20, 20);
  gui->RenderFrame();
  EXPECT_EQ(GUIView::hoveredView, nullptr);
}

} // namespace

/*
 * Checks a GUICheckbox through its isChecked flag, the visibility and frame of its check mark
 * child, and a Toggles counter on toggledEvent. The mark's visibility has to match isChecked
 * however the state was reached: by constructor, by SetChecked or by a pointer release. Pointer
 * positions are given in root coordinates, so the box sits in an offset parent for those cases.
 */
#include "v/v_GUICheckbox.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using v::GUICheckbox;
using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// Gives back the reference held by the smart pointer, since views are reference counted and not
// deleted directly.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
template <class T> using Owned = std::unique_ptr<T, ViewDeleter>;

// The event carries no value, so this keeps a count and the last sender, and the tests read the
// new state from the box itself. It must stay in place while the box can fire, as the handler is
// built from its address.
struct Toggles {
  explicit Toggles(GUICheckbox &box) {
    box.toggledEvent.AddHandler(v::EventHandler<Toggles, v::VoidEventArg>(this, &Toggles::On));
  }
  bool On(void *sender, v::VoidEventArg &) {
    lastSender = sender;
    ++count;
    return false;
  }
  int count = 0;
  void *lastSender = nullptr;
};

TEST(Checkbox, IsBuiltUncheckedWithAHiddenCheckMarkChild) {
  Owned<GUICheckbox> box(new GUICheckbox);
  EXPECT_FALSE(box->isChecked);
  EXPECT_FALSE(box->manualState);
  EXPECT_TRUE(box->title.empty());
  EXPECT_EQ(box->fontSize, v::GUIDefaultFontSize);
  EXPECT_EQ(box->font, v::GUIDefaultFont);
  for (Flag f : {Flag::AcceptsPointer, Flag::TracksHover, Flag::DrawShade})
    EXPECT_TRUE(box->GetFlag(f)) << f;
  EXPECT_EQ(box->backgroundColor, v::GUITheme::Instance().GetColor("button.background.off"));
  EXPECT_EQ(box->foregroundColor, v::GUITheme::Instance().GetColor("default.foreground"));
  ASSERT_EQ(box->children.size(), 1u);
  EXPECT_EQ(box->FindView("icon"), box->checkMark);
  EXPECT_EQ(box->checkMark->kind, v::GUIStandardIcon::CHECK);
  EXPECT_FALSE(box->checkMark->GetFlag(Flag::Visible));
  // The mark's one reference is the box's, so the checkMark pointer is good while the box keeps
  // the child.
  EXPECT_EQ(box->checkMark->GetReferenceCount(), 1);

  Owned<GUICheckbox> checked(new GUICheckbox(true));
  EXPECT_TRUE(checked->isChecked);
  EXPECT_TRUE(checked->checkMark->GetFlag(Flag::Visible));
}

// The inset is 0.3 of the height and the side is what remains after two insets: height 20 gives 6
// and 20 - 12 = 8. Height 2 would give 0.6, which is raised to 1 and leaves a side of 0. The width
// of 120 plays no part, so the mark stays square at the left.
TEST(Checkbox, CheckMarkIsInsetByThreeTenthsOfTheHeightAtLeastOne) {
  struct Case {
    float height;
    glm::vec4 mark;
  } cases[] = {
      {10, {3, 3, 4, 4}},
      {20, {6, 6, 8, 8}},
      {2, {1, 1, 0, 0}},
      {30, {9, 9, 12, 12}},
  };
  for (const Case &c : cases) {
    Owned<GUICheckbox> box(new GUICheckbox);
    box->SetFrame({4, 7, 120, c.height});
    box->LayoutIfNeeded();
    const glm::vec4 mark = box->checkMark->frame;
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(mark[i], c.mark[i], 1e-5f) << "height " << c.height << " component " << i;
  }
  // Before any layout the default height 10 has placed it already.
  Owned<GUICheckbox> fresh(new GUICheckbox);
  EXPECT_EQ(fresh->checkMark->frame, glm::vec4(3, 3, 4, 4));
}

TEST(Checkbox, AReleaseInsideTogglesAndFiresOnceUnlessManual) {
  // The box at {10, 10, 100, 20} inside a parent at (50, 50): root x 60..160,
  // y 60..80.
  struct Case {
    // The whole frame is the target, title and edges included: x 160 toggles, 160.5 does not. With
    // manual state the event fires while the box stays unchecked, leaving the change to the
    // handler.
    std::string what;
    bool manual;
    float x, y;
    bool checkedAfter;
    int events;
  } cases[] = {
      {"inside", false, 70, 70, true, 1},
      {"over the title, right of the box", false, 150, 70, true, 1},
      {"bottom-right corner", false, 160, 80, true, 1},
      {"top-left corner", false, 60, 60, true, 1},
      {"just outside", false, 160.5f, 70, false, 0},
      {"manual state", true, 70, 70, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Owned<GUIView> root(new GUIView({50, 50, 300, 200}, {0, 0, 0, 0}));
    auto *box = new GUICheckbox;
    box->SetFrame({10, 10, 100, 20});
    root->AddView(box);
    // The parent holds its own reference after AddView, so the box stays valid until root goes.
    box->Release();
    box->manualState = c.manual;
    Toggles toggles(*box);
    box->OnPointerDown(0, 0, c.x, c.y);
    // A press by itself changes nothing; the toggle waits for the release.
    EXPECT_FALSE(box->isChecked);
    box->OnPointerUp(0, 0, c.x, c.y);
    EXPECT_EQ(box->isChecked, c.checkedAfter);
    EXPECT_EQ(box->checkMark->GetFlag(Flag::Visible), c.checkedAfter);
    EXPECT_EQ(toggles.count, c.events);
    // With no event the sender is still null, so there is nothing to compare.
    if (c.events) {
      EXPECT_EQ(toggles.lastSender, box);
    }
  }
}

TEST(Checkbox, SetCheckedShowsTheMarkSilently) {
  Owned<GUICheckbox> box(new GUICheckbox);
  Toggles toggles(*box);
  box->SetChecked(true);
  EXPECT_TRUE(box->isChecked);
  EXPECT_TRUE(box->checkMark->GetFlag(Flag::Visible));
  box->SetChecked(false);
  EXPECT_FALSE(box->checkMark->GetFlag(Flag::Visible));
  EXPECT_EQ(toggles.count, 0);
}

// Each scaling works from the current, already truncated size: 13 x 1.5 = 19.5 becomes 19, and
// going back gives 19 / 1.5 = 12.67, which becomes 12 and not the 13 it began with. Setting the
// same scale again leaves 19, since the ratio is then 1.
TEST(Checkbox, ScalingTruncatesTheTitleSizeEachTime) {
  Owned<GUICheckbox> box(new GUICheckbox);
  box->fontSize = 13;
  box->SetScale(1.5f);
  EXPECT_EQ(box->fontSize, 19);
  box->SetScale(1.5f);
  EXPECT_EQ(box->fontSize, 19);
  box->SetScale(1.0f);
  EXPECT_EQ(box->fontSize, 12);
  EXPECT_EQ(box->checkMark->scale, 1.0f);
}

} // namespace

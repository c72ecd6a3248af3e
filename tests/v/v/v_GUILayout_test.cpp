/*
 * Checks how layouts place and size the children of a view. A table of cases goes through one
 * parameterised test, which builds a view with its layout and children, runs a single layout pass
 * and compares the resulting frames exactly. The tests after it cover the settings and the `valid`
 * flag, which setters clear and a finished pass sets, then passes over nested and hidden views,
 * and creation by kind name. Frames are x, y, width, height; insets are top, bottom, left, right.
 * A parent keeps its own reference to an added child, so tests may drop theirs at once.
 */
#include "v/v_GUILayout.h"

#include "v/v_FactoryBase.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutRows.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIView.h"

#include <gmock/gmock.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using v::GUIAlignment;
using v::GUIInsets;
using v::GUISizeMode;
using v::GUIView;

// Short names for the table. A mode of 0 is none of these: it means that the child has no mode of
// its own and takes the layout's default.
constexpr std::int32_t FIXED = GUISizeMode::FIXED;
constexpr std::int32_t FILL = GUISizeMode::FILL;
constexpr std::int32_t WRAP = GUISizeMode::WRAP;

// Holds a view for the length of a test.
struct ViewDeleter {
  void operator()(GUIView *view) const { view->Release(); }
};
using ViewPtr = std::unique_ptr<GUIView, ViewDeleter>;

// The returned pointer holds the test's reference. It may go out of scope once the view has been
// added to a parent.
ViewPtr MakeView(const glm::vec4 &frame) {
  return ViewPtr(new GUIView(frame, {0, 0, 0, 0}));
}

enum class Kind { Stack, Vertical, Horizontal, Rows };

// Returns a new layout with one reference, which the tests hand to SetLayout and don't release
// themselves.
v::GUILayout *MakeLayout(Kind kind) {
  switch (kind) {
  case Kind::Stack:
    return new v::GUILayoutStack;
  case Kind::Vertical:
    return new v::GUILayoutVertical;
  case Kind::Horizontal:
    return new v::GUILayoutHorizontal;
  case Kind::Rows:
    return new v::GUILayoutRows;
  }
  // Reached only with a value outside the enumeration.
  return nullptr;
}

// What a row of the table says about a child. Fields that are left out stay empty, and an empty
// mode or alignment is filled in from the layout's defaults, so a row names only what it is about.
struct ChildSpec {
  glm::vec4 frame;
  // Width mode, height mode, width weight, height weight. In a column {0, FILL, 1, 3} takes three
  // shares of the height left over; in a row of children the same is written {FILL, 0, 3, 1}.
  GUISizeMode mode{};
  GUIAlignment align{};
  // Margins lie outside the child's frame: they move it and add to the space it uses, but its own
  // size doesn't include them.
  GUIInsets margins{};
  bool visible = true;
};

// One row of the table, with the input first and the result last. An example is the first row: of
// 100 units of height, 20 go to the fixed child and 2 * 10 to the gaps, which leaves 60. Weights 1
// and 3 split that into 15 and 45, and the tops come to 0, 20 + 10 = 30 and 30 + 15 + 10 = 55.
struct LayoutCase {
  std::string what;
  Kind kind;
  glm::vec2 viewSize;
  // With WRAP in a direction, the view's size there is a result and not a limit, so a FILL child
  // has nothing to share out and gets 0.
  GUISizeMode viewMode;
  GUIInsets padding;
  // Horizontal gap, then vertical gap. A column uses the second, a horizontal layout the first,
  // and rows use both: at width 100, two children of 40 and a gap of 10 take 90, and a third of 40
  // starts a new row.
  glm::vec2 spacing;
  // Along the direction of a column or a horizontal layout this moves the children as one block.
  // Two heights of 20 in 100 leave 60 free, so MIDDLE starts them at 30 and BOTTOM at 60. A FILL
  // child uses up the free space and the block starts at the top.
  GUIAlignment defaultAlignment;
  GUISizeMode defaultMode;
  std::vector<ChildSpec> children;
  // Differs from `viewSize` only where the view wraps. With padding {1, 2, 3, 4}, a widest child
  // of 50 gives 3 + 50 + 4 = 57, and the height is 1 + 2 + (10 + 1 + 1) + 5 + 20 = 40.
  glm::vec2 expectedViewSize;
  // One frame per child in the order of `children`, hidden ones included, as these stay in the
  // view and must keep the frame they had.
  std::vector<glm::vec4> expectedFrames;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's text for a failed case,
// instead of the bytes of the structure. It has to stay in the namespace of LayoutCase for that.
void PrintTo(const LayoutCase &c, std::ostream *os) {
  *os << c.what;
}

// Given openly in most rows, so that their expected positions count from the top left corner and
// don't depend on a default.
const GUIAlignment kTopLeft{GUIAlignment::LEFT, GUIAlignment::TOP};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, PlaceAndSizeTheVisibleChildren) {
  const LayoutCase &c = GetParam();
  ViewPtr view = MakeView({0, 0, c.viewSize.x, c.viewSize.y});
  view->SetSizeMode(c.viewMode);
  // The layout has to be in place before its settings are made, since they are written through
  // view->layout.
  view->SetLayout(MakeLayout(c.kind));
  view->layout->SetPadding(c.padding);
  view->layout->SetSpacing(c.spacing);
  view->layout->SetDefaultAlignment(c.defaultAlignment);
  view->layout->SetDefaultSizeMode(c.defaultMode);
  for (const ChildSpec &spec : c.children) {
    // This reference ends with each turn of the loop; the view's own keeps the child alive until
    // the frames are compared.
    ViewPtr child = MakeView(spec.frame);
    child->SetSizeMode(spec.mode);
    child->SetAlignment(spec.align);
    child->SetMargins(spec.margins);
    child->SetVisible(spec.visible);
    view->AddView(child.get());
  }

  // One pass has to be enough: sizes, positions and the wrapped size of the view are all read
  // after this single call.
  view->LayoutIfNeeded();

  EXPECT_EQ(glm::vec2(view->frame.z, view->frame.w), c.expectedViewSize);
  // Stops the test on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(view->children.size(), c.expectedFrames.size());
  for (std::size_t i = 0; i < c.expectedFrames.size(); ++i) {
    const glm::vec4 &got = view->children[i]->frame;
    const glm::vec4 &want = c.expectedFrames[i];
    EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z) &&
                std::isfinite(got.w))
        << "child " << i;
    // The comparison is exact on purpose. Rounding is part of the result: two FILL children in a
    // height of 5 get 2.5 each, rounded to 3, and the second starts at 3. Centred positions are
    // not rounded and may be 25.5.
    EXPECT_EQ(got, want) << "child " << i << " is {" << got.x << ", " << got.y << ", " << got.z
                         << ", " << got.w << "}, expected {" << want.x << ", " << want.y << ", "
                         << want.z << ", " << want.w << "}";
  }
  EXPECT_TRUE(view->layout->valid);
}

// Each row: what, layout, view size, view size mode, padding, spacing,
// default alignment, default size mode, children, expected view size,
// expected child frames.
const LayoutCase kCases[] = {
    {"vertical fixed and weighted fill", Kind::Vertical, {50, 100}, {}, {}, {0, 10}, kTopLeft,
     {},
     {{{0, 0, 10, 20}, {0, FIXED, 1, 1}},
      {{0, 0, 10, 0}, {0, FILL, 1, 1}},
      {{0, 0, 10, 0}, {0, FILL, 1, 3}}},
     {50, 100},
     {{0, 0, 10, 20}, {0, 30, 10, 15}, {0, 55, 10, 45}}},
    {"vertical centres fixed children by its default MIDDLE", Kind::Vertical, {50, 100}, {}, {},
     {0, 0}, {GUIAlignment::LEFT, GUIAlignment::MIDDLE}, {},
     {{{0, 0, 10, 20}}, {{0, 0, 10, 20}}},
     {50, 100},
     {{0, 30, 10, 20}, {0, 50, 10, 20}}},
    {"vertical moves fixed children down by its default BOTTOM", Kind::Vertical, {50, 100}, {},
     {}, {0, 0}, {GUIAlignment::LEFT, GUIAlignment::BOTTOM}, {},
     {{{0, 0, 10, 20}}, {{0, 0, 10, 20}}},
     {50, 100},
     {{0, 60, 10, 20}, {0, 80, 10, 20}}},
    {"vertical with a FILL child starts at the top whatever its alignment", Kind::Vertical,
     {50, 100}, {}, {}, {0, 0}, {GUIAlignment::LEFT, GUIAlignment::MIDDLE}, {},
     {{{0, 0, 10, 20}}, {{0, 0, 10, 0}, {0, FILL, 1, 1}}},
     {50, 100},
     {{0, 0, 10, 20}, {0, 20, 10, 80}}},
    {"FILL heights round half away from zero", Kind::Vertical, {50, 5}, {}, {}, {0, 0}, kTopLeft,
     {},
     {{{0, 0, 10, 0}, {0, FILL, 1, 1}}, {{0, 0, 10, 0}, {0, FILL, 1, 1}}},
     {50, 5},
     {{0, 0, 10, 3}, {0, 3, 10, 3}}},
    {"an invisible child counts for neither spacing nor WRAP and keeps its frame",
     Kind::Vertical, {50, 100}, {0, WRAP, 1, 1}, {}, {0, 10}, kTopLeft, {},
     {{{0, 0, 10, 20}}, {{5, 5, 50, 50}, {}, {}, {}, false}, {{0, 0, 10, 20}}},
     {50, 50},
     {{0, 0, 10, 20}, {5, 5, 50, 50}, {0, 30, 10, 20}}},
    {"vertical WRAP takes the widest child and the column with padding and margins",
     Kind::Vertical, {0, 0}, {WRAP, WRAP, 1, 1}, {1, 2, 3, 4}, {0, 5}, kTopLeft, {},
     {{{0, 0, 30, 10}, {}, {}, {1, 1, 2, 2}}, {{0, 0, 50, 20}}},
     {57, 40},
     {{5, 2, 30, 10}, {3, 18, 50, 20}}},
    {"a FILL child of a wrapping column gets height 0", Kind::Vertical, {50, 0}, {0, WRAP, 1, 1},
     {}, {0, 0}, kTopLeft, {},
     {{{0, 0, 10, 20}, {0, FIXED, 1, 1}}, {{0, 0, 10, 7}, {0, FILL, 1, 1}}},
     {50, 27},
     {{0, 0, 10, 20}, {0, 20, 10, 0}}},
    {"a default height mode of WRAP leaves FILL children their height", Kind::Vertical,
     {50, 100}, {}, {}, {0, 0}, kTopLeft, {0, WRAP, 1, 1},
     {{{0, 0, 10, 7}, {0, FILL, 1, 1}}},
     {50, 100},
     {{0, 0, 10, 7}}},
    {"children without a width mode take the layout's default", Kind::Vertical, {80, 100}, {},
     {0, 0, 5, 5}, {0, 0}, kTopLeft, {FILL, 0, 1, 1},
     {{{0, 0, 10, 10}}, {{0, 0, 10, 10}, {FIXED, 0, 1, 1}}},
     {80, 100},
     {{5, 0, 70, 10}, {5, 10, 10, 10}}},
    {"horizontal fixed and weighted fill", Kind::Horizontal, {100, 50}, {}, {}, {10, 0},
     kTopLeft, {},
     {{{0, 0, 20, 10}, {FIXED, 0, 1, 1}},
      {{0, 0, 0, 10}, {FILL, 0, 1, 1}},
      {{0, 0, 0, 10}, {FILL, 0, 3, 1}}},
     {100, 50},
     {{0, 0, 20, 10}, {30, 0, 15, 10}, {55, 0, 45, 10}}},
    {"horizontal centres fixed children by its default CENTER", Kind::Horizontal, {100, 50}, {},
     {}, {0, 0}, {GUIAlignment::CENTER, GUIAlignment::TOP}, {},
     {{{0, 0, 20, 10}}, {{0, 0, 20, 10}}},
     {100, 50},
     {{30, 0, 20, 10}, {50, 0, 20, 10}}},
    {"horizontal WRAP sums widths and gaps and takes the tallest child", Kind::Horizontal,
     {0, 0}, {WRAP, WRAP, 1, 1}, {1, 1, 2, 2}, {5, 0}, kTopLeft, {},
     {{{0, 0, 10, 8}}, {{0, 0, 20, 12}}},
     {39, 14},
     {{2, 1, 10, 8}, {17, 1, 20, 12}}},
    {"a FILL child of a wrapping row gets width 0", Kind::Horizontal, {0, 10}, {WRAP, 0, 1, 1},
     {}, {0, 0}, kTopLeft, {},
     {{{0, 0, 20, 10}}, {{0, 0, 7, 10}, {FILL, 0, 1, 1}}},
     {27, 10},
     {{0, 0, 20, 10}, {20, 0, 0, 10}}},
    {"stack WRAP width over two children with padding", Kind::Stack, {10, 10}, {WRAP, 0, 1, 1},
     {0, 0, 4, 4}, {0, 0}, kTopLeft, {},
     {{{0, 0, 30, 5}}, {{0, 0, 50, 5}}},
     {58, 10},
     {{4, 0, 30, 5}, {4, 0, 50, 5}}},
    {"stack fills, and places at the far edges past margins and padding", Kind::Stack,
     {100, 60}, {}, {2, 2, 2, 2}, {0, 0}, kTopLeft, {},
     {{{0, 0, 10, 10}, {FILL, FILL, 1, 1}, {}, {1, 1, 1, 1}},
      {{0, 0, 10, 10}, {}, {GUIAlignment::RIGHT, GUIAlignment::BOTTOM}, {0, 4, 0, 4}}},
     {100, 60},
     {{3, 3, 94, 54}, {84, 44, 10, 10}}},
    {"CENTER and MIDDLE positions stay fractional", Kind::Stack, {101, 61}, {}, {}, {0, 0},
     {GUIAlignment::CENTER, GUIAlignment::MIDDLE}, {},
     {{{0, 0, 50, 20}}},
     {101, 61},
     {{25.5f, 20.5f, 50, 20}}},
    {"rows wrap at the available width", Kind::Rows, {100, 0}, {0, WRAP, 1, 1}, {}, {10, 5},
     kTopLeft, {},
     {{{0, 0, 40, 10}}, {{0, 0, 40, 10}}, {{0, 0, 40, 10}}},
     {100, 25},
     {{0, 0, 40, 10}, {50, 0, 40, 10}, {0, 15, 40, 10}}},
    {"a child wider than a row stands alone and keeps its width", Kind::Rows, {100, 50}, {}, {},
     {0, 0}, kTopLeft, {},
     {{{0, 0, 40, 10}}, {{0, 0, 150, 10}}, {{0, 0, 40, 10}}},
     {100, 50},
     {{0, 0, 40, 10}, {0, 10, 150, 10}, {0, 20, 40, 10}}},
    {"rows with margins and padding take the tallest child of a row", Kind::Rows, {60, 50}, {},
     {1, 0, 2, 0}, {0, 3}, kTopLeft, {},
     {{{0, 0, 20, 10}, {}, {}, {2, 0, 1, 0}}, {{0, 0, 20, 4}}, {{0, 0, 20, 10}}},
     {60, 50},
     {{3, 3, 20, 10}, {23, 1, 20, 4}, {2, 16, 20, 10}}},
    {"rows WRAP with no visible child", Kind::Rows, {50, 50}, {0, WRAP, 1, 1}, {3, 4, 0, 0},
     {0, 2}, kTopLeft, {},
     {{{7, 7, 10, 10}, {}, {}, {}, false}},
     {50, 5},
     {{7, 7, 10, 10}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Layouts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) {
                           // Test names may hold only letters, digits and underscores, so each
                           // other character becomes an underscore. The names must also be unique:
                           // two rows whose texts differ in punctuation alone would clash.
                           std::string name;
                           for (char ch : info.param.what)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// --- the base class ------------------------------------------------------------------

TEST(LayoutSettings, ScaleMultipliesAndRoundsPaddingAndSpacing) {
  v::GUILayout layout;
  layout.SetPadding({3, 3, 5, 5});
  layout.SetSpacing({1, 1});
  // Set by hand, as no pass runs in this test; otherwise the flag would be false already and prove
  // nothing about SetScale.
  layout.valid = true;
  layout.SetScale(2);
  EXPECT_EQ(layout.padding, (GUIInsets{6, 6, 10, 10}));
  EXPECT_EQ(layout.spacing, glm::vec2(2, 2));
  EXPECT_EQ(layout.scale, 2.0f);
  EXPECT_FALSE(layout.valid);

  layout.valid = true;
  layout.SetScale(2); // the same scale: nothing
  EXPECT_EQ(layout.padding, (GUIInsets{6, 6, 10, 10}));
  EXPECT_TRUE(layout.valid);

  // 6 * 1.25 = 7.5 and 10 * 1.25 = 12.5 round away from zero; so does 2.5.
  layout.SetScale(2.5f);
  EXPECT_EQ(layout.padding, (GUIInsets{8, 8, 13, 13}));
  EXPECT_EQ(layout.spacing, glm::vec2(3, 3));
}

TEST(LayoutSettings, SettersInvalidateOnlyOnChangeAndNotTheParentView) {
  ViewPtr parent = MakeView({0, 0, 100, 100});
  ViewPtr view = MakeView({0, 0, 50, 50});
  parent->AddView(view.get());
  // A view has a layout from the start, so none is set here.
  v::GUILayout &layout = *view->layout;
  struct Step {
    const char *what;
    std::function<void()> change;
  };
  // Each step builds on the ones before it. The weight step repeats the mode of the step above and
  // changes the width weight from 1 to 2, which shows that a weight alone counts as a change.
  const Step steps[] = {
      {"padding", [&] { layout.SetPadding({1, 0, 0, 0}); }},
      {"spacing", [&] { layout.SetSpacing({0, 1}); }},
      {"size mode", [&] { layout.SetDefaultSizeMode({FILL, 0, 1, 1}); }},
      {"weight", [&] { layout.SetDefaultSizeMode({FILL, 0, 2, 1}); }},
      {"alignment", [&] { layout.SetDefaultAlignment({GUIAlignment::RIGHT, GUIAlignment::TOP}); }},
  };
  for (const Step &s : steps) {
    layout.valid = true;
    // The parent's flag is set as well, to show that changing a setting clears only the layout it
    // belongs to and doesn't climb to the view above.
    parent->layout->valid = true;
    s.change();
    EXPECT_FALSE(layout.valid) << s.what;
    EXPECT_TRUE(parent->layout->valid) << s.what;
    layout.valid = true;
    // The same values a second time are no change, so the flag must survive.
    s.change();
    EXPECT_TRUE(layout.valid) << s.what << " again";
  }
}

// Counts the calls of the layout hook and notes whether the layout was already marked valid at
// that moment.
class LayoutSpy : public GUIView {
public:
  using GUIView::GUIView;
  void OnLayout() override {
    ++layouts;
    validDuringHook = layout->valid;
  }
  int layouts = 0;
  bool validDuringHook = false;
};

TEST(LayoutSettings, ApplyMarksTheLayoutValidAfterItMovedTheChildren) {
  // The plain pointer is kept for reading the spy's own fields; `holder` owns the reference.
  auto *view = new LayoutSpy({0, 0, 100, 100}, {0, 0, 0, 0});
  ViewPtr holder(view);
  view->SetLayout(new v::GUILayoutVertical);
  ViewPtr child = MakeView({0, 0, 100, 10});
  view->AddView(child.get());
  child->SetY(50); // the layout moves it back, which clears `valid` again
  // Called directly and not through LayoutIfNeeded, so the count of hook calls below belongs to
  // exactly one run.
  view->layout->Apply(*view);
  EXPECT_EQ(child->frame.y, 0.0f);
  EXPECT_TRUE(view->layout->valid);
  EXPECT_EQ(view->layouts, 1);
  // Fixes the order inside Apply: children are moved first, then `valid` is set, then the hook
  // runs. Marking it earlier would be undone by the moves, and a hook that ran earlier would see
  // an invalid layout.
  EXPECT_TRUE(view->validDuringHook);
}

TEST(LayoutPass, AWrappingChildIsSizedBeforeItsParentPlacesItsSiblings) {
  ViewPtr root = MakeView({0, 0, 100, 200});
  root->SetLayout(new v::GUILayoutVertical);
  // Starts with height 0 and gets its height from its items. If the root placed its children
  // before the box was sized, `below` would end up at 0 instead of 3 * 10 = 30.
  ViewPtr box = MakeView({0, 0, 100, 0});
  box->SetLayout(new v::GUILayoutVertical);
  box->SetSizeMode({0, WRAP, 1, 1});
  ViewPtr below = MakeView({0, 0, 100, 10});
  root->AddView(box.get());
  root->AddView(below.get());
  for (int i = 0; i < 3; ++i) {
    ViewPtr item = MakeView({0, 0, 100, 10});
    box->AddView(item.get());
  }
  root->LayoutIfNeeded();
  EXPECT_EQ(box->frame.w, 30.0f);
  EXPECT_EQ(below->frame.y, 30.0f);
  EXPECT_TRUE(root->layout->valid);
  EXPECT_TRUE(box->layout->valid);

  // A new item grows the box and moves its sibling within one pass.
  ViewPtr item = MakeView({0, 0, 100, 10});
  // Only the box gets a new child, but the pass is started at the root: it has to reach the box,
  // grow it to 40 and then move `below`, all in one call.
  box->AddView(item.get());
  root->LayoutIfNeeded();
  EXPECT_EQ(below->frame.y, 40.0f);
}

TEST(LayoutPass, HiddenViewsAreNotLaidOut) {
  ViewPtr root = MakeView({0, 0, 100, 100});
  root->SetLayout(new v::GUILayoutVertical);
  ViewPtr child = MakeView({0, 0, 10, 10});
  // A position the column would change: had it run, the child would be at 0.
  child->SetY(40);
  root->AddView(child.get());
  root->SetVisible(false);
  root->LayoutIfNeeded();
  EXPECT_EQ(child->frame.y, 40.0f);
  // The skipped layout is still marked as not done, so the work isn't lost for a later pass.
  EXPECT_FALSE(root->layout->valid);
}

// --- factories -------------------------------------------------------------------------

TEST(Factories, EveryLayoutKindAndThePlainViewAreRegistered) {
  // Pairs a kind name with the exact class it must produce.
  struct Entry {
    std::string kind;
    std::type_index type;
  };
  const Entry layouts[] = {
      {"layout", typeid(v::GUILayout)},
      {"stack", typeid(v::GUILayoutStack)},
      {"vertical", typeid(v::GUILayoutVertical)},
      {"horizontal", typeid(v::GUILayoutHorizontal)},
      {"rows", typeid(v::GUILayoutRows)},
  };
  using LayoutFactories = v::FactoryBase<v::GUILayout>;
  for (const Entry &e : layouts) {
    // A created layout comes with one reference, so the deleter releases it and doesn't call
    // delete.
    std::unique_ptr<v::GUILayout, void (*)(v::GUILayout *)> made(
        LayoutFactories::CreateKind(e.kind), [](v::GUILayout *l) {
          if (l)
            l->Release();
        });
    ASSERT_NE(made, nullptr) << e.kind;
    // typeid of the dereferenced pointer gives the class of the object itself, so a kind that
    // produced its base class would fail here.
    EXPECT_EQ(std::type_index(typeid(*made)), e.type) << e.kind;
    EXPECT_EQ(made->GetReferenceCount(), 1) << e.kind;
    EXPECT_FALSE(made->valid) << e.kind;
    EXPECT_EQ(made->defaultAlignment, (GUIAlignment{1, 1})) << e.kind;
    // The way back from object to name has to agree with the entry used to create it, both through
    // the lookup and in the map by class.
    EXPECT_EQ(LayoutFactories::GetKindName(*made), e.kind);
    EXPECT_EQ(LayoutFactories::GetClassKinds().at(e.type), e.kind);
  }
  // An unknown name gives a null pointer, so callers have to check the result.
  EXPECT_EQ(LayoutFactories::CreateKind("Stack"), nullptr); // names are case-sensitive

  ViewPtr view(v::FactoryBase<GUIView>::CreateKind("view"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::type_index(typeid(*view)), std::type_index(typeid(GUIView)));
  EXPECT_EQ(view->frame, glm::vec4(0, 0, 100, 10));
  EXPECT_EQ(v::FactoryBase<GUIView>::GetKindName(*view), "view");
  // The two registries are apart.
  EXPECT_EQ(v::FactoryBase<GUIView>::CreateKind("stack"), nullptr);
}

} // namespace

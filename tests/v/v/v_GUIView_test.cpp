/*
 * Exercises the view tree without drawing: ownership, flags, geometry setters, scaling, hit
 * testing, coordinates, pointer dispatch and lazy layout. Recording views and layouts write their
 * hooks and destruction into a journal shared by one test, and the tests compare it to prove the
 * order of calls as well as the result. Most tests build a small tree, mark its layouts valid and
 * clear the journal, so that what they find afterwards comes from the call under test. Views that
 * the test keeps a reference to are released in TearDown, while the others live and die with their
 * parent. The journal therefore has to outlive all of them.
 */
#include "v/v_GUIView.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILayout.h"
#include "v/v_GUITheme.h"
#include "v/v_Texture.h"

#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

using v::GUIView;
using Flag = v::GUIViewFlag::Type;

// What the views of one test went through, in order.
using Journal = std::vector<std::string>;

// A view that writes its hooks into a journal.
class Recorder : public GUIView {
public:
  // The background is fully transparent and the name is set in the body because it is a member of
  // the base class. The journal is kept by reference and is still written to from the destructor.
  Recorder(const std::string &n, const glm::vec4 &f, Journal &journal)
      : GUIView(f, {0, 0, 0, 0}), journal_(journal) {
    name = n;
  }
  // The base class, and with it the name, is still intact while this body runs, and the base
  // destructor that releases the children follows. A parent's entry therefore comes before those
  // of the children that die with it.
  ~Recorder() override { journal_.push_back("destroyed " + name); }

  void OnAttach() override { journal_.push_back("attach " + name); }
  void OnDetach() override {
    // The suffix appears only if the parent is still set, so a plain "detach kept" in an expected
    // journal also proves that the parent was cleared first.
    journal_.push_back("detach " + name + (parent ? " with parent" : ""));
  }
  // Only records: neither the base hook is called nor the layout marked valid here. That a second
  // layout pass stays silent is therefore the doing of the code that calls this hook.
  void OnLayout() override { journal_.push_back("layout " + name); }
  void SetScale(float s) override {
    // Written before the call is passed on, so a parent's entry precedes those of the children
    // that the base class scales in turn. The base call is needed for the frame, margins and
    // layout to change at all.
    journal_.push_back("scale " + name + " " + std::to_string(s));
    GUIView::SetScale(s);
  }
  void OnPointerDown(std::uint32_t id, std::uint32_t b, float x, float y) override {
    Pointer("down", id, b, x, y);
  }
  void OnPointerHover(std::uint32_t id, std::uint32_t b, float x, float y) override {
    Pointer("hover", id, b, x, y);
  }
  void OnPointerMove(std::uint32_t id, std::uint32_t b, float x, float y) override {
    Pointer("move", id, b, x, y);
  }
  void OnPointerUp(std::uint32_t id, std::uint32_t b, float x, float y) override {
    Pointer("up", id, b, x, y);
  }
  void OnPointerCancel(std::uint32_t id, std::uint32_t b, float x, float y) override {
    Pointer("cancel", id, b, x, y);
  }

private:
  // Gives entries such as "down 1 2 10,7": handler, id, button, then the position. Coordinates are
  // cut to whole numbers, so fractions would not show in a comparison.
  void Pointer(const char *what, std::uint32_t id, std::uint32_t b, float x, float y) {
    journal_.push_back(std::string(what) + " " + std::to_string(id) + " " + std::to_string(b) +
                       " " + std::to_string(static_cast<int>(x)) + "," +
                       std::to_string(static_cast<int>(y)));
  }
  Journal &journal_;
};

// A layout whose destruction is journalled.
class RecordedLayout : public v::GUILayout {
public:
  RecordedLayout(const std::string &n, Journal &journal) : name_(n), journal_(journal) {}
  // The entry marks the moment the last reference is dropped, which is how a test sees whether a
  // replaced layout was released.
  ~RecordedLayout() override { journal_.push_back("destroyed " + name_); }

private:
  std::string name_;
  Journal &journal_;
};

// Counts frameChanged.
struct FrameEvents {
  // The handler refers to this counter by address and is not removed again, so the view's frame
  // must not change once the counter is gone.
  explicit FrameEvents(GUIView &view) {
    view.frameChanged.AddHandler(
        v::EventHandler<FrameEvents, v::VoidEventArg>(this, &FrameEvents::On));
  }
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

class ViewTree : public ::testing::Test {
protected:
  // A new view owned by the test (released at the end unless handed over).
  Recorder *Make(const std::string &n, const glm::vec4 &f = {0, 0, 10, 10}) {
    // The creator's reference stays with the test. A view made here and then added to a parent has
    // a count of 2 and survives its removal from that parent.
    auto *view = new Recorder(n, f, journal);
    owned.push_back(view);
    return view;
  }
  // A child added to the parent; the creator's reference is dropped, so the
  // parent owns it.
  Recorder *Child(GUIView *parent, const std::string &n, const glm::vec4 &f = {0, 0, 10, 10}) {
    auto *view = new Recorder(n, f, journal);
    parent->AddView(view);
    // This has to come after AddView: released earlier, the view would lose its last reference and
    // be destroyed before the parent could take it.
    view->Release();
    return view;
  }
  void TearDown() override {
    // Goes backwards, so views made later lose the test's reference first. It runs before the
    // fixture's members are destroyed, which the destructors need because they still write to the
    // journal.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
      (*it)->Release();
  }
  // Sets the mark without running a layout. A new layout starts out invalid, so without this step
  // a test could not tell a fresh invalidation from the initial state.
  static void Validate(GUIView *view) { view->layout->valid = true; }

  Journal journal;
  std::vector<GUIView *> owned;
};

// --- construction and flags -----------------------------------------------------------

TEST(ViewDefaults, PlainViewHasTheDocumentedState) {
  GUIView view;
  EXPECT_EQ(view.frame, glm::vec4(0, 0, 100, 10));
  // The value sets bits 0, 1, 11, 14 and 17. The checks below name four flags that are on and one
  // that is off.
  EXPECT_EQ(view.flags, 0x24803u);
  EXPECT_TRUE(view.GetFlag(v::GUIViewFlag::Visible));
  EXPECT_TRUE(view.GetFlag(v::GUIViewFlag::Enabled));
  EXPECT_TRUE(view.GetFlag(v::GUIViewFlag::Focusable));
  EXPECT_TRUE(view.GetFlag(v::GUIViewFlag::HoverHighlight));
  EXPECT_FALSE(view.GetFlag(v::GUIViewFlag::ClipChildren));
  EXPECT_EQ(view.backgroundColor, v::GUITheme::Instance().GetColor("default.background"));
  EXPECT_EQ(view.scale, 1.0f);
  EXPECT_EQ(view.sizeMode, (v::GUISizeMode{0, 0, 1, 1}));
  EXPECT_EQ(view.alignment, (v::GUIAlignment{0, 0}));
  ASSERT_NE(view.layout, nullptr);
  EXPECT_FALSE(view.layout->valid);
  // The count starts at 1 for the creator. This view lives on the stack and ends with its scope,
  // so nobody releases that reference.
  EXPECT_EQ(view.GetReferenceCount(), 1);
}

TEST(ViewDefaults, ThemeColoursAreCopiedAtConstruction) {
  v::GUITheme &theme = v::GUITheme::Instance();
  // The theme is a single instance shared by all tests, so the old colour is remembered and put
  // back before the checks.
  const glm::vec4 before = theme.GetColor("default.outline");
  GUIView early;
  theme.SetColor("default.outline", {0.1f, 0.2f, 0.3f, 1});
  GUIView late;
  theme.SetColor("default.outline", before);
  EXPECT_EQ(early.outlineColor, before);
  // The telling check: the theme has its old colour again by now, yet this view keeps the one that
  // was set when it was built.
  EXPECT_EQ(late.outlineColor, glm::vec4(0.1f, 0.2f, 0.3f, 1));
}

TEST(ViewFlags, BitsAbove17AreOutOfRange) {
  GUIView view;
  // There are 18 flags, numbered 0 to 17, so 18 is the first index past the end. The last check of
  // the test shows that the refused write changed no bit.
  EXPECT_THROW(view.SetFlag(18, true), std::out_of_range);
  EXPECT_THROW(view.GetFlag(18), std::out_of_range);
  EXPECT_THROW(view.GetFlag(-1), std::out_of_range);
  EXPECT_THROW(view.HitTest({0, 0}, 19), std::out_of_range);
  // Any is accepted although HitTest checks its flag argument, so it is handled apart from the bit
  // numbers.
  EXPECT_NO_THROW(view.HitTest({0, 0}, v::GUIViewFlag::Any));
  EXPECT_EQ(view.flags, 0x24803u);
}

TEST(ViewFlags, ResetKeepsOnlyTheHighlightBits) {
  GUIView view;
  // 0x3ffff covers bits 0 to 17. Taking out the defaults leaves 0x1b7fc, which includes bits 6 and
  // 7. The reset turns the defaults on and clears the rest except those two, giving 0x248c3.
  view.flags = 0x3ffffu & ~0x24803u; // every default bit off, every other on
  view.ResetFlags();
  // Bits 6 (DrawHighlight), 7 (DrawHighlightOutline) and the defaults remain.
  EXPECT_EQ(view.flags, 0x24803u | 0xc0u);
}

// --- tree ------------------------------------------------------------------------

TEST_F(ViewTree, AddViewAdoptsTheChildAndInvalidatesBothLayouts) {
  // Three levels are needed to see the invalidation travel past the direct parent up to the root.
  Recorder *root = Make("root");
  Recorder *parent = Child(root, "parent");
  Recorder *child = Make("child");
  Validate(root);
  Validate(parent);
  journal.clear();
  parent->AddView(child);
  EXPECT_EQ(child->parent, parent);
  EXPECT_THAT(parent->children, ElementsAre(child));
  // One reference belongs to the test and one to the parent.
  EXPECT_EQ(child->GetReferenceCount(), 2);
  // The scale comes first, the attach hook after the child is in place.
  EXPECT_THAT(journal, ElementsAre("scale child 1.000000", "attach child"));
  EXPECT_FALSE(parent->layout->valid);
  EXPECT_FALSE(root->layout->valid);
}

TEST_F(ViewTree, ChildAddedUnderAScaledParentTakesTheScale) {
  Recorder *parent = Make("parent", {0, 0, 400, 400});
  parent->SetScale(2);
  Recorder *child = Make("child", {0, 0, 100, 20});
  // Written to the field directly, so no setter runs before the view is added.
  child->margins = {1, 2, 3, 4};
  FrameEvents events(*child);
  parent->AddView(child);
  // The child goes from scale 1 to 2, so its frame and margins are multiplied by 2 / 1: 100 x 20
  // becomes 200 x 40. Both change, but frameChanged fires once.
  EXPECT_EQ(child->frame, glm::vec4(0, 0, 200, 40));
  EXPECT_EQ(child->margins, (v::GUIInsets{2, 4, 6, 8}));
  EXPECT_EQ(child->scale, 2.0f);
  EXPECT_EQ(events.count, 1);
}

TEST_F(ViewTree, AddingAViewThatHasAParentIsRefused) {
  Recorder *a = Make("a");
  Recorder *b = Make("b");
  Recorder *child = Child(a, "child");
  // Emptied first so that the message found at the end cannot stem from an earlier test. The level
  // is set as well, because a stricter one could drop the message.
  qvtest::LogCapture::Get().Clear();
  v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_DEBUG);
  Validate(b);
  b->AddView(child);
  b->AddViewFirst(child);
  b->InsertView(0, child);
  EXPECT_EQ(child->parent, a);
  EXPECT_TRUE(b->children.empty());
  // A refused add must not take a reference, or the child would never be destroyed. The layout of
  // b stays valid for the same reason: nothing about it changed.
  EXPECT_EQ(child->GetReferenceCount(), 1);
  EXPECT_TRUE(b->layout->valid);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "v::GUIView::AddView: Adding view that already has parent"));
}

TEST_F(ViewTree, AddingAViewIntoItsOwnSubtreeIsRefused) {
  Recorder *root = Make("root");
  Recorder *mid = Child(root, "mid");
  Recorder *leaf = Child(mid, "leaf");
  root->AddView(root);
  // Would close the ring root, mid, leaf, root. With reference counting its members would keep
  // each other alive for ever, and a recursive walk over the children would not end.
  leaf->AddView(root);
  leaf->AddView(nullptr);
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_TRUE(leaf->children.empty());
  EXPECT_THAT(root->children, ElementsAre(mid));
}

TEST_F(ViewTree, InsertPositions) {
  struct Case {
    std::size_t index;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {0, {"new", "a", "b"}},
      {1, {"a", "new", "b"}},
      {2, {"a", "b", "new"}}, // equal to the count: appended
      {7, {"a", "b", "new"}},
  };
  for (const Case &c : cases) {
    // Each case gets a parent of its own, so an insertion cannot shift the positions of the next
    // case.
    Recorder *parent = Make("parent");
    Child(parent, "a");
    Child(parent, "b");
    Recorder *view = Make("new");
    parent->InsertView(c.index, view);
    std::vector<std::string> names;
    // Names are compared instead of pointers because the table is written before the views exist.
    for (GUIView *child : parent->children)
      names.push_back(child->name);
    EXPECT_EQ(names, c.order) << "index " << c.index;
    EXPECT_EQ(view->parent, parent);
  }
  Recorder *parent = Make("first");
  Child(parent, "a");
  Recorder *front = Make("front");
  parent->AddViewFirst(front);
  EXPECT_EQ(parent->children.front(), front);
}

TEST_F(ViewTree, RemoveViewDetachesAndDropsTheParentsReference) {
  Recorder *root = Make("root");
  Recorder *parent = Child(root, "parent");
  Child(parent, "a");
  // Held by the test too, so it outlives its removal, while "a" belongs to the parent alone. The
  // journal shows the difference: "kept" is detached, "a" is detached and then destroyed.
  Recorder *kept = Make("kept");
  parent->AddView(kept);
  Validate(root);
  Validate(parent);
  journal.clear();
  parent->RemoveView(kept);
  parent->RemoveViewAt(0); // "a", whose only reference was the parent's
  // The parent is cleared before the detach hook runs.
  EXPECT_THAT(journal, ElementsAre("detach kept", "detach a", "destroyed a"));
  EXPECT_EQ(kept->parent, nullptr);
  EXPECT_EQ(kept->GetReferenceCount(), 1);
  EXPECT_TRUE(parent->children.empty());
  EXPECT_FALSE(parent->layout->valid);
  EXPECT_FALSE(root->layout->valid);
}

TEST_F(ViewTree, RemovingWhatIsNotAChildChangesNothing) {
  Recorder *parent = Make("parent");
  Recorder *child = Child(parent, "child");
  Recorder *stranger = Make("stranger");
  Validate(parent);
  journal.clear();
  parent->RemoveView(stranger);
  // Equal to the number of children, so it is the first index past the end.
  parent->RemoveViewAt(1);
  // The largest index would wrap round to 0 in a comparison that adds 1 to it, and could then pass
  // as valid.
  parent->RemoveViewAt(std::numeric_limits<std::size_t>::max());
  EXPECT_THAT(parent->children, ElementsAre(child));
  EXPECT_TRUE(parent->layout->valid);
  EXPECT_TRUE(journal.empty());
}

TEST_F(ViewTree, RemoveAllViewsDetachesEveryChildInOrder) {
  Recorder *parent = Make("parent");
  Child(parent, "a");
  Child(parent, "b");
  journal.clear();
  parent->RemoveAllViews();
  // The entries alternate: one child is detached and released completely before the next is
  // touched.
  EXPECT_THAT(journal, ElementsAre("detach a", "destroyed a", "detach b", "destroyed b"));
  EXPECT_TRUE(parent->children.empty());
}

TEST_F(ViewTree, DestroyingAChildTakesItOutOfItsParent) {
  Recorder *root = Make("root");
  Recorder *parent = Child(root, "parent");
  Recorder *child = Make("child");
  parent->AddView(child);
  Child(child, "grandchild");
  // Something else drops the parent's reference while the view lives on.
  child->Release();
  Validate(root);
  Validate(parent);
  journal.clear();
  // The release below is made by hand, so the view must leave the list or TearDown would release
  // it a second time.
  owned.erase(std::find(owned.begin(), owned.end(), child));
  child->Release();
  // Its own children are released without the detach hook.
  EXPECT_THAT(journal, ElementsAre("destroyed child", "destroyed grandchild"));
  EXPECT_TRUE(parent->children.empty());
  EXPECT_FALSE(parent->layout->valid);
  EXPECT_FALSE(root->layout->valid);
}

TEST_F(ViewTree, DestroyingTheHoveredViewClearsIt) {
  Recorder *view = Make("view");
  // The static pointer holds no reference of its own, so it would be left dangling if the
  // destructor did not clear it.
  GUIView::hoveredView = view;
  // The only entry is the view released on the next line, and TearDown must not touch it again.
  owned.clear();
  view->Release();
  EXPECT_EQ(GUIView::hoveredView, nullptr);
}

TEST_F(ViewTree, FindViewAndTags) {
  Recorder *root = Make("root");
  // The root carries the tag as well, to show that a search starts below the view it is called on.
  root->tags["advanced"] = true;
  Recorder *a = Child(root, "label");
  Recorder *a1 = Child(a, "a1");
  Recorder *b = Child(root, "label"); // the same name: FindView takes the first
  a->tags["advanced"] = false;        // any value counts
  a1->tags["advanced"] = true;
  // Even zero counts as tagged: the search asks whether the key is there, not what it holds.
  b->tags["advanced"] = 0;
  Child(b, "untagged");
  EXPECT_EQ(root->FindView("label"), a);
  EXPECT_EQ(root->FindView("a1"), nullptr); // direct children only
  // The comparison is case sensitive.
  EXPECT_EQ(root->FindView("Label"), nullptr);
  std::vector<GUIView *> found;
  root->FindViewsWithTag(found, "advanced");
  EXPECT_THAT(found, ElementsAre(a, a1, b)); // pre-order, never the root
  found.clear();
  root->FindViewsWithTag(found, "index");
  EXPECT_TRUE(found.empty());
}

TEST_F(ViewTree, GetGuiIsNullOutsideAGuiRoot) {
  Recorder *root = Make("root");
  // Two levels deep, so the search has to climb through the parents and ends with null when it
  // runs out of them.
  Recorder *leaf = Child(Child(root, "mid"), "leaf");
  EXPECT_EQ(leaf->GetGUI(), nullptr);
  EXPECT_EQ(root->GetGUI(), nullptr);
}

TEST_F(ViewTree, VisibleInTreeNeedsEveryAncestor) {
  Recorder *root = Make("root");
  Recorder *mid = Child(root, "mid");
  Recorder *leaf = Child(mid, "leaf");
  EXPECT_TRUE(leaf->IsVisibleInTree());
  // The leaf's own flag stays on. It becomes invisible because an ancestor is hidden, while the
  // root above is unaffected.
  mid->SetVisible(false);
  EXPECT_FALSE(leaf->IsVisibleInTree());
  EXPECT_TRUE(root->IsVisibleInTree());
}

TEST_F(ViewTree, EnabledRecursiveReachesEveryDescendant) {
  Recorder *root = Make("root");
  // The leaf is a grandchild, so a call that stopped at direct children would fail here.
  Recorder *leaf = Child(Child(root, "mid"), "leaf");
  root->SetEnabledRecursive(false);
  EXPECT_FALSE(root->GetFlag(v::GUIViewFlag::Enabled));
  EXPECT_FALSE(leaf->GetFlag(v::GUIViewFlag::Enabled));
  root->SetEnabledRecursive(true);
  EXPECT_TRUE(leaf->GetFlag(v::GUIViewFlag::Enabled));
}

// --- geometry setters ----------------------------------------------------------------

TEST_F(ViewTree, SettersFireAndInvalidateAsDocumented) {
  // One row per setter: whether frameChanged fires and whether the view's own layout becomes
  // invalid. The parent's layout is expected to become invalid in all of them. In this table a new
  // size fires and a new position alone does not, while alignment and visibility concern the
  // parent's layout only.
  struct Case {
    const char *setter;
    std::function<void(GUIView &)> change;
    bool fires;
    bool invalidatesOwn;
  };
  const Case cases[] = {
      {"SetFrame", [](GUIView &v) { v.SetFrame({1, 2, 3, 4}); }, true, true},
      {"SetSize", [](GUIView &v) { v.SetSize({3, 4}); }, true, true},
      {"SetWidth", [](GUIView &v) { v.SetWidth(3); }, true, true},
      {"SetHeight", [](GUIView &v) { v.SetHeight(4); }, true, true},
      {"SetPosition", [](GUIView &v) { v.SetPosition({1, 2}); }, false, true},
      {"SetX", [](GUIView &v) { v.SetX(1); }, false, true},
      {"SetY", [](GUIView &v) { v.SetY(2); }, false, true},
      {"SetMargins", [](GUIView &v) { v.SetMargins({1, 0, 0, 0}); }, false, true},
      {"SetSizeMode", [](GUIView &v) { v.SetSizeMode({v::GUISizeMode::FILL, 0, 1, 1}); }, false,
       true},
      {"SetAlignment", [](GUIView &v) { v.SetAlignment({v::GUIAlignment::RIGHT, 0}); }, false,
       false},
      {"SetVisible", [](GUIView &v) { v.SetVisible(false); }, false, false},
  };
  for (const Case &c : cases) {
    Recorder *parent = Make("parent");
    Recorder *view = Child(parent, "view");
    FrameEvents events(*view);
    // Adding the child has just invalidated the parent's layout, so both are marked valid right
    // before the change.
    Validate(parent);
    Validate(view);
    c.change(*view);
    EXPECT_EQ(events.count, c.fires ? 1 : 0) << c.setter;
    EXPECT_EQ(view->layout->valid, !c.invalidatesOwn) << c.setter;
    EXPECT_FALSE(parent->layout->valid) << c.setter;

    // The same value again changes nothing.
    Validate(parent);
    Validate(view);
    // Setters compare with the stored value first. A second SetWidth(3) leaves the count at 1 and
    // both layouts valid, which keeps repeated calls from causing new layout passes.
    c.change(*view);
    EXPECT_EQ(events.count, c.fires ? 1 : 0) << c.setter << " again";
    EXPECT_TRUE(view->layout->valid) << c.setter << " again";
    EXPECT_TRUE(parent->layout->valid) << c.setter << " again";
  }
}

TEST_F(ViewTree, FrameChangedFiresAfterTheFrameIsStored) {
  Recorder *view = Make("view");
  glm::vec4 seen{0};
  struct Reader {
    GUIView *view;
    glm::vec4 *seen;
    bool On(void *, v::VoidEventArg &) {
      *seen = view->frame;
      return false;
    }
  } reader{view, &seen};
  view->frameChanged.AddHandler(v::EventHandler<Reader, v::VoidEventArg>(&reader, &Reader::On));
  // The handler copies the frame as it finds it. Had the event fired before the new width was
  // stored, it would see 10 instead of 42, and had it not fired at all, the copy would still be
  // zero.
  view->SetWidth(42);
  EXPECT_EQ(seen, glm::vec4(0, 0, 42, 10));
}

TEST_F(ViewTree, NanNeverComparesEqual) {
  Recorder *view = Make("view");
  FrameEvents events(*view);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  view->SetWidth(nan);
  // NaN is not equal to itself, so the check for an unchanged value never holds and the second
  // call fires as well.
  view->SetWidth(nan);
  EXPECT_EQ(events.count, 2);
}

TEST_F(ViewTree, SetLayoutTakesOverTheCallersReference) {
  Recorder *view = Make("view");
  // Done before the layout is set, so that the new layout has a scale to catch up with.
  view->SetScale(2);
  journal.clear();
  auto *first = new RecordedLayout("first", journal);
  first->padding = {1, 1, 1, 1};
  view->SetLayout(first);
  EXPECT_EQ(view->layout, first);
  // Still 1: the view keeps the caller's reference instead of adding its own, so the caller must
  // not release the layout afterwards.
  EXPECT_EQ(first->GetReferenceCount(), 1);
  EXPECT_EQ(first->scale, 2.0f);
  // The padding of 1 was given at scale 1 and is multiplied by 2 when the layout takes on the
  // view's scale.
  EXPECT_EQ(first->padding, (v::GUIInsets{2, 2, 2, 2}));
  EXPECT_FALSE(first->valid);

  first->valid = true;
  // Without the check for the same layout, releasing the old one here would destroy the very
  // layout being set.
  view->SetLayout(first); // the same layout: nothing happens
  EXPECT_TRUE(first->valid);
  EXPECT_EQ(first->GetReferenceCount(), 1);

  // The view held the last reference to the first layout, so replacing it destroys it at once.
  view->SetLayout(new RecordedLayout("second", journal));
  EXPECT_THAT(journal, ElementsAre("destroyed first"));
  // Null does not leave the view without a layout, so code that reads view->layout needs no null
  // check after this call.
  view->SetLayout(nullptr);
  EXPECT_NE(view->layout, nullptr);
}

TEST_F(ViewTree, ScalingMultipliesFrameAndMarginsAndReachesTheTree) {
  Recorder *parent = Make("parent", {10, 20, 30, 40});
  Recorder *child = Child(parent, "child", {1, 2, 3, 4});
  parent->layout->SetPadding({3, 3, 5, 5});
  parent->SetMargins({1, 2, 3, 4});
  FrameEvents events(*parent);
  journal.clear();
  parent->SetScale(1.5f);
  // Each part is multiplied by 1.5 and keeps its fraction, as the child's frame and the margins
  // below show.
  EXPECT_EQ(parent->frame, glm::vec4(15, 30, 45, 60)); // not rounded
  EXPECT_EQ(parent->margins, (v::GUIInsets{1.5f, 3, 4.5f, 6}));
  EXPECT_EQ(events.count, 1);
  EXPECT_EQ(child->frame, glm::vec4(1.5f, 3, 4.5f, 6));
  // Padding is rounded to whole numbers, unlike frames: 3 * 1.5 = 4.5 becomes 5 and 5 * 1.5 = 7.5
  // becomes 8.
  EXPECT_EQ(parent->layout->padding, (v::GUIInsets{5, 5, 8, 8})); // rounded half away
  EXPECT_THAT(journal, ElementsAre("scale parent 1.500000", "scale child 1.500000"));
}

TEST_F(ViewTree, AnUnchangedScaleStillReachesChildrenAndLayout) {
  Recorder *parent = Make("parent", {0, 0, 30, 40});
  Recorder *child = Child(parent, "child", {0, 0, 10, 10});
  // Out of step with the view, as after a layout was swapped in by hand.
  parent->layout->scale = 2.0f;
  parent->layout->padding = {4, 4, 4, 4};
  FrameEvents events(*parent);
  journal.clear();
  // The view is already at 1, so its frame stays and no event fires. The call is passed on
  // regardless, and the layout works out its own factor of 1 / 2, which turns the padding of 4
  // into 2.
  parent->SetScale(1.0f);
  EXPECT_EQ(events.count, 0);
  EXPECT_EQ(parent->frame, glm::vec4(0, 0, 30, 40));
  EXPECT_THAT(journal, ElementsAre("scale parent 1.000000", "scale child 1.000000"));
  EXPECT_EQ(parent->layout->scale, 1.0f);
  EXPECT_EQ(parent->layout->padding, (v::GUIInsets{2, 2, 2, 2}));
  EXPECT_EQ(child->frame, glm::vec4(0, 0, 10, 10));
}

// --- hit testing ---------------------------------------------------------------------

TEST_F(ViewTree, HitTest) {
  // root {0, 0, 100, 100}; a {10, 10, 40, 40}; b overlaps a and is added
  // last; c lies outside its parent a; d sits in a disabled box.
  Recorder *root = Make("root", {0, 0, 100, 100});
  Recorder *a = Child(root, "a", {10, 10, 40, 40});
  Recorder *b = Child(root, "b", {30, 30, 40, 40});
  Recorder *c = Child(a, "c", {60, 0, 10, 10}); // root coordinates 70..80, 10..20
  Recorder *box = Child(root, "box", {0, 80, 20, 20});
  Child(box, "d", {0, 0, 20, 20});
  // The child "d" stays enabled itself. A point over both falls through to the root because a
  // disabled view is skipped together with what it contains.
  box->SetFlag(v::GUIViewFlag::Enabled, false);
  b->SetFlag(v::GUIViewFlag::AcceptsPointer, true);

  // The point is in the space of the root's frame. The flag is a bit number that the view found
  // must have set, or Any for no such demand.
  struct Case {
    glm::vec2 point;
    std::int32_t flag;
    GUIView *expected;
  };
  const Case cases[] = {
      {{5, 5}, Flag::Any, root},
      {{100, 100}, Flag::Any, root}, // right and bottom edges are inside
      {{100.01f, 50}, Flag::Any, nullptr},
      {{-0.01f, 50}, Flag::Any, nullptr},
      {{15, 15}, Flag::Any, a},
      {{50, 15}, Flag::Any, a}, // a child's right edge is inside it too
      {{50, 50}, Flag::Any, b}, // a's bottom-right corner lies under b, asked first
      {{35, 35}, Flag::Any, b},
      {{70, 70}, Flag::Any, b},
      {{75, 15}, Flag::Any, c}, // outside its parent, found all the same
      {{10, 90}, Flag::Any, root}, // a disabled box hides itself and its child
      {{35, 35}, Flag::AcceptsPointer, b},
      {{15, 15}, Flag::AcceptsPointer, nullptr}, // a lacks the flag, and so do its ancestors
      {{15, 15}, Flag::Focusable, a},
  };
  for (const Case &k : cases) {
    GUIView *hit = root->HitTest(k.point, k.flag);
    EXPECT_EQ(hit, k.expected) << "(" << k.point.x << ", " << k.point.y << ") flag " << k.flag
                               << " hit " << (hit ? hit->name : "nothing");
  }

  // With b out of the way nothing else covers 70, 70, so the root itself is hit.
  b->SetVisible(false);
  EXPECT_EQ(root->HitTest({70, 70}, Flag::Any), root);
  // A disabled root ends the search at once, even though "a" under the point is still enabled.
  root->SetFlag(v::GUIViewFlag::Enabled, false);
  EXPECT_EQ(root->HitTest({15, 15}, Flag::Any), nullptr);
}

// --- coordinates and input --------------------------------------------------------------

TEST_F(ViewTree, CoordinateConversions) {
  // The three origins differ in their digits, so one that is left out or applied twice shows in
  // the result.
  Recorder *root = Make("root", {100, 200, 500, 500});
  Recorder *mid = Child(root, "mid", {10, 20, 100, 100});
  Recorder *leaf = Child(mid, "leaf", {1, 2, 10, 10});
  // The leaf's frame space is mid's local space; mid and root are its
  // ancestors.
  EXPECT_EQ(leaf->ConvertPointFromRoot({111, 222}), glm::vec2(1, 2));
  EXPECT_EQ(leaf->ConvertPointToRoot({1, 2}), glm::vec2(111, 222));
  EXPECT_EQ(leaf->ConvertPointToLocal({1, 2}), glm::vec2(0, 0));
  EXPECT_EQ(leaf->ConvertPointToParent({0, 0}), glm::vec2(1, 2));
  // The root has no ancestors, so the point comes back unchanged although its own frame starts at
  // 100, 200.
  EXPECT_EQ(root->ConvertPointFromRoot({5, 5}), glm::vec2(5, 5));
}

TEST_F(ViewTree, PointersGoToTheHandlerOfTheirPhase) {
  Recorder *view = Make("view");
  std::vector<v::Pointer> pointers(6);
  for (int i = 0; i < 6; ++i) {
    pointers[static_cast<std::size_t>(i)].id = i;
    // Phases 0 to 4 stand for hover, down, move, up and cancel, as the expected journal shows. The
    // sixth pointer has none of them and must be dropped without a call.
    pointers[static_cast<std::size_t>(i)].phase = i; // 5 is no phase
    pointers[static_cast<std::size_t>(i)].button = 2;
    pointers[static_cast<std::size_t>(i)].x = static_cast<float>(10 * i);
    pointers[static_cast<std::size_t>(i)].y = 7;
  }
  journal.clear();
  view->OnPointers(pointers);
  EXPECT_THAT(journal, ElementsAre("hover 0 2 0,7", "down 1 2 10,7", "move 2 2 20,7",
                                   "up 3 2 30,7", "cancel 4 2 40,7"));
}

TEST_F(ViewTree, CaptureWithoutAContextToFindLogsAndDrawsNothing) {
  // A null context makes sense as a test only while no display is current that could supply one.
  ASSERT_EQ(v::Display::GetCurrent(), nullptr);
  Recorder *view = Make("view", {1, 2, 3, 4});
  FrameEvents events(*view);
  v::Texture2D texture(nullptr);
  qvtest::LogCapture::Get().Clear();
  // A resize is asked for, yet the frame stays and no event fires, so the missing context is
  // noticed before the view is touched.
  view->RenderToTexture(&texture, true, nullptr, nullptr);
  view->RenderToTexture(nullptr, true, nullptr, nullptr); // no texture: not even a log line
  EXPECT_EQ(events.count, 0);
  EXPECT_EQ(view->frame, glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(qvtest::LogCapture::Get().Lines().size(), 1u);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("RenderToTexture: no render context"));
}

// --- lazy layout ---------------------------------------------------------------------

TEST_F(ViewTree, LayoutIfNeededRunsChildrenBeforeParentsAndSkipsHiddenViews) {
  Recorder *root = Make("root");
  Recorder *a = Child(root, "a");
  Child(a, "a1");
  Recorder *hidden = Child(root, "hidden");
  Child(hidden, "h1");
  // Hidden before the first pass, while its layout and that of "h1" are still invalid. Their
  // absence from the journal is due to the hiding alone.
  hidden->SetVisible(false);
  journal.clear();
  root->LayoutIfNeeded();
  // Children come first so that a parent can arrange them by sizes that are already settled.
  EXPECT_THAT(journal, ElementsAre("layout a1", "layout a", "layout root"));
  journal.clear();
  root->LayoutIfNeeded(); // nothing invalid
  EXPECT_TRUE(journal.empty());
  // The layout of "a1" stays valid, so the next pass runs "a" and the root but not the child below
  // them.
  a->SetX(5); // invalidates a's layout and root's
  root->LayoutIfNeeded();
  EXPECT_THAT(journal, ElementsAre("layout a", "layout root"));
}

} // namespace

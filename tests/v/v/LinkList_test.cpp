// Intrusive link lists and the weak links built on them.
#include "v/v_Link.h"
#include "v/v_LinkList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Exercises an intrusive list, whose elements carry their own neighbour and owner pointers, and
// then the weak links built on it. A link is itself a list element: setting it puts it into the
// list its target keeps, and destroying the target empties the links found there. The list tests
// compare the order read by Ids with the expected ids, while the link tests mostly compare the
// size of the target's list. Clear merely detaches elements, but DeleteAll and the list's
// destructor delete them, so elements that were not made with new must be out of a list before it
// dies.
struct Element : v::ListElement<Element> {
  explicit Element(int id, int *destroyed = nullptr) : id(id), destroyed(destroyed) {}
  ~Element() override {
    if (destroyed) {
      ++*destroyed;
    }
  }
  int id;
  // Borrowed counter, raised once by each destructor run. It may be null, and otherwise has to
  // outlive the element.
  int *destroyed;
};

// The ids from head to tail, checking that the backward links, head, tail and
// owner fields agree with the forward walk.
std::vector<int> Ids(const v::LinkList &list) {
  std::vector<int> ids;
  v::ListElementBase *previous = nullptr;
  for (v::ListElementBase *e = list.GetHead(); e; e = e->GetNext()) {
    // On the first pass previous is null, so this also requires the head to have no predecessor.
    EXPECT_EQ(e->GetPrevious(), previous);
    EXPECT_EQ(e->GetList(), &list);
    // The downcast holds because the lists given to Ids contain nothing but Element objects.
    ids.push_back(static_cast<Element *>(e)->id);
    previous = e;
  }
  // For an empty list the loop does not run and previous is still null, so the tail must be null
  // too.
  EXPECT_EQ(list.GetTail(), previous);
  EXPECT_EQ(list.Count(), ids.size());
  return ids;
}

// Supplies five elements and two lists. An element's id equals its index in the array, which lets
// the tests turn expected ids back into elements.
class LinkListTest : public ::testing::Test {
protected:
  // Elements 0..2 are in the list in that order; 3 and 4 are in none.
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      list.Append(&e[i]);
    }
  }
  // The elements are members of the fixture, not heap objects, and the lists are destroyed before
  // them. A list that still held some would try to delete them, so both are emptied first.
  void TearDown() override {
    list.Clear();
    other.Clear();
  }
  std::array<Element, 5> e{Element(0), Element(1), Element(2), Element(3), Element(4)};
  v::LinkList list;
  v::LinkList other;
};

TEST_F(LinkListTest, InsertionsPlaceTheElement) {
  struct Case {
    const char *name;
    // The list and the elements come in as arguments, so the lambdas in the table capture nothing.
    std::function<void(v::LinkList &, std::array<Element, 5> &)> op;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"append", [](auto &l, auto &e) { l.Append(&e[3]); }, {0, 1, 2, 3}},
      {"prepend", [](auto &l, auto &e) { l.Prepend(&e[3]); }, {3, 0, 1, 2}},
      {"after tail becomes tail",
       [](auto &l, auto &e) { l.InsertAfter(&e[3], &e[2]); },
       {0, 1, 2, 3}},
      {"after middle", [](auto &l, auto &e) { l.InsertAfter(&e[3], &e[0]); }, {0, 3, 1, 2}},
      {"after none prepends",
       [](auto &l, auto &e) { l.InsertAfter(&e[3], nullptr); },
       {3, 0, 1, 2}},
      {"before head becomes head",
       [](auto &l, auto &e) { l.InsertBefore(&e[3], &e[0]); },
       {3, 0, 1, 2}},
      {"before middle", [](auto &l, auto &e) { l.InsertBefore(&e[3], &e[2]); }, {0, 1, 3, 2}},
      {"before none appends",
       [](auto &l, auto &e) { l.InsertBefore(&e[3], nullptr); },
       {0, 1, 2, 3}},
      {"append of a member moves it", [](auto &l, auto &e) { l.Append(&e[0]); }, {1, 2, 0}},
      {"prepend of a member moves it", [](auto &l, auto &e) { l.Prepend(&e[2]); }, {2, 0, 1}},
      {"insert a member after another",
       [](auto &l, auto &e) { l.InsertAfter(&e[0], &e[1]); },
       {1, 0, 2}},
      {"remove head", [](auto &l, auto &e) { l.Remove(&e[0]); }, {1, 2}},
      {"remove middle", [](auto &l, auto &e) { l.Remove(&e[1]); }, {0, 2}},
      {"remove tail", [](auto &l, auto &e) { l.Remove(&e[2]); }, {0, 1}},
      {"remove a stranger", [](auto &l, auto &e) { l.Remove(&e[3]); }, {0, 1, 2}},
      {"element unlinks itself", [](auto &, auto &e) { e[1].Unlink(); }, {0, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Detaches whatever the previous case left behind, element 3 included, so that each operation
    // starts from 0, 1, 2 with 3 and 4 in no list.
    list.Clear();
    for (int i = 0; i < 3; ++i) {
      list.Append(&e[i]);
    }
    c.op(list, e);
    EXPECT_EQ(Ids(list), c.expected);
    for (int i = 0; i < 5; ++i) {
      // Ids double as indices here. After "remove head" the expected ids are 1 and 2, so elements
      // 0, 3 and 4 must report no owner.
      const bool member = std::find(c.expected.begin(), c.expected.end(), i) != c.expected.end();
      EXPECT_EQ(e[i].GetList(), member ? &list : nullptr) << "element " << i;
    }
  }
}

TEST_F(LinkListTest, InsertingAnElementOfAnotherListRepairsThatList) {
  other.Append(&e[3]);
  other.Append(&e[4]);
  // Element 3 is still the head of the other list at this point. The insertion has to take it out
  // there first, leaving element 4 as both head and tail with no predecessor.
  list.InsertAfter(&e[3], &e[1]);
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(other.GetHead(), &e[4]);
  EXPECT_EQ(other.GetTail(), &e[4]);
  EXPECT_EQ(e[4].GetPrevious(), nullptr);
  EXPECT_EQ(other.Count(), 1u);
}

TEST_F(LinkListTest, PositionOutsideTheListIsRefused) {
  // Element 4 is in no list, so it cannot serve as a position. The call changes nothing, and
  // element 3 stays without an owner.
  list.InsertAfter(&e[3], &e[4]);
  list.InsertBefore(&e[3], &e[4]);
  // An element named as its own position stays where it is.
  list.InsertAfter(&e[1], &e[1]);
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(e[3].GetList(), nullptr);
}

TEST_F(LinkListTest, GetAtAndCountFollowing) {
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetAt(i), &e[i]);
    // Counts the elements behind this one: element 0 has 2 after it, element 2 has none. The index
    // stops at 2, so the unsigned subtraction cannot wrap.
    EXPECT_EQ(e[i].CountFollowing(), 2 - i);
  }
  // Valid indices run from 0 to Count() - 1, so Count() itself is the first one to give null.
  EXPECT_EQ(list.GetAt(list.Count()), nullptr);
  EXPECT_EQ(list.GetAt(100), nullptr);
  EXPECT_EQ(e[3].CountFollowing(), 0u);
}

TEST_F(LinkListTest, ClearDetachesWithoutDestroying) {
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  // Reading the elements after Clear is valid because the fixture owns them. Their own pointers
  // must be reset as well, not just the list's head and tail.
  for (auto &element : e) {
    EXPECT_EQ(element.GetList(), nullptr);
    EXPECT_EQ(element.GetNext(), nullptr);
    EXPECT_EQ(element.GetPrevious(), nullptr);
  }
}

TEST(LinkList, DeleteAllAndDestructorDestroyTheElements) {
  // Declared outside the inner block because the list's destructor still raises it when that block
  // ends.
  int destroyed = 0;
  {
    v::LinkList list;
    for (int i = 0; i < 3; ++i) {
      list.Append(new Element(i, &destroyed));
    }
    list.DeleteAll();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(list.Count(), 0u);
    // The list is usable again after DeleteAll. These two are left for the destructor, which
    // brings the count from 3 to 5.
    list.Append(new Element(3, &destroyed));
    list.Append(new Element(4, &destroyed));
  }
  EXPECT_EQ(destroyed, 5);
}

TEST(LinkList, DestroyedElementLeavesItsList) {
  v::LinkList list;
  Element first(0);
  {
    // Dies at the end of the inner block while still linked, and its destructor must take it out.
    // Otherwise the walk in Ids would follow a dangling pointer.
    Element second(1);
    list.Append(&first);
    list.Append(&second);
    Element copy(second); // a copy is in no list
    EXPECT_EQ(copy.GetList(), nullptr);
    EXPECT_EQ(list.Count(), 2u);
  }
  EXPECT_EQ(Ids(list), (std::vector<int>{0}));
  list.Clear();
}

// Weak links ---------------------------------------------------------------

struct Target : v::LinkTarget<Target> {
  int value = 7;
};

// An object linked under two types, as a base and as itself.
struct Base : v::LinkTarget<Base> {};
// Each LinkTarget base keeps a list of its own, so links to the Base and links to the Derived are
// counted apart.
struct Derived : Base, v::LinkTarget<Derived> {};

TEST(Link, StartsEmptyAndFollowsItsTarget) {
  v::Link<Target> link;
  EXPECT_TRUE(link.IsEmpty());
  EXPECT_EQ(link.Get(), nullptr);
  Target t;
  link = &t;
  // Stops the test here if the link is empty, since the next line dereferences it.
  ASSERT_TRUE(link);
  EXPECT_EQ(link->value, 7);
  // Pointing a link at a target enters it in the target's list; setting it to null takes it out
  // again.
  EXPECT_EQ(t.GetLinks().Count(), 1u);
  link.Set(nullptr);
  EXPECT_TRUE(link.IsEmpty());
  EXPECT_EQ(t.GetLinks().Count(), 0u);
}

TEST(Link, DestroyedTargetEmptiesEveryLink) {
  // Declared outside the block so that the links outlive the target they point to.
  v::Link<Target> a, b, c;
  {
    Target t;
    a.Set(&t);
    b.Set(&t);
    c.Set(&t);
    EXPECT_EQ(t.GetLinks().Count(), 3u);
  }
  for (v::Link<Target> *link : {&a, &b, &c}) {
    EXPECT_TRUE(link->IsEmpty());
    // Being empty is not enough: the link must also have left the list, which died with the
    // target.
    EXPECT_EQ(link->GetList(), nullptr);
  }
  // The emptied links stay usable.
  Target other;
  a.Set(&other);
  EXPECT_EQ(a.Get(), &other);
  EXPECT_EQ(other.GetLinks().Count(), 1u);
}

TEST(Link, RepointingMovesBetweenTargetLists) {
  Target first, second;
  v::Link<Target> link(&first);
  link.Set(&second);
  EXPECT_EQ(first.GetLinks().Count(), 0u);
  EXPECT_EQ(second.GetLinks().Count(), 1u);
  EXPECT_EQ(link.GetList(), &second.GetLinks());
  // Setting the current target again must not enter the link twice, so the count stays 1.
  link.Set(&second);
  EXPECT_EQ(second.GetLinks().Count(), 1u);
  EXPECT_EQ(second.GetLinks().GetHead(), &link);
}

TEST(Link, CopyJoinsTheTargetAndDiesAlone) {
  Target t;
  v::Link<Target> source(&t);
  {
    v::Link<Target> copy(source);
    EXPECT_EQ(copy.Get(), &t);
    EXPECT_EQ(t.GetLinks().Count(), 2u);
    // Starts empty and joins the target's list through assignment, as the copy above did through
    // construction.
    v::Link<Target> assigned;
    assigned = source;
    EXPECT_EQ(assigned.Get(), &t);
    EXPECT_EQ(t.GetLinks().Count(), 3u);
  }
  // Both inner links left the list when their block ended, taking the count from 3 to 1 without
  // disturbing the source.
  EXPECT_EQ(t.GetLinks().Count(), 1u);
  EXPECT_EQ(source.Get(), &t);
  EXPECT_EQ(t.GetLinks().GetHead(), &source);
}

// Relink calls the follower on the old target (off) and the new one (on),
// in that order, with the link already moved when the new one is told.
TEST(Link, RelinkMovesTheFollowerAndSkipsTheSameTarget) {
  Target first, second;
  v::Link<Target> link;
  std::vector<std::pair<const Target *, bool>> calls;
  auto follow = [&](Target &t, bool add) {
    if (add) {
      EXPECT_EQ(link.Get(), &t);
    }
    calls.emplace_back(&t, add);
  };
  using Calls = std::vector<std::pair<const Target *, bool>>;

  // Relink returns whether the target changed. The link was empty, so there is no old target to
  // report and one call is made.
  EXPECT_TRUE(v::Relink(link, &first, follow));
  EXPECT_EQ(calls, (Calls{{&first, true}}));
  calls.clear();
  EXPECT_FALSE(v::Relink(link, &first, follow));
  EXPECT_TRUE(calls.empty());
  // A change between two targets gives two calls, off for the first and then on for the second.
  EXPECT_TRUE(v::Relink(link, &second, follow));
  EXPECT_EQ(calls, (Calls{{&first, false}, {&second, true}}));
  EXPECT_EQ(first.GetLinks().Count(), 0u);
  calls.clear();
  EXPECT_TRUE(v::Relink(link, nullptr, follow));
  EXPECT_EQ(calls, (Calls{{&second, false}}));
  EXPECT_TRUE(link.IsEmpty());
  calls.clear();
  EXPECT_FALSE(v::Relink(link, nullptr, follow));
  EXPECT_TRUE(calls.empty());
}

TEST(Link, GrowingContainerOfLinksKeepsTheListExact) {
  std::vector<v::Link<Target>> links;
  {
    Target t;
    for (int i = 0; i < 100; ++i) {
      links.emplace_back(&t); // growth copies links and destroys the old ones
    }
    EXPECT_EQ(t.GetLinks().Count(), 100u);
    // The 60 links behind the gap are assigned forward and the last 40 are destroyed. Both steps
    // alter the target's list, which must end at exactly 60.
    links.erase(links.begin(), links.begin() + 40);
    EXPECT_EQ(t.GetLinks().Count(), 60u);
  }
  for (const auto &link : links) {
    EXPECT_TRUE(link.IsEmpty());
  }
}

TEST(Link, TargetLinkedUnderTwoTypes) {
  v::Link<Base> asBase;
  v::Link<Derived> asDerived;
  {
    Derived d;
    asBase.Set(&d);
    asDerived.Set(&d);
    // Both bases have a GetLinks, so the call must name the base it means.
    EXPECT_EQ(d.v::LinkTarget<Base>::GetLinks().Count(), 1u);
    EXPECT_EQ(d.v::LinkTarget<Derived>::GetLinks().Count(), 1u);
  }
  EXPECT_TRUE(asBase.IsEmpty());
  EXPECT_TRUE(asDerived.IsEmpty());
}

TEST(Link, LinksMadeOnSeveralThreadsLeaveTheListConsistent) {
  Target t;
  std::vector<std::thread> threads;
  std::atomic<int> linked{0};
  for (int n = 0; n < 4; ++n) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // The two links join and leave the same target's list in every round, so four threads
        // change that list at once.
        v::Link<Target> link(&t);
        v::Link<Target> copy(link);
        if (copy.Get() == &t) {
          ++linked;
        }
      }
    });
  }
  // The threads use the target and the counter by reference, so they must finish before either is
  // read or destroyed.
  for (auto &thread : threads) {
    thread.join();
  }
  // One count per round, taken from the copy: 4 threads times 2000 rounds gives 8000.
  EXPECT_EQ(linked.load(), 4 * 2000);
  EXPECT_EQ(t.GetLinks().Count(), 0u);
}

} // namespace

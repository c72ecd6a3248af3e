// The animator on a hand-stepped framework clock: frames in between and at
// the end, replacing an animation, completions that animate again, and views
// destroyed while they animate.

#include "v/v_EventHandler.h"
#include "v/v_GUIAnimator.h"
#include "v/v_GUIView.h"
#include "v/v_Time.h"

#include "qvtest_FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using v::GUIAnimation;
using v::GUIAnimator;
using v::GUIView;

// Gives exactly a at t = 0 and b at t = 1. The tests stop at halves, where the result has no
// rounding (0 to 100 at 0.5 is 50), so frames can be compared with ==.
float Linear(float a, float b, float t) {
  return a + (b - a) * t;
}

// Counts frame-changed events.
struct FrameCount {
  bool OnFrame(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
  int count = 0;
};

class GUIAnimatorTest : public ::testing::Test {
protected:
  // The handler keeps the address of frames, so the view has to be released in TearDown, before
  // the fixture's members are destroyed.
  void SetUp() override {
    view = new GUIView({0, 0, 10, 10}, {0, 0, 0, 0});
    view->frameChanged.AddHandler(
        v::EventHandler<FrameCount, v::VoidEventArg>(&frames, &FrameCount::OnFrame));
  }
  void TearDown() override {
    // Null once a test has released the view itself; releasing it here again would touch a dead
    // object.
    if (view)
      view->Release();
  }
  // The start time is read when this is called, so a test advances the clock first if an animation
  // is to begin later than the one before it.
  GUIAnimation Move(const glm::vec4 &from, const glm::vec4 &to, double duration,
                    std::function<void()> completion = {}) {
    GUIAnimation a;
    a.startTime = v::GetElapsedMilliseconds();
    a.duration = duration;
    a.start = from;
    a.target = to;
    a.interpolate = Linear;
    a.completion = std::move(completion);
    return a;
  }

  qvtest::FakeClock clock{5000.0};
  // One animator serves all tests here, so the animation counts below hold only if earlier tests
  // left nothing running.
  GUIAnimator &animator = GUIAnimator::Instance();
  GUIView *view = nullptr;
  FrameCount frames;
};

TEST_F(GUIAnimatorTest, MovesInBetweenAndEndsExactlyAtTheTarget) {
  int done = 0;
  animator.Animate(view, Move({0, 0, 10, 10}, {100, 50, 30, 10}, 60, [&] { ++done; }));
  EXPECT_EQ(view->frame, glm::vec4(0, 0, 10, 10)); // untouched until the update
  clock.Advance(30);
  animator.Update();
  // 30 of 60 ms is t = 0.5, applied to each component: x 0 to 100 gives 50, y 0 to 50 gives 25,
  // width 10 to 30 gives 20.
  EXPECT_EQ(view->frame, glm::vec4(50, 25, 20, 10));
  EXPECT_EQ(done, 0);
  clock.Advance(30);
  animator.Update();
  EXPECT_EQ(view->frame, glm::vec4(100, 50, 30, 10));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(animator.IsAnimating(view));
  clock.Advance(30);
  animator.Update();
  EXPECT_EQ(done, 1);
}

TEST_F(GUIAnimatorTest, ZeroDurationFinishesAtTheFirstUpdate) {
  int done = 0;
  animator.Animate(view, Move({0, 0, 10, 10}, {7, 7, 7, 7}, 0, [&] { ++done; }));
  animator.Update(); // same millisecond: no 0 / 0
  EXPECT_EQ(view->frame, glm::vec4(7, 7, 7, 7));
  EXPECT_EQ(done, 1);
}

TEST_F(GUIAnimatorTest, SecondAnimationFinishesTheFirstThenStartsFromItsOwnStart) {
  std::vector<int> done;
  animator.Animate(view, Move({0, 0, 10, 10}, {100, 0, 10, 10}, 60, [&] { done.push_back(1); }));
  clock.Advance(10);
  // Animating a busy view ends the running animation inside this call: its target is set and its
  // completion runs without an update. The new start, y = 200, does not show until the next
  // update.
  animator.Animate(view, Move({0, 200, 10, 10}, {0, 300, 10, 10}, 100, [&] { done.push_back(2); }));
  EXPECT_EQ(view->frame, glm::vec4(100, 0, 10, 10));
  EXPECT_EQ(done, (std::vector<int>{1}));
  clock.Advance(50);
  animator.Update();
  // 50 of 100 ms puts y halfway from 200 to 300; x is 0 from the second animation's start, not the
  // 100 where the first one ended.
  EXPECT_EQ(view->frame, glm::vec4(0, 250, 10, 10));
  EXPECT_EQ(animator.GetAnimationCount(), 1u);
  clock.Advance(50);
  animator.Update();
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

TEST_F(GUIAnimatorTest, FinishEndsAtTheTargetAtOnceAndOnlyOnce) {
  int done = 0;
  animator.Finish(view); // not animating: nothing
  EXPECT_EQ(view->frame, glm::vec4(0, 0, 10, 10));
  animator.Animate(view, Move({0, 0, 10, 10}, {40, 0, 10, 10}, 60, [&] { ++done; }));
  clock.Advance(15);
  animator.Finish(view);
  EXPECT_EQ(view->frame, glm::vec4(40, 0, 10, 10));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(animator.IsAnimating(view));
  clock.Advance(60);
  animator.Update();
  EXPECT_EQ(done, 1);
}

TEST_F(GUIAnimatorTest, InterpolationThatKeepsTheFrameFiresNoEvent) {
  GUIAnimation still = Move({0, 0, 10, 10}, {90, 90, 10, 10}, 60);
  still.interpolate = [](float a, float, float) { return a; };
  animator.Animate(view, still);
  clock.Advance(20);
  animator.Update();
  EXPECT_EQ(frames.count, 0);
  clock.Advance(40);
  animator.Update();
  // At the end the target is set directly. Going through interpolate would return the start again
  // and change nothing, so this one event shows the difference.
  EXPECT_EQ(frames.count, 1);
}

TEST_F(GUIAnimatorTest, CompletionMayAnimateItsViewAgain) {
  int rounds = 0;
  // Captured by reference so that the function can hand itself on; it must outlive the animations.
  // Rounds 1 and 2 each start another move of 10, and round 3 stops, which leaves x at 30.
  std::function<void()> again = [&] {
    if (++rounds < 3)
      animator.Animate(view, Move(view->frame, view->frame + glm::vec4(10, 0, 0, 0), 20, again));
  };
  animator.Animate(view, Move({0, 0, 10, 10}, {10, 0, 10, 10}, 20, again));
  // Each step completes one 20 ms move; the last two of the five steps show that nothing runs on
  // after the third.
  for (int i = 0; i < 5; ++i) {
    clock.Advance(20);
    animator.Update();
  }
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(view->frame, glm::vec4(30, 0, 10, 10));
  EXPECT_FALSE(animator.IsAnimating(view));
}

TEST_F(GUIAnimatorTest, DestroyedViewIsFinishedAndCannotBeAnimatedByItsCompletion) {
  GUIView *dying = view;
  // Keeps TearDown from releasing the view a second time.
  view = nullptr;
  glm::vec4 seen{-1};
  animator.Animate(dying, Move({0, 0, 10, 10}, {40, 40, 10, 10}, 60, [&] {
    seen = dying->frame;
    // Runs while the view is being destroyed. The animator has to refuse it, or its list would
    // keep a pointer to freed memory; the count of 0 below checks this.
    animator.Animate(dying, Move({0, 0, 1, 1}, {2, 2, 2, 2}, 60));
  }));
  dying->Release();
  EXPECT_EQ(seen, glm::vec4(40, 40, 10, 10));
  EXPECT_EQ(animator.GetAnimationCount(), 0u);
  clock.Advance(100);
  animator.Update(); // nothing left that points at the dead view
}

TEST_F(GUIAnimatorTest, ViewDestroyedByAnotherViewsFrameHandlerIsSkipped) {
  auto *other = new GUIView({0, 0, 10, 10}, {0, 0, 0, 0});
  struct Killer {
    bool OnFrame(void *, v::VoidEventArg &) {
      if (victim) {
        GUIView *v = victim;
        // Cleared before the release, so that the handler's next call, at the 60 ms frame, does
        // not release the view again.
        victim = nullptr;
        v->Release();
      }
      return false;
    }
    GUIView *victim = nullptr;
  } killer;
  killer.victim = other;
  // The handler points at a local that is gone before TearDown releases the view, so the view's
  // animation must be over when the test ends.
  view->frameChanged.AddHandler(
      v::EventHandler<Killer, v::VoidEventArg>(&killer, &Killer::OnFrame));
  int otherDone = 0;
  animator.Animate(view, Move({0, 0, 10, 10}, {60, 0, 10, 10}, 60));
  animator.Animate(other, Move({0, 0, 10, 10}, {0, 60, 10, 10}, 60, [&] { ++otherDone; }));
  clock.Advance(30);
  animator.Update();
  // Whichever ran first, the other view died in the first view's frame
  // handler: its completion ran once (from its destructor) and nothing is
  // left of it.
  EXPECT_EQ(otherDone, 1);
  EXPECT_EQ(animator.GetAnimationCount(), 1u);
  // Finished while the handler's owner still lives.
  clock.Advance(30);
  animator.Update();
  EXPECT_EQ(animator.GetAnimationCount(), 0u);
}

} // namespace

/*
 * Checks a clock that counts in microseconds and moves only when Update reads how far time has
 * advanced, then the shader parameter built on it. FakeTime replaces real time and is created
 * before the clock, so that elapsed time starts from the fake value. The first tests drive
 * ParameterClock directly through its setters, Advance and Update. The last two go through
 * QVParameterClock, which writes the time as float seconds into its uniform and turns numbered
 * mappable values into clock commands.
 */
#include "ParameterClock.h"

#include "QVModelTestSupport.h"
#include "QVParameterClock.h"

#include "v/v_EventHandler.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using modeltest::FakeTime;

struct Counter {
  int count = 0;
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
};

constexpr std::int64_t kSecond = 1000000;

TEST(ParameterClockTest, StartsStoppedForwardAtSpeedOneWithTheDefaultLoopRange) {
  ParameterClock clock;
  EXPECT_FALSE(clock.IsRunning());
  EXPECT_TRUE(clock.IsForward());
  EXPECT_FALSE(clock.IsLooping());
  EXPECT_EQ(clock.GetSpeed(), 1.0);
  EXPECT_EQ(clock.GetTime(), 0);
  EXPECT_EQ(clock.GetLoopStart(), 0);
  // Loop bounds are set in seconds but read back in microseconds: this is 6.283185 s, which equals
  // 2π to the microsecond.
  EXPECT_EQ(clock.GetLoopEnd(), 6283185);
}

TEST(ParameterClockTest, AdvancesWrapsAndClampsByDirectionAndLoop) {
  // The bounds are in seconds, while time, elapsed and expected are in microseconds.
  struct Case {
    const char *name;
    bool loop, forward;
    float start, end; // seconds
    std::int64_t time, elapsed;
    double speed;
    std::int64_t expected;
  };
  const std::int64_t s = kSecond;
  // Looping forward, the end belongs to the next round: 1.9 s + 3.3 s = 5.2 s lies 4.2 s past the
  // start, and whole lengths of 1 s drop out, leaving 1.2 s. Backward mirrors this from the end:
  // 1.1 s - 2.3 s = -1.2 s lies 3.2 s before the end, which leaves 1.8 s. A time on the far side
  // of the range, not yet entered, jumps to the nearer bound instead of wrapping.
  const std::vector<Case> cases = {
      {"free running", false, true, 1, 2, 5 * s, 3 * s, 1.0, 8 * s},
      {"backward below zero", false, false, 1, 2, 1 * s, 3 * s, 1.0, -2 * s},
      {"speed 2", false, true, 0, 6, 0, 500000, 2.0, 1 * s},
      {"speed 0 stands", false, true, 0, 6, 7, 3 * s, 0.0, 7},
      {"forward wrap", true, true, 1, 2, 1900000, 300000, 1.0, 1200000},
      {"forward overshoot of several lengths", true, true, 1, 2, 1900000, 3300000, 1.0, 1200000},
      {"exactly at the end becomes the start", true, true, 1, 2, 2 * s, 0, 1.0, 1 * s},
      {"below the start jumps to it", true, true, 1, 2, 0, 100, 1.0, 1 * s},
      {"inside stays", true, true, 1, 2, 1 * s, 500000, 1.0, 1500000},
      {"backward wrap", true, false, 1, 2, 1100000, 300000, 1.0, 1800000},
      {"backward overshoot", true, false, 1, 2, 1100000, 2300000, 1.0, 1800000},
      {"backward exactly at the start becomes the end", true, false, 1, 2, 1 * s, 0, 1.0, 2 * s},
      {"backward above the end jumps to it", true, false, 1, 2, 5 * s, 100, 1.0, 2 * s},
      {"empty range does not loop", true, true, 2, 2, 1 * s, 3 * s, 1.0, 4 * s},
      {"inverted range does not loop", true, false, 3, 1, 5 * s, 1 * s, 1.0, 4 * s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeTime time;
    ParameterClock clock;
    clock.SetRunning(true);
    clock.SetForward(c.forward);
    clock.SetSpeed(c.speed);
    clock.SetLoopStart(c.start);
    clock.SetLoopEnd(c.end);
    clock.SetTimeMicroseconds(c.time);
    // Looping is switched on after the time is set, because setting a time while looping clamps
    // it. Otherwise the case starting at 5 s would begin at 2 s and end at 1999900 instead of 2 s.
    clock.SetLoop(c.loop);
    time.Advance(c.elapsed);
    clock.Update();
    EXPECT_EQ(clock.GetTime(), c.expected);
  }
}

TEST(ParameterClockTest, APausedClockConsumesElapsedTimeAndDoesNotJumpOnRestart) {
  FakeTime time;
  ParameterClock clock;
  time.Advance(5 * kSecond);
  // This Update takes in the 5 s while stopped without moving the time, so the clock later shows 1
  // s and not 6 s.
  clock.Update();
  EXPECT_EQ(clock.GetTime(), 0);
  clock.SetRunning(true);
  time.Advance(kSecond);
  clock.Update();
  EXPECT_EQ(clock.GetTime(), kSecond);
}

TEST(ParameterClockTest, SettersNotifyOnlyOnAChangeExceptLoopTimeAndReset) {
  FakeTime time;
  ParameterClock clock;
  Counter counter;
  clock.changed.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
  // These four calls repeat the default values, so none of them may notify.
  clock.SetRunning(false);
  clock.SetForward(true);
  clock.SetSpeed(1.0);
  clock.SetLoopStart(0.0f);
  EXPECT_EQ(counter.count, 0);

  clock.SetSpeed(-3.0);
  EXPECT_EQ(clock.GetSpeed(), 0.0) << "speeds are floored at 0";
  EXPECT_EQ(counter.count, 1);
  clock.SetSpeed(-1.0);
  EXPECT_EQ(counter.count, 1) << "already 0";
  // NaN must not be stored: it compares unequal even to itself, so every later speed would look
  // like a change.
  clock.SetSpeed(std::nan(""));
  EXPECT_EQ(clock.GetSpeed(), 0.0);
  EXPECT_EQ(counter.count, 1);

  // SetLoop notifies even when the value stays the same, so two calls take the count from 1 to 3.
  clock.SetLoop(false);
  clock.SetLoop(false);
  EXPECT_EQ(counter.count, 3);
  clock.SetTime(0.0f);
  EXPECT_EQ(counter.count, 4);
  clock.Reset();
  EXPECT_EQ(counter.count, 5);
}

TEST(ParameterClockTest, SetTimeClampsIntoTheLoopRangeWhileLooping) {
  FakeTime time;
  ParameterClock clock;
  clock.SetLoopStart(1.0f);
  clock.SetLoopEnd(2.0f);
  // The range is already 1 s to 2 s, but it does not bind until looping is on.
  clock.SetTime(5.0f);
  EXPECT_EQ(clock.GetTime(), 5 * kSecond);
  clock.SetLoop(true);
  // Setting a time clamps rather than wraps: 5 s becomes the end, 2 s, and below, 500 ms becomes
  // the start, 1 s.
  clock.SetTime(5.0f);
  EXPECT_EQ(clock.GetTime(), 2 * kSecond);
  clock.SetTimeMilliseconds(500.0f);
  EXPECT_EQ(clock.GetTime(), kSecond);
  clock.SetTimeMicroseconds(1500000);
  EXPECT_EQ(clock.GetTime(), 1500000);
  clock.Reset();
  EXPECT_EQ(clock.GetTime(), kSecond) << "rewinds to the loop start while looping";
  clock.SetLoop(false);
  clock.SetTime(1.5f);
  clock.Reset();
  EXPECT_EQ(clock.GetTime(), 0);
}

TEST(ParameterClockTest, ParameterWritesSecondsAndReportsChanges) {
  FakeTime time;
  QVParameterClock parameter("Clock", "time");
  EXPECT_EQ(parameter.GetKind(), 0);
  // Unlike a bare ParameterClock, the parameter's clock runs from the start.
  EXPECT_TRUE(parameter.GetClock().IsRunning());
  Counter values;
  parameter.valueChanged.AddHandler(
      v::EventHandler<Counter, v::VoidEventArg>(&values, &Counter::On));

  time.Advance(2500000);
  parameter.Update();
  float seconds = 0.0f;
  std::memcpy(&seconds, parameter.GetUniform()->GetData(), sizeof(seconds));
  EXPECT_FLOAT_EQ(seconds, 2.5f) << "time since construction";
  EXPECT_EQ(values.count, 1);

  parameter.GetUniform()->SetDirty(false);
  parameter.GetClock().SetRunning(false);
  time.Advance(kSecond);
  parameter.Update();
  EXPECT_EQ(values.count, 1) << "a stopped clock writes the same value";
}

TEST(ParameterClockTest, MappableFunctionsDriveTheClock) {
  FakeTime time;
  QVParameterClock parameter("Clock", "time");
  ParameterClock &clock = parameter.GetClock();
  struct Functions {
    std::vector<int> fired;
    bool On(void *, QVMappableFunction &f) {
      fired.push_back(f);
      return false;
    }
  } functions;
  parameter.mappableValueChanged.AddHandler(
      v::EventHandler<Functions, QVMappableFunction>(&functions, &Functions::On));

  EXPECT_EQ(parameter.GetMappableFunctionName(QVMappableFunction(1)), "Speed");
  EXPECT_EQ(parameter.GetMappableFunctionName(QVMappableFunction(5)), "Loop");
  // A number past the five functions gets a generic name, just as reading value 9 at the end gives
  // a zero vector.
  EXPECT_EQ(parameter.GetMappableFunctionName(QVMappableFunction(6)), "MappableFunction");

  parameter.SetMappableValue(1, 0.3f);
  // The mapped value is multiplied by ten in double precision: 0.3f is really 0.3000000119. In
  // float the product would round to exactly 3 and this check would fail.
  EXPECT_DOUBLE_EQ(clock.GetSpeed(), 3.0000001192092896);
  EXPECT_FLOAT_EQ(parameter.GetMappableValue(1).x, 0.3f);
  // One speed change announces all five functions, in order, not just the one that was set.
  EXPECT_THAT(functions.fired, ::testing::ElementsAre(1, 2, 3, 4, 5));

  clock.SetTime(4.0f);
  parameter.SetMappableValue(2, 0.5f);
  EXPECT_TRUE(clock.IsRunning()) << "below 1 does nothing";
  parameter.SetMappableValue(2, 1.0f);
  EXPECT_FALSE(clock.IsRunning());
  EXPECT_EQ(clock.GetTime(), 4 * kSecond) << "pausing keeps the time";
  EXPECT_EQ(parameter.GetMappableValue(2).x, 1.0f);
  parameter.SetMappableValue(2, 1.0f);
  EXPECT_FALSE(clock.IsRunning());
  EXPECT_EQ(clock.GetTime(), 0) << "pausing a paused clock rewinds it";

  // Function 4 both starts the stopped clock and turns it backward. Function 3 then reads 0, since
  // the two report opposite directions.
  parameter.SetMappableValue(4, 1.0f);
  EXPECT_TRUE(clock.IsRunning());
  EXPECT_FALSE(clock.IsForward());
  EXPECT_EQ(parameter.GetMappableValue(4).x, 1.0f);
  EXPECT_EQ(parameter.GetMappableValue(3).x, 0.0f);
  parameter.SetMappableValue(3, 1.0f);
  EXPECT_TRUE(clock.IsForward());

  // Loop needs no full 1 as pausing does: 0.01 is enough to switch it on, and 0 switches it off.
  parameter.SetMappableValue(5, 0.01f);
  EXPECT_TRUE(clock.IsLooping());
  parameter.SetMappableValue(5, 0.0f);
  EXPECT_FALSE(clock.IsLooping());
  EXPECT_EQ(parameter.GetMappableValue(9), glm::vec4(0.0f));
}

} // namespace

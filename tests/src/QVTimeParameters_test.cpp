// Date and time of day as shader values.

#include "QVModelTestSupport.h"
#include "QVParameterDate.h"
#include "QVParameterTime.h"

#include <Poco/Timestamp.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the uniform's raw bytes, 16 of them whatever its type, so it may be used only on
// parameters that hold a vec4.
glm::vec4 Value(const QVParameter &parameter) {
  glm::vec4 value;
  std::memcpy(&value[0], parameter.GetUniform()->GetData(), sizeof(value));
  return value;
}

TEST(TimeParameters, ComponentsAtAFixedInstant) {
  const Poco::LocalDateTime instant(2026, 3, 14, 13, 5, 7, 250);
  // The fourth component is the seconds since midnight with their fraction: 13 * 3600 + 5 * 60 + 7
  // + 0.25 = 47107.25, which a float holds exactly.
  EXPECT_EQ(QVParameterDate::ComputeValue(instant), glm::vec4(2026.0f, 3.0f, 14.0f, 47107.25f));
  EXPECT_EQ(QVParameterTime::ComputeValue(instant), glm::vec4(13.0f, 5.0f, 7.0f, 250.0f));

  const Poco::LocalDateTime midnight(2024, 12, 31, 0, 0, 0, 0);
  EXPECT_EQ(QVParameterDate::ComputeValue(midnight), glm::vec4(2024.0f, 12.0f, 31.0f, 0.0f));
  const Poco::LocalDateTime last(2024, 1, 1, 23, 59, 59, 999);
  // Near this size floats lie 0.0078125 apart, so 86399.999f is rounded to 86400. In the last
  // milliseconds of a day w can therefore equal a full day.
  EXPECT_EQ(QVParameterDate::ComputeValue(last).w, 86399.999f);
  EXPECT_EQ(QVParameterTime::ComputeValue(last), glm::vec4(23.0f, 59.0f, 59.0f, 999.0f));
}

TEST(TimeParameters, UpdateWritesTheLocalDateAndTimeOfTheModelsClock) {
  // Installed before the parameters, so the instant that Update reads and the one read below are
  // the same.
  modeltest::FakeTime time;
  QVParameterDate date("Date", "date1");
  QVParameterTime clockTime("Time", "time1");
  EXPECT_EQ(date.GetKind(), 1);
  EXPECT_EQ(clockTime.GetKind(), 2);
  date.Update();
  clockTime.Update();
  const Poco::LocalDateTime now(Poco::Timestamp(QVTime::Now()));
  EXPECT_EQ(Value(date), QVParameterDate::ComputeValue(now));
  EXPECT_EQ(Value(clockTime), QVParameterTime::ComputeValue(now));

  // In microseconds, so 1.5 s. The flag is then cleared to show that the second Update wrote a
  // value.
  time.Advance(1500000);
  clockTime.GetUniform()->SetDirty(false);
  clockTime.Update();
  EXPECT_TRUE(clockTime.GetUniform()->IsDirty()) << "a second and a half later";
  EXPECT_EQ(Value(clockTime),
            QVParameterTime::ComputeValue(Poco::LocalDateTime(Poco::Timestamp(QVTime::Now()))));
}

} // namespace

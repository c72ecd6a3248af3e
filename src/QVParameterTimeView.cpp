/*
 * Shows a time parameter as four label rows, created once in the constructor and refilled from the
 * uniform by OnValueChanged.
 */
#include "QVParameterTimeView.h"

#include "QVStrings.h"

#include "v/v_Text.h"

#include <Poco/NumberFormatter.h>

#include <cmath>

QVParameterTimeView::QVParameterTimeView(QVParameter *parameter) : QVParameterView(parameter) {
  for (QVStringId row : {kHour, kMinute, kSecond, kMillisecond})
    AddLabelRow(QVText(row));
  // No event has fired for this view yet, so the first fill is made by hand.
  v::VoidEventArg none;
  OnValueChanged(parameter, none);
}

QVParameterTimeView::~QVParameterTimeView() = default;

bool QVParameterTimeView::OnValueChanged(void *, v::VoidEventArg &) {
  const glm::vec4 time = ReadFloat4();
  const QVStringId rows[] = {kHour, kMinute, kSecond};
  for (int i = 0; i < 3; ++i) {
    v::FloatToText(time[i], text_);
    SetRowLabelValueText(QVText(rows[i]), text_);
  }
  // Truncated; a value no int holds (never one of a clock) shows as 0.
  const bool whole = std::isfinite(time.w) && std::fabs(time.w) < 2.0e9f;
  // NumberFormatter::append adds to the buffer, so the seconds text must be cleared first.
  text_.clear();
  Poco::NumberFormatter::append(text_, whole ? static_cast<int>(time.w) : 0, 3);
  SetRowLabelValueText(QVText(kMillisecond), text_);
  return false;
}

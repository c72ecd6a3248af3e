#pragma once

#include "QVParameterView.h"

#include <string>

// The date parameter's value, shown only: "Year", "Month" and "Day" as the
// shortest number texts, and the time of day in seconds with three
// decimals. Refreshed from the uniform on every value change (each frame);
// a row's label is re-laid only when its text changed.
class QVParameterDateView : public QVParameterView {
public:
  explicit QVParameterDateView(QVParameter *parameter);
  ~QVParameterDateView() override;

  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;

private:
  std::string secondsRow_; // "Time (sec.)" in the interface language
  std::string text_;       // reused by the refresh
};

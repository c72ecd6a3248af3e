#pragma once

#include "QVParameterView.h"

#include <string>

// The time parameter's value, shown only: "Hour", "Minute" and "Second" as
// the shortest number texts and "Millisecond" as a whole number
// right-aligned in three places ("  7"). Refreshed from the uniform on
// every value change (each frame); a row's label is re-laid only when its
// text changed.
class QVParameterTimeView : public QVParameterView {
public:
  explicit QVParameterTimeView(QVParameter *parameter);
  ~QVParameterTimeView() override;

  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;

private:
  std::string text_; // reused by the refresh
};

/*
 * Shows the date uniform as four read-only rows, created once in the constructor and refilled by
 * OnValueChanged.
 */
#include "QVParameterDateView.h"

#include "QVStrings.h"

#include "v/v_Text.h"

QVParameterDateView::QVParameterDateView(QVParameter *parameter)
    : QVParameterView(parameter),
      secondsRow_(std::string(QVText(kTime)) + " (" + QVText(kSec) + ")") {
  // Rows are found again by their caption, so the refresh must use the same texts as here;
  // secondsRow_ is kept because its caption is composed.
  for (const std::string &row : {std::string(QVText(kYear)), std::string(QVText(kMonth)),
                                 std::string(QVText(kDay)), secondsRow_})
    AddLabelRow(row);
  // Fills the rows at once instead of waiting for the first value change.
  v::VoidEventArg none;
  OnValueChanged(parameter, none);
}

QVParameterDateView::~QVParameterDateView() = default;

bool QVParameterDateView::OnValueChanged(void *, v::VoidEventArg &) {
  const glm::vec4 date = ReadFloat4();
  const char *rows[] = {QVText(kYear), QVText(kMonth), QVText(kDay)};
  for (int i = 0; i < 3; ++i) {
    v::FloatToText(date[i], text_);
    SetRowLabelValueText(rows[i], text_);
  }
  v::FixedToText(date.w, 3, 0, text_);
  SetRowLabelValueText(secondsRow_, text_);
  return false;
}

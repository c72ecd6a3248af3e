/*
 * Helpers that parameter views share: they build button, slider and file rows, make a file request
 * that names its parameter, and read unsigned numbers from typed text. The row helpers return
 * plain pointers for the caller to hook up; the view tree keeps the controls, since each helper
 * releases its own reference after adding them.
 */
#include "QVParameterViewRows.h"

#include "QVDocument.h"
#include "QVFileNotification.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUISlider.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextField.h"
#include "v/v_GUIView.h"

namespace {

// The title is left empty because the icon, added as a child of the button, takes its place.
v::GUIButton *AppendArrowButton(v::GUIView &row, std::int32_t arrow) {
  v::GUIButton *button = QVAppendStateButton(row, "");
  auto *icon = new v::GUIStandardIcon(arrow);
  icon->SetSize({5.0f, 5.0f});
  icon->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  icon->SetAlignment({v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE});
  button->AddView(icon);
  icon->Release();
  return button;
}

} // namespace

v::GUIButton *QVAppendStateButton(v::GUIView &row, const std::string &title) {
  auto *button = new v::GUIButton;
  button->manualState = true;
  button->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  button->label->SetText(title);
  button->label->textSize = 11;
  row.AddView(button);
  button->Release();
  return button;
}

// The row is added without content and then looked up by its caption, because the buttons go
// straight into the row. If it is not found, the result is returned as first built.
QVTransportButtons QVAddTransportRow(v::GUIView &view, const std::string &caption) {
  view.AddRow(caption, nullptr);
  QVTransportButtons buttons;
  v::GUIView *found = view.FindView(caption);
  if (found == nullptr)
    return buttons;
  v::GUIView &row = *found;
  buttons.backward = AppendArrowButton(row, v::GUIStandardIcon::TRIANGLE_LEFT);
  buttons.pause = QVAppendStateButton(row, "||");
  buttons.forward = AppendArrowButton(row, v::GUIStandardIcon::TRIANGLE_RIGHT);
  return buttons;
}

v::GUISlider *QVInsertRowSlider(v::GUIView &view, const std::string &caption, float value) {
  v::GUIView *row = view.FindView(caption);
  if (row == nullptr)
    return nullptr;
  auto *slider = new v::GUISlider;
  slider->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 2.0f, 1.0f});
  // Set before the slider is returned, so a handler the caller adds does not hear of this first
  // value.
  slider->SetValue(value);
  // Index 1 puts the slider right after the row's first child.
  row->InsertView(1, slider);
  slider->Release();
  return slider;
}

QVFileRow QVAddFileRow(v::GUIView &view, const std::string &caption) {
  auto *content = new v::GUIView;
  auto *layout = new v::GUILayoutHorizontal;
  layout->SetSpacing({1.0f, 0.0f});
  layout->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  content->SetLayout(layout);
  QVFileRow row;
  row.path = new v::GUITextField;
  row.path->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  row.path->SetTextAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
  // Too long for the row, a path shows its file name.
  row.path->mKeepEndWhenShort = true;
  // Added before the browse button, so the path comes first in the horizontal layout.
  content->AddView(row.path);
  row.path->Release();
  row.browse = new v::GUIButton;
  row.browse->name = "browse";
  row.browse->SetWidth(24.0f);
  row.browse->label->SetText("...");
  row.browse->foregroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
  // The colour above is written to a plain field, so this call has to follow it.
  row.browse->UpdateColors();
  content->AddView(row.browse);
  row.browse->Release();
  view.AddRow(caption, content);
  content->Release();
  return row;
}

// The caller gets a new object and has to hand it on or release it. The request carries the
// parameter's object id, not a pointer.
QVFileNotification *QVParameterFileRequest(const std::string &path, int fileType,
                                           const QVParameter *parameter) {
  auto *request = new QVFileNotification(0, path, fileType);
  request->GetValues()["parameter"] = QVMakeObjectId(parameter);
  return request;
}

// Blanks around the number and commas anywhere are ignored, so " 1,024 " gives 1024. A sign, a
// point or a blank inside is refused, and value is untouched on failure.
bool QVTextToUnsigned(const std::string &text, std::uint32_t &value) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos)
    return false;
  const std::size_t end = text.find_last_not_of(" \t") + 1;
  std::uint64_t number = 0;
  bool digits = false;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c == ',')
      continue;
    if (c < '0' || c > '9')
      return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so number is at most 4294967295 before the next step and the
    // 64-bit product cannot overflow. "4294967296" is refused at its last digit.
    if (number > 0xffffffffu)
      return false;
    digits = true;
  }
  // Text made of commas alone gets this far without a digit.
  if (!digits)
    return false;
  value = static_cast<std::uint32_t>(number);
  return true;
}

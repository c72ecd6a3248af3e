/*
 * Builds the slider row and its range popup once, in the constructor, and routes the slider and
 * both range fields into one virtual, OnControlChanged, which the derived widget implements. The
 * menu button only opens the popup; it changes no value itself. The fields hang in the menu and
 * not in the widget's own tree, so the destructor unhooks them itself before it lets the menu go.
 */
#include "QVEditViewSlider.h"

#include "QVParameterView.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUISlider.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextField.h"

namespace {

using ControlHandler = v::EventHandler<QVEditViewSlider, v::VoidEventArg>;

// A "Start" or "End" row of the range menu.
v::GUITextField *AddBoundRow(v::GUIMenu &menu, const char *caption, const std::string &text,
                             const v::GUIInsets &margins) {
  auto *row = new v::GUIView;
  row->SetMargins(margins);
  row->SetHeight(22.0f);
  auto *layout = new v::GUILayoutHorizontal;
  layout->SetSpacing({1.0f, 0.0f});
  layout->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetLayout(layout);
  auto *label = new v::GUILabel(caption);
  label->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  row->AddView(label);
  label->Release();
  auto *field = new v::GUITextField;
  field->SetTextAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
  field->SetText(text);
  row->AddView(field);
  field->Release();
  menu.AddItemView(row);
  row->Release();
  // The caller gets a borrowed pointer: the reference from new was released above, and the field
  // lives as long as its row in the menu.
  return field;
}

} // namespace

QVEditViewSlider::QVEditViewSlider(const std::string &startText, const std::string &endText) {
  MakeRowContainer();

  // The range menu: a heading, then the two bounds.
  mRangeMenu = new v::GUIMenu;
  mRangeMenu->AddItem(QVText(kRange), "", "");
  // The heading is the item just added, hence the last index; disabled, it can't be chosen.
  mRangeMenu->SetItemEnabled(mRangeMenu->GetItemCount() - 1, false);
  mRangeMenu->AddSeparator("");
  mStartField = AddBoundRow(*mRangeMenu, QVText(kStart), startText, {5.0f, 2.5f, 17.0f, 15.0f});
  mEndField = AddBoundRow(*mRangeMenu, QVText(kEnd), endText, {2.5f, 5.0f, 17.0f, 15.0f});

  // The track and the menu button.
  auto *control = new v::GUIView;
  auto *layout = new v::GUILayoutHorizontal;
  layout->SetSpacing({1.0f, 0.0f});
  // No width mode by default, so that the button keeps its 24 units while the slider, set to FILL
  // below, takes the rest.
  layout->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  control->SetLayout(layout);
  mSlider = new v::GUISlider;
  mSlider->showTicks = true;
  mSlider->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  control->AddView(mSlider);
  mSlider->Release();
  mMenuButton = new v::GUIButton;
  mMenuButton->name = "range";
  mMenuButton->SetWidth(24.0f);
  const glm::vec4 dim{1.0f, 1.0f, 1.0f, 0.5f};
  mMenuButton->foregroundColor = dim;
  mMenuButton->UpdateColors();
  auto *disc = new v::GUIStandardIcon(v::GUIStandardIcon::CIRCLE_FILLED);
  disc->SetMargins({10.0f, 10.0f, 10.0f, 10.0f});
  disc->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  disc->foregroundColor = dim;
  mMenuButton->AddView(disc);
  disc->Release();
  mMenuButton->clickedEvent.AddHandler(
      v::EventHandler<QVEditViewSlider, bool>(this, &QVEditViewSlider::OnMenuButton));
  control->AddView(mMenuButton);
  mMenuButton->Release();
  AddRow(QVText(kControl), control);
  control->Release();

  // Connected last, once all three controls exist; the sender tells the override which of them
  // changed.
  const ControlHandler handler(this, &QVEditViewSlider::OnControlChanged);
  mSlider->valueChangedEvent.AddHandler(handler);
  mStartField->mEditEndedEvent.AddHandler(handler);
  mEndField->mEditEndedEvent.AddHandler(handler);
}

QVEditViewSlider::~QVEditViewSlider() {
  QVDetachControls(*this);
  // The range fields live in the menu, which the popup layer may keep.
  const ControlHandler handler(this, &QVEditViewSlider::OnControlChanged);
  // Must come before the Release below, which may destroy the menu and the fields with it.
  mStartField->mEditEndedEvent.RemoveHandler(handler);
  mEndField->mEditEndedEvent.RemoveHandler(handler);
  mRangeMenu->Release();
}

void QVEditViewSlider::SetLabelText(const std::string &text) {
  // Looked up by the caption the row was added with, not by the label's present text, so the
  // caption can be changed repeatedly.
  if (v::GUIView *row = FindView(QVText(kControl)))
    if (auto *label = dynamic_cast<v::GUILabel *>(row->FindView("label")))
      label->SetText(text);
}

bool QVEditViewSlider::OnMenuButton(void *, bool &pressed) {
  if (pressed)
    return true;
  Quorvane *app = Quorvane::GetInstance();
  v::GUI *gui = app != nullptr && app->mGUI != nullptr ? app->mGUI : GetGUI();
  if (gui == nullptr)
    return true;
  const glm::vec4 &frame = mMenuButton->frame;
  const glm::vec2 origin = mMenuButton->ConvertPointToRoot({frame.x, frame.y});
  // The anchor is the button's rectangle: its origin in root coordinates, its size straight from
  // the frame.
  gui->ShowPopup(mRangeMenu, mMenuButton, {origin.x, origin.y, frame.z, frame.w},
                 v::GUI::kPlaceBeside, false);
  return true;
}

float QVEditViewSlider::Position(double offset, double width) {
  // An offset of 2.5 in a width of 10 gives 0.25. Nothing is clamped: an offset of 12 gives 1.2,
  // so callers keep the value within the bounds.
  return width == 0.0 ? 0.0f : static_cast<float>(offset / width);
}

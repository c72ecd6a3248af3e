/*
 * Builds the editor preference page section by section and keeps it in step with the store. Each
 * control is created with its limits or items and then bound, which shows the stored value; the
 * change handler and the queue observer follow the last binding. From then on a user's change goes
 * through OnChange into the store, and a key changed elsewhere comes through OnConfig into its
 * control. Both directions look the control up in mControls.
 */
#include "QVOptionsEditorView.h"

#include "QVOptionsPage.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISection.h"
#include "v/v_GUIStepper.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <string>

using namespace QVOptionsPage;

namespace {

using View = QVOptionsEditorView;
using Binding = QVOptionsBindings::Binding;
using ChangeHandler = v::EventHandler<View, v::VoidEventArg>;
using ConfigHandler = v::NotificationHandler<View, v::ConfigNotification>;

const v::GUISizeMode kFillWrap{v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f};
const v::GUIAlignment kRightMiddle{v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE};
const v::GUIAlignment kLeftMiddle{v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE};

std::string Colon(QVStringId id) {
  return std::string(QVText(id)) + ":";
}

v::GUIView *NewRow(v::GUIView &parent) {
  return AddRowView(parent, kFillWrap, {10.0f, 0.0f});
}

// The limits are set here, before the caller binds the stepper, because binding shows the stored
// value clamped to them. With limits 8 and 66, a stored 80 shows as 66 and stays 80 in the store
// until the user steps.
v::GUIStepper<int> *NewStepper(v::GUIView &parent, int minimum, int maximum) {
  auto *stepper = Add(parent, new v::GUIStepper<int>());
  SetFixedSize(*stepper, 100.0f, 22.0f);
  stepper->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  stepper->mMinimum = minimum;
  stepper->mMaximum = maximum;
  return stepper;
}

// A check box standing alone in the section, indented or not.
v::GUICheckbox *NewLoneCheckbox(v::GUIView &parent, QVStringId title, float indent) {
  auto *box = AddCheckbox(parent, QVText(title), 150.0f, 18.0f);
  // Replaces the fixed width of 150 with the full width of the section; the height stays fixed.
  box->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  box->SetMargins({0.0f, 0.0f, indent, 0.0f});
  return box;
}

} // namespace

QVOptionsEditorView::QVOptionsEditorView() {
  SetUpFrame(*this);
  // The Japanese pop-up texts are wider.
  const float fitWidth = QVLanguage.load() != 0 ? 75.0f : 50.0f;

  // Font and tab size, untitled.
  v::GUISection *section = AddSection(*this, "");
  v::GUIView *row = NewRow(*section->contentView);
  AddLabel(*row, Colon(kFontSize), 90.0f, 20.0f, kRightMiddle);
  mControls.Bind(v::Pref::EditorFontSize, Binding::IntStepper, NewStepper(*row, 8, 66));
  row = NewRow(*section->contentView);
  AddLabel(*row, Colon(kTabSize), 90.0f, 20.0f, kRightMiddle);
  mControls.Bind(v::Pref::EditorTabSize, Binding::IntStepper, NewStepper(*row, 1, 16));

  // Appearance: a check box and its colour per row; the background's
  // alpha is not editable.
  section = AddSection(*this, QVText(kAppearance));
  v::GUIView *box = section->contentView;
  row = NewRow(*box);
  AddLabel(*row, QVText(kEditorBackground), 150.0f, 18.0f, kLeftMiddle);
  mControls.Bind(v::Pref::EditorBackgroundColor, Binding::Swatch,
                 AddSwatch(*row, 50.0f, 18.0f, false));

  // One row of the appearance table: a check box, its swatch and an optional pop-up. Keys are held
  // by reference or pointer, so they must outlive the table. fitBinding is read only where fitKey
  // is set; the other rows carry a filler value.
  struct ColourRow {
    QVStringId title;
    const std::string &checkKey;
    const std::string &colourKey;
    const std::string *fitKey; // null: no "Fit"/"Fill" pop-up
    Binding fitBinding;
    float swatchHeight;
  };
  const ColourRow colourRows[] = {
      {kTextShadow, v::Pref::EditorTextShadow, v::Pref::EditorTextShadowColor, nullptr,
       Binding::BoolPopup, 18.0f},
      {kTextBackground, v::Pref::EditorTextBackground, v::Pref::EditorTextBackgroundColor,
       &v::Pref::EditorTextBackgroundType, Binding::BoolPopup, 18.0f},
      {kHighlightCurrentLine, v::Pref::EditorLineHighlight, v::Pref::EditorLineHighlightColor,
       &v::Pref::EditorLineHighlightType, Binding::InverseBoolPopup, 18.0f},
      {kIndicateErrorLine, v::Pref::EditorLineError, v::Pref::EditorLineErrorColor, nullptr,
       Binding::BoolPopup, 18.0f},
      {kGutter, v::Pref::EditorGutter, v::Pref::EditorGutterColor, nullptr, Binding::BoolPopup,
       20.0f},
  };
  for (const ColourRow &entry : colourRows) {
    row = NewRow(*box);
    mControls.Bind(entry.checkKey, Binding::Checkbox,
                   AddCheckbox(*row, QVText(entry.title), 150.0f, 18.0f));
    // Without a pop-up the swatch sits directly in the row; with one, the two share a nested row
    // that has its own spacing.
    v::GUIView *target = row;
    if (entry.fitKey != nullptr)
      target = AddRowView(*row, kFillWrap, {10.0f, 10.0f});
    mControls.Bind(entry.colourKey, Binding::Swatch,
                   AddSwatch(*target, 50.0f, entry.swatchHeight, true));
    if (entry.fitKey != nullptr) {
      // The items go in before the binding, and their order is part of the stored meaning: Fit is
      // index 0, Fill index 1. A stored true gives index 1 through BoolPopup for the text
      // background, but index 0 through InverseBoolPopup for the current line.
      v::GUIPopup *fit = AddPopup(*target, fitWidth, 18.0f);
      fit->AddItem(QVText(kFit), "");
      fit->AddItem(QVText(kFill), "");
      mControls.Bind(*entry.fitKey, entry.fitBinding, fit);
    }
    // Views are added in display order, so the pulse box is made inside the loop to stand right
    // under the switch it belongs to.
    if (entry.title == kHighlightCurrentLine)
      mControls.Bind(v::Pref::EditorLineHighlightPulse, Binding::Checkbox,
                     NewLoneCheckbox(*box, kPulse, 25.0f));
  }
  // An indent of 25 marks a switch that belongs to the one above it: line numbers under the
  // gutter, which must therefore stay the last colour row, and auto-hide under the message panel.
  const struct {
    QVStringId title;
    const std::string &key;
    float indent;
  } switches[] = {
      {kLineNumbers, v::Pref::EditorGutterLineNumbers, 25.0f},
      {kShowTabBar, v::Pref::EditorTabbar, 0.0f},
      {kShowMessagePanel, v::Pref::EditorMessagepanel, 0.0f},
      {kAutoHide, v::Pref::EditorMessagepanelAuto, 25.0f},
  };
  for (const auto &entry : switches)
    mControls.Bind(entry.key, Binding::Checkbox, NewLoneCheckbox(*box, entry.title, entry.indent));

  // Behaviour.
  section = AddSection(*this, QVText(kBehaviour));
  const std::pair<QVStringId, const std::string &> behaviour[] = {
      {kWordWrap, v::Pref::EditorWordWrap},
      {kCodeHighlighting, v::Pref::EditorCodeHighlight},
      {kCodeCompletion, v::Pref::EditorCodeComplete},
  };
  for (const auto &entry : behaviour)
    mControls.Bind(entry.second, Binding::Checkbox,
                   NewLoneCheckbox(*section->contentView, entry.first, 0.0f));

  // Text padding.
  section = AddSection(*this, QVText(kTextPadding));
  const std::pair<QVStringId, const std::string &> padding[] = {
      {kTop, v::Pref::EditorPaddingTop},
      {kBottom, v::Pref::EditorPaddingBottom},
      {kLeft, v::Pref::EditorPaddingLeft},
      {kRight, v::Pref::EditorPaddingRight},
  };
  for (const auto &entry : padding) {
    row = NewRow(*section->contentView);
    AddLabel(*row, Colon(entry.first), 60.0f, 20.0f, kRightMiddle);
    mControls.Bind(entry.second, Binding::IntStepper, NewStepper(*row, 0, 10000));
  }

  // Scroll bars.
  section = AddSection(*this, QVText(kScrollbars));
  const std::pair<QVStringId, const std::string &> scrollbars[] = {
      {kVertical, v::Pref::EditorScrollV},
      {kHorizontal, v::Pref::EditorScrollH},
  };
  for (const auto &entry : scrollbars) {
    row = NewRow(*section->contentView);
    row->layout->SetDefaultAlignment(kLeftMiddle);
    AddLabel(*row, Colon(entry.first), 70.0f, 20.0f, kRightMiddle);
    v::GUIPopup *popup = AddPopup(*row, 80.0f, 23.0f);
    // The index itself is stored, so this order must not change: 0 is Auto, 1 Always and 2 Never.
    for (QVStringId item : {kAuto, kAlways, kNever})
      popup->AddItem(QVText(item), "");
    mControls.Bind(entry.second, Binding::IndexPopup, popup);
  }

  // Handlers last: filling the controls wrote nothing.
  mControls.Attach(ChangeHandler(this, &View::OnChange));
  // Without a queue the page still stores the user's changes but does not follow those made
  // elsewhere.
  if (v::NotificationQueue *queue = Queue())
    queue->AddObserver(ConfigHandler(this, &View::OnConfig));
}

QVOptionsEditorView::~QVOptionsEditorView() {
  // The observer points to this page, so it has to leave the queue before the page is gone. The
  // handler is built anew from the same object and method that were used to add it.
  if (v::NotificationQueue *queue = Queue())
    queue->RemoveObserver(ConfigHandler(this, &View::OnConfig));
}

bool QVOptionsEditorView::OnChange(void *sender, v::VoidEventArg &) {
  mControls.StoreFrom(sender);
  return true;
}

// Keys without a control on this page are ignored. A change stored by the page itself may come
// back here too; showing raises no event, so it is not stored a second time.
void QVOptionsEditorView::OnConfig(v::ConfigNotification *notification) {
  if (notification != nullptr)
    mControls.ShowKey(notification->GetKey());
}

/*
 * Moves values between the preference store and the controls of a page; the binding kind decides
 * both the widget class and the stored form. Bind records a control and runs Show on it. After
 * Attach, a user's change reaches the page's handler, which passes the sender to StoreFrom and so
 * to Store; a changed key travels the other way, through ShowKey to Show. The three switches must
 * agree, so a new kind needs a case in Show, Store and Attach.
 */
#include "QVOptionsBindings.h"

#include "QVOptionsPage.h"

#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITheme.h"

using namespace QVOptionsPage;
using Binding = QVOptionsBindings::Binding;

// The casts are unchecked: the binding must name the real class of the view, which Bind does not
// verify. Pop-ups need their items and steppers their limits before this runs, because binding
// shows the value at once.
void QVOptionsBindings::Show(const Control &control) {
  const std::string &key = control.key;
  switch (control.binding) {
  case Binding::Checkbox:
    static_cast<v::GUICheckbox *>(control.view)->SetChecked(ReadBool(key));
    break;
  case Binding::IntFlagCheckbox:
    static_cast<v::GUICheckbox *>(control.view)->SetChecked(ReadInt(key) != 0);
    break;
  case Binding::IndexPopup:
    static_cast<v::GUIPopup *>(control.view)->SetSelectedIndex(ReadInt(key));
    break;
  case Binding::BoolPopup:
    static_cast<v::GUIPopup *>(control.view)->SetSelectedIndex(ReadBool(key) ? 1 : 0);
    break;
  // The reverse of the case above: true selects item 0 and false item 1, and Store reads index 0
  // back as true.
  case Binding::InverseBoolPopup:
    static_cast<v::GUIPopup *>(control.view)->SetSelectedIndex(ReadBool(key) ? 0 : 1);
    break;
  case Binding::TitlePopup:
    static_cast<v::GUIPopup *>(control.view)->SelectItemWithTitle(ReadString(key));
    break;
  case Binding::IntStepper:
    static_cast<v::GUIStepper<int> *>(control.view)->SetValue(ReadInt(key));
    break;
  case Binding::DoubleStepper:
    static_cast<v::GUIStepper<double> *>(control.view)->SetValue(ReadDouble(key));
    break;
  case Binding::Swatch:
    static_cast<v::GUIColorChooser *>(control.view)->SetColor(v::ColorFromHex(ReadString(key)));
    break;
  }
}

void QVOptionsBindings::Store(const Control &control) {
  const std::string &key = control.key;
  switch (control.binding) {
  case Binding::Checkbox:
  case Binding::IntFlagCheckbox:
    WriteBool(key, static_cast<v::GUICheckbox *>(control.view)->isChecked);
    break;
  // With nothing selected the index is -1, and it is stored as it stands.
  case Binding::IndexPopup:
    WriteInt(key, static_cast<v::GUIPopup *>(control.view)->selectedIndex);
    break;
  case Binding::BoolPopup:
    WriteBool(key, static_cast<v::GUIPopup *>(control.view)->selectedIndex != 0);
    break;
  case Binding::InverseBoolPopup:
    WriteBool(key, static_cast<v::GUIPopup *>(control.view)->selectedIndex == 0);
    break;
  case Binding::TitlePopup:
    WriteString(key, static_cast<v::GUIPopup *>(control.view)->GetSelectedTitle());
    break;
  case Binding::IntStepper:
    WriteInt(key, static_cast<v::GUIStepper<int> *>(control.view)->mValue);
    break;
  case Binding::DoubleStepper:
    WriteDouble(key, static_cast<v::GUIStepper<double> *>(control.view)->mValue);
    break;
  case Binding::Swatch:
    // The colour comes from the view's background, a member of the base class, so no cast is
    // needed.
    WriteString(key, v::ColorToHex(control.view->backgroundColor));
    break;
  }
}

// Reaches just the controls bound so far; one bound later would need the handler added separately.
void QVOptionsBindings::Attach(const v::AbstractEventHandler<v::VoidEventArg> &handler) const {
  for (const Control &control : controls_) {
    switch (control.binding) {
    case Binding::Checkbox:
    case Binding::IntFlagCheckbox:
      static_cast<v::GUICheckbox *>(control.view)->toggledEvent.AddHandler(handler);
      break;
    case Binding::IndexPopup:
    case Binding::BoolPopup:
    case Binding::InverseBoolPopup:
    case Binding::TitlePopup:
      static_cast<v::GUIPopup *>(control.view)->selectionChangedEvent.AddHandler(handler);
      break;
    case Binding::IntStepper:
      static_cast<v::GUIStepper<int> *>(control.view)->mValueChangedEvent.AddHandler(handler);
      break;
    case Binding::DoubleStepper:
      static_cast<v::GUIStepper<double> *>(control.view)->mValueChangedEvent.AddHandler(handler);
      break;
    case Binding::Swatch:
      static_cast<v::GUIColorChooser *>(control.view)->colorChangedEvent.AddHandler(handler);
      break;
    }
  }
}

// Looks the control up by address, so a sender without a binding stores nothing and gives false.
bool QVOptionsBindings::StoreFrom(const void *sender) const {
  for (const Control &control : controls_) {
    if (control.view == sender) {
      Store(control);
      return true;
    }
  }
  return false;
}

// Stops at the first control with the key: if two were bound to one key, the second would not be
// refreshed.
bool QVOptionsBindings::ShowKey(const std::string &key) const {
  for (const Control &control : controls_) {
    if (control.key == key) {
      Show(control);
      return true;
    }
  }
  return false;
}

v::GUIView *QVOptionsBindings::Find(const std::string &key) const {
  for (const Control &control : controls_) {
    if (control.key == key)
      return control.view;
  }
  return nullptr;
}

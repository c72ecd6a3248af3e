#pragma once

#include "QVOptionsBindings.h"

#include "v/v_Event.h"
#include "v/v_GUIView.h"

namespace v {
class ConfigNotification;
}

// The Editor page of the preferences: the 29 "editor.*" keys of the code
// editor drawn over the output (font and tab size, colours and decorations,
// behaviour switches, text padding, scroll bars). The editor reads the keys
// itself; the page only stores and shows them.
//
// Steppers show a stored value clamped to their range (font 8..66, tab
// 1..16, padding 0..10000) and leave the stored value alone until the user
// steps. The two "Fit"/"Fill" pop-ups map to their booleans in opposite
// senses: "editor.text.background.type" true is "Fill",
// "editor.line.highlight.type" true is "Fit".
class QVOptionsEditorView : public v::GUIView {
public:
  QVOptionsEditorView();
  // Leaves the application's notification queue.
  ~QVOptionsEditorView() override;

  // Stores the value of the control that changed.
  bool OnChange(void *sender, v::VoidEventArg &arg);
  // Shows a changed key in its control without raising the control's event.
  void OnConfig(v::ConfigNotification *notification);

  // The keys and their controls, owned by the page's tree.
  QVOptionsBindings mControls;
};

#pragma once

#include "QVOptionsBindings.h"

#include "v/v_Event.h"
#include "v/v_GUIView.h"

namespace v {
class ConfigNotification;
class GUIButton;
class GUICheckbox;
class GUIHyperlink;
class GUILabel;
class GUIPopup;
template <class T> class GUIStepper;
} // namespace v

// The General page of the preferences: interface language and scale (both
// read at start-up only, hence their "requires restart" notes), window
// layout, update settings, usage statistics and debug logging, and three
// actions: check for updates now, the privacy policy, the log folder.
//
// Keys: "general.lang" and "general.displayMode" (pop-up index),
// "general.ui.scale" (stepper 1..5 in halves; a stored value outside is
// shown clamped and left stored), "general.update" and "general.debug"
// (check boxes) and "general.update.beta" (channel pop-up, "Beta" = true).
//
// This build sends no usage statistics: the usage box is greyed and
// unticked with a grey note under it saying so, and neither shows nor
// writes "general.usage", which keeps its stored value.
//
// The control pointers point into the page's own tree, which owns them.
class QVOptionsGeneralView : public v::GUIView {
public:
  QVOptionsGeneralView();
  // Leaves the application's notification queue.
  ~QVOptionsGeneralView() override;

  // Stores the value of the control that changed; the privacy-policy link
  // shows the policy instead.
  bool OnChange(void *sender, v::VoidEventArg &arg);
  // The check-now button: a release inside it starts an interactive update
  // check; the press itself does nothing.
  bool OnPress(void *sender, bool &pressed);
  // Shows a changed key in its control without raising the control's event.
  void OnConfig(v::ConfigNotification *notification);

  v::GUIPopup *mLanguagePopup = nullptr;
  v::GUIStepper<double> *mScaleStepper = nullptr;
  v::GUIPopup *mLayoutPopup = nullptr;
  v::GUICheckbox *mUpdateCheckbox = nullptr;
  v::GUIPopup *mChannelPopup = nullptr;
  v::GUIButton *mCheckNowButton = nullptr;
  v::GUICheckbox *mUsageCheckbox = nullptr;
  v::GUILabel *mUsageNote = nullptr;
  v::GUICheckbox *mDebugCheckbox = nullptr;
  v::GUIHyperlink *mPrivacyLink = nullptr;
  v::GUIHyperlink *mLogsLink = nullptr;
  // The six keys and their controls.
  QVOptionsBindings mControls;
};

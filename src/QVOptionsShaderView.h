#pragma once

#include "QVOptionsBindings.h"

#include "v/v_Event.h"
#include "v/v_GUIView.h"

#include <array>
#include <string>

namespace v {
class ConfigNotification;
class GUILabel;
class GUIPopup;
} // namespace v

// The Shader page of the preferences: when edited shaders recompile
// ("shader.eval": 0 manual, 1 immediately, 2 a second after the last edit)
// with a description of the choice under it, and the experimental
// validation before the driver compiles ("shader.validate.pre", shown ticked
// for any stored number but 0).
//
// The description follows the stored value when its change comes back from
// the store, not the click; a stored value outside 0..2 selects nothing and
// shows no description.
class QVOptionsShaderView : public v::GUIView {
public:
  QVOptionsShaderView();
  // Leaves the application's notification queue.
  ~QVOptionsShaderView() override;

  // The descriptions of the three choices, in the interface language of the
  // last page built (every construction rebuilds them).
  static std::array<std::string, 3> sDescriptions;
  // The description of a "shader.eval" value; empty outside 0..2.
  static std::string Description(std::int32_t eval);

  // Stores the value of the control that changed.
  bool OnChange(void *sender, v::VoidEventArg &arg);
  // Shows a changed key in its control (and the description) without
  // raising the control's event.
  void OnConfig(v::ConfigNotification *notification);

  QVOptionsBindings mControls;
  v::GUIPopup *mEvalPopup = nullptr;
  v::GUILabel *mDescriptionLabel = nullptr;
};

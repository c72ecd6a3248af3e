#pragma once

#include "QVSelectedPassPage.h"

namespace v {
class GUIButton;
class GUICheckbox;
class GUILabel;
class GUITextField;
} // namespace v

// The "Properties" page of the Dialbay panel's Shader Stage tab: the
// selected stage of the document's selected pass. "Name" shows the stage's
// name; "Enabled" switches an optional stage (tessellation, geometry; the
// box is disabled and no mapping target for the others); "Locked" keeps
// the stage from edits; "Watch File" links the stage to a file whose
// changes are loaded ("..." asks the application's Open File dialog for a
// shader; the answer becomes the path of the stage selected then).
//
// Every control acts on the pass's selected stage through the pass, which
// refuses what the stage does not allow (a linked stage stays locked); the
// page follows the document's selection and the pass's stage events. Main
// thread only.
class QVShaderStagePropertiesView : public QVSelectedPassPage {
public:
  QVShaderStagePropertiesView();
  ~QVShaderStagePropertiesView() override;

  // The shown stage into the controls.
  void Refresh() override;

  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  bool OnBrowseClicked(void *sender, bool &pressed);

  v::GUILabel *mNameLabel = nullptr;
  v::GUICheckbox *mEnabledBox = nullptr;
  v::GUICheckbox *mLockedBox = nullptr;
  v::GUICheckbox *mWatchBox = nullptr;
  v::GUITextField *mPathField = nullptr;
  v::GUIButton *mBrowseButton = nullptr;

protected:
  void AttachPass(QVPass &pass, bool attach) override;
};

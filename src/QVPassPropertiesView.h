#pragma once

#include "QVSelectedPassPage.h"

#include <array>

namespace v {
class GUIButton;
class GUICheckbox;
class GUILabel;
class GUIPopup;
class GUITextField;
template <class T> class GUIStepper;
} // namespace v

// The "Properties" page of the Dialbay panel's Pass tab: the document's
// selected pass. Every pass shows its kind ("Pass Type"), "Enabled" and
// "Name"; a render pass its mesh ("Primitive", with a file row for the
// last item), topology ("Type") and "Instances"; a compute pass its group
// counts and work-group size (steppers 1..2147483647). Any X, Y or Z
// stepper change sends all three in one call.
//
// The page follows the document's selection and the pass's events; edits
// for the other kind of pass are ignored. A topology the "Type" popup does
// not list (TRIANGLE_FAN, PATCHES) leaves its selection as it was. "..."
// of the mesh file asks the application's Open File dialog for a model;
// the answer sets the selected render pass's mesh. With no pass linked the
// controls keep what they showed. Main thread only.
class QVPassPropertiesView : public QVSelectedPassPage {
public:
  QVPassPropertiesView();
  ~QVPassPropertiesView() override;

  void Refresh() override;

  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  bool OnBrowseClicked(void *sender, bool &pressed);

  v::GUILabel *mTypeLabel = nullptr;
  v::GUICheckbox *mEnabledBox = nullptr;
  v::GUITextField *mNameField = nullptr;
  v::GUIPopup *mPrimitivePopup = nullptr;
  v::GUIPopup *mPrimitiveTypePopup = nullptr;
  v::GUITextField *mMeshPathField = nullptr;
  v::GUIButton *mMeshBrowseButton = nullptr;
  v::GUIView *mMeshFileRow = nullptr;
  v::GUIStepper<int> *mInstancesStepper = nullptr;
  std::array<v::GUIStepper<int> *, 3> mGroupSteppers{};
  std::array<v::GUIStepper<int> *, 3> mThreadSteppers{};

protected:
  void AttachPass(QVPass &pass, bool attach) override;
  // The enabled box targets the pass shown.
  void OnPassLinked() override;
};

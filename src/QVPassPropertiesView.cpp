/*
 * Edits the selected pass through one fixed set of rows, built once for render and compute passes
 * alike. Data runs in a loop: Refresh copies the linked pass into the controls and shows the rows
 * of its kind, and OnControlChanged finds the edited control by its address, calls the matching
 * setter and refreshes again. AttachPass ties the page to the events of the pass, and OnPassLinked
 * points the mapping tag of the enabled box at it. Rows are looked up by caption, so a caption
 * must be built the same way wherever it is used.
 */
#include "QVPassPropertiesView.h"

#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVFileNotification.h"
#include "QVParameterView.h"
#include "QVParameterViewRows.h"
#include "QVProjectEnums.h"
#include "QVRenderPass.h"
#include "QVStrings.h"
#include "QVUtil.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"

#include <Poco/Types.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using Self = QVPassPropertiesView;
using VoidHandler = v::EventHandler<QVSelectedPassPage, v::VoidEventArg>;
using ControlHandler = v::EventHandler<Self, v::VoidEventArg>;

// The row of the mesh file, under a blank caption.
const char *const kMeshFileRow = " ";
// The zero-based place of the file item in the primitive popup: "Quadrilateral" is 0, "Monkey" is
// 4, the file item 5. A new item put before it moves this number.
constexpr std::int64_t kFileMesh = 5;
// The pass's mappable function that switches it.
constexpr std::int8_t kEnabledFunction = 1;

// Appended to the group and thread captions, both when the rows are added and when ShowRow looks
// them up.
const char *const kAxes[3] = {" X", " Y", " Z"};

// The bounds are plain fields, so the value goes through SetValue again after each one is set.
// Release gives up the creator's reference once the row holds the stepper; the returned pointer is
// not owned.
v::GUIStepper<int> *AddStepperRow(v::GUIView &view, const std::string &caption) {
  auto *stepper = new v::GUIStepper<int>;
  stepper->mMinimum = 1;
  stepper->SetValue(stepper->mValue);
  stepper->mMaximum = std::numeric_limits<int>::max();
  stepper->SetValue(stepper->mValue);
  stepper->mStep = 1;
  view.AddRow(caption, stepper);
  stepper->Release();
  return stepper;
}

// A caption without a row is passed over silently.
void ShowRow(v::GUIView &view, const std::string &caption, bool shown) {
  if (v::GUIView *row = view.FindView(caption))
    row->SetVisible(shown);
}

// The cast relies on the steppers' minimum of 1: a value of -1 would turn into 4294967295.
std::uint32_t Count(const v::GUIStepper<int> *stepper) {
  return static_cast<std::uint32_t>(stepper->mValue);
}

} // namespace

QVPassPropertiesView::QVPassPropertiesView() {
  name = "pass_properties";
  MakeRowContainer();
  const ControlHandler changed(this, &Self::OnControlChanged);

  mTypeLabel = AddLabelRow(QVText(kPassType));
  mEnabledBox = AddCheckboxRow(QVText(kEnabled));
  // No target until OnPassLinked writes the address of a pass here.
  mEnabledBox->tags["tag_map_target"] = static_cast<Poco::Int64>(0);
  mEnabledBox->tags["tag_map_function"] = static_cast<Poco::Int8>(kEnabledFunction);
  mEnabledBox->tags["tag_map_mode"] = 1;
  mEnabledBox->toggledEvent.AddHandler(changed);
  mNameField = AddTextFieldRow(QVText(kName));
  mNameField->mEditEndedEvent.AddHandler(changed);

  // The item order is part of the contract with the render pass: the selected position goes
  // unchanged to SetPrimitiveIndex, and GetPrimitiveIndex comes back as a position.
  mPrimitivePopup = AddPopupRow(QVText(kPrimitive),
                                {"Quadrilateral", "Box", "Sphere", "Teapot", "Monkey",
                                 std::string(QVText(kFile)) + "..."});
  mPrimitivePopup->SetSelectedIndex(0);
  mPrimitivePopup->selectionChangedEvent.AddHandler(changed);
  const QVFileRow file = QVAddFileRow(*this, kMeshFileRow);
  mMeshPathField = file.path;
  mMeshBrowseButton = file.browse;
  mMeshFileRow = FindView(kMeshFileRow);
  mMeshFileRow->SetVisible(false);
  mMeshPathField->mEditEndedEvent.AddHandler(changed);
  mMeshBrowseButton->clickedEvent.AddHandler(
      v::EventHandler<Self, bool>(this, &Self::OnBrowseClicked));

  // Here the titles count and not the positions: they are converted by PrimitiveTypeFromString and
  // matched against PrimitiveTypeToString.
  mPrimitiveTypePopup = AddPopupRow(
      QVText(kPrimitiveType), {"POINTS", "LINES", "LINE_STRIP", "TRIANGLES", "TRIANGLE_STRIP"});
  mPrimitiveTypePopup->selectionChangedEvent.AddHandler(changed);
  mInstancesStepper = AddStepperRow(*this, QVText(kInstances));
  mInstancesStepper->mValueChangedEvent.AddHandler(changed);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    mGroupSteppers[axis] = AddStepperRow(*this, std::string(QVText(kGroups)) + kAxes[axis]);
    mGroupSteppers[axis]->mValueChangedEvent.AddHandler(changed);
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    mThreadSteppers[axis] = AddStepperRow(*this, std::string(QVText(kThreads)) + kAxes[axis]);
    mThreadSteppers[axis]->mValueChangedEvent.AddHandler(changed);
  }
}

QVPassPropertiesView::~QVPassPropertiesView() {
  // A focused field or a captured button can outlive the page.
  QVDetachControls(*this);
  // Done here because AttachPass is virtual: once the base class's destructor runs, a call no
  // longer reaches this class's override.
  DetachAll();
}

// One list serves attaching and detaching, so the two cannot drift apart. Events that the pass's
// kind lacks stand in it as null and are skipped.
void QVPassPropertiesView::AttachPass(QVPass &pass, bool attach) {
  const VoidHandler refresh(this, &QVSelectedPassPage::OnPassChanged);
  auto *render = dynamic_cast<QVRenderPass *>(&pass);
  auto *compute = dynamic_cast<QVComputePass *>(&pass);
  for (v::Event<v::VoidEventArg> *event :
       {&pass.enabledChanged, &pass.nameChanged,
        render != nullptr ? &render->primitiveChanged : nullptr,
        render != nullptr ? &render->instanceCountChanged : nullptr,
        compute != nullptr ? &compute->groupsChanged : nullptr,
        compute != nullptr ? &compute->threadsChanged : nullptr}) {
    if (event == nullptr)
      continue;
    if (attach)
      event->AddHandler(refresh);
    else
      event->RemoveHandler(refresh);
  }
}

void QVPassPropertiesView::OnPassLinked() {
  // The cast to QVMappable comes before the cast to a number: QVPass has several bases, and the
  // address of one base need not equal that of the pass. A null link gives 0.
  mEnabledBox->tags["tag_map_target"] = static_cast<Poco::Int64>(
      reinterpret_cast<std::intptr_t>(static_cast<QVMappable *>(mPass.Get())));
}

void QVPassPropertiesView::Refresh() {
  const QVPass *pass = mPass.Get();
  if (pass == nullptr)
    return;
  mEnabledBox->SetChecked(pass->IsEnabled());
  mNameField->SetText(pass->GetName());
  const auto *render = dynamic_cast<const QVRenderPass *>(pass);
  const auto *compute = dynamic_cast<const QVComputePass *>(pass);
  mTypeLabel->SetText(compute != nullptr ? "COMPUTE" : "RENDER");
  if (render != nullptr) {
    mPrimitivePopup->SetSelectedIndex(static_cast<std::int32_t>(render->GetPrimitiveIndex()));
    // Index 5 shows the file row, index 2 hides it.
    mMeshFileRow->SetVisible(render->GetPrimitiveIndex() == kFileMesh);
    mMeshPathField->SetText(render->GetPrimitivePath());
    mInstancesStepper->SetValue(render->GetInstanceCount());
    // A topology without an item leaves the popup as it was.
    mPrimitiveTypePopup->SelectItemWithTitle(PrimitiveTypeToString(render->GetPrimitiveMode()));
  }
  if (compute != nullptr) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      mGroupSteppers[axis]->SetValue(static_cast<int>(compute->GetGroups()[axis]));
      mThreadSteppers[axis]->SetValue(static_cast<int>(compute->GetThreads()[axis]));
    }
    // The caption loops below do not cover the file row, which a render pass shown earlier may
    // have left visible.
    mMeshFileRow->SetVisible(false);
  }
  for (const char *caption : {QVText(kPrimitive), QVText(kPrimitiveType), QVText(kInstances)})
    ShowRow(*this, caption, render != nullptr);
  for (const char *axis : kAxes) {
    ShowRow(*this, std::string(QVText(kGroups)) + axis, compute != nullptr);
    ShowRow(*this, std::string(QVText(kThreads)) + axis, compute != nullptr);
  }
}

// Serves every control but the browse button. The kind is tested along with the sender, so the
// casted pointer is not null where it is used.
bool QVPassPropertiesView::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVPass *pass = mPass.Get();
  if (pass == nullptr)
    return true;
  auto *render = dynamic_cast<QVRenderPass *>(pass);
  auto *compute = dynamic_cast<QVComputePass *>(pass);
  if (sender == mEnabledBox) {
    pass->SetEnabled(mEnabledBox->isChecked);
  } else if (sender == mNameField) {
    pass->SetName(mNameField->GetText());
  } else if (render != nullptr && sender == mPrimitivePopup) {
    render->SetPrimitiveIndex(mPrimitivePopup->selectedIndex);
  } else if (render != nullptr && sender == mPrimitiveTypePopup) {
    render->SetPrimitiveMode(PrimitiveTypeFromString(mPrimitiveTypePopup->GetSelectedTitle()));
  } else if (render != nullptr && sender == mMeshPathField) {
    render->SetPrimitivePath(mMeshPathField->GetText());
  } else if (render != nullptr && sender == mInstancesStepper) {
    render->SetInstanceCount(mInstancesStepper->mValue);
  } else if (compute != nullptr) {
    // All three values are read from the steppers, not from the pass: with groups 8, 2, 1, raising
    // Y to 3 calls SetGroups(8, 3, 1). A sender is one stepper at most, so the search ends at the
    // first match.
    for (std::size_t axis = 0; axis < 3; ++axis) {
      if (sender == mGroupSteppers[axis]) {
        compute->SetGroups(Count(mGroupSteppers[0]), Count(mGroupSteppers[1]),
                           Count(mGroupSteppers[2]));
        break;
      }
      if (sender == mThreadSteppers[axis]) {
        compute->SetThreads(Count(mThreadSteppers[0]), Count(mThreadSteppers[1]),
                            Count(mThreadSteppers[2]));
        break;
      }
    }
  }
  // What the pass took shows: a value it cut to its cap (the instance cap,
  // the device's group limit) fires no event when the cut value is the one
  // it holds already, and a value it refused fires none at all.
  Refresh();
  return true;
}

// Acts only when the flag is false; the call with it true is ignored. Nothing is set here, as the
// mesh arrives later through the application.
bool QVPassPropertiesView::OnBrowseClicked(void *, bool &pressed) {
  if (pressed)
    return true;
  // The application opens the chosen model as the selected pass's mesh.
  if (v::App *app = v::App::GetInstance())
    app->PostNotification(new QVFileNotification(0, "", QVUtil::FILE_MODEL));
  return true;
}

/*
 * Builds the Output page and ties its controls to preference keys through the shared bindings.
 * Bind links a control to a key and shows the stored value, so the constructor attaches the change
 * handler only when all controls are filled. From then on a user's change goes through OnChange to
 * the store, and a changed key comes back through OnConfig to its control. The sharing box has one
 * more effect, as it decides whether the three image boxes can be used.
 */
#include "QVOptionsOutputView.h"

#include "QVOptionsPage.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutRows.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISection.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <initializer_list>
#include <string>

using namespace QVOptionsPage;

namespace {

using View = QVOptionsOutputView;
using Binding = QVOptionsBindings::Binding;
using ChangeHandler = v::EventHandler<View, v::VoidEventArg>;
using ConfigHandler = v::NotificationHandler<View, v::ConfigNotification>;

const v::GUIAlignment kRightMiddle{v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE};

// A row: its label, then what the caller adds.
v::GUIView *NewRow(v::GUIView &parent, const std::string &label, bool fill = false) {
  // The row normally takes the width of its content. The filter row asks for FILL because the view
  // inside it fills too and needs a width to take.
  v::GUIView *row = AddRowView(
      parent,
      {fill ? v::GUISizeMode::FILL : v::GUISizeMode::WRAP, v::GUISizeMode::WRAP, 1.0f, 1.0f},
      {10.0f, 0.0f});
  // The fixed label width lines the controls up: in each row the first control starts 115 units
  // after the label does, 105 for the label and 10 for the spacing.
  AddLabel(*row, label, 105.0f, 20.0f, kRightMiddle);
  return row;
}

v::GUIPopup *NewPopup(v::GUIView &row, std::initializer_list<const char *> items) {
  v::GUIPopup *popup = AddPopup(row, 115.0f, 23.0f);
  for (const char *item : items)
    popup->AddItem(item, "");
  return popup;
}

// The position of an item is what the key holds, so the order is part of the stored data: 0 fit, 1
// fill, 2 stretch, 3 centre. Add new items at the end. Both windows share this list.
v::GUIPopup *NewScalingPopup(v::GUIView &row) {
  return NewPopup(row, {QVText(kFit), QVText(kFill), QVText(kStretch), QVText(kCenterScaling)});
}

} // namespace

QVOptionsOutputView::QVOptionsOutputView() {
  SetUpFrame(*this);

  // The program's own window.
  v::GUISection *section = AddSection(*this, QVText(kInternalDisplay));
  v::GUIView *box = section->contentView;
  v::GUIView *row = NewRow(*box, std::string(QVText(kScaling)) + ":");
  mControls.Bind(v::Pref::OutputScaling, Binding::IndexPopup, NewScalingPopup(*row));
  row = NewRow(*box, std::string(QVText(kFilter)) + " - / +:", true);
  auto *filters = Add(*row, new v::GUIView());
  filters->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *flow = new v::GUILayoutRows();
  flow->SetSpacing({10.0f, 10.0f});
  filters->SetLayout(flow);
  // Minifying comes first and magnifying second, matching the "- / +" in the label. The titles are
  // plain literals because they are the stored values; translating them would make the stored text
  // depend on the language.
  for (const std::string *key : {&v::Pref::OutputFilterMin, &v::Pref::OutputFilterMag})
    mControls.Bind(*key, Binding::TitlePopup, NewPopup(*filters, {"NEAREST", "LINEAR"}));
  row = NewRow(*box, std::string(QVText(kAntiAliasing)) + ":");
  // Index 0 is disabled and 1 is FXAA.
  mControls.Bind(v::Pref::OutputAa, Binding::IndexPopup,
                 NewPopup(*row, {QVText(kDisabled), "FXAA"}));
  row = NewRow(*box, std::string(QVText(kBackground)) + ":");
  mControls.Bind(v::Pref::OutputBackground, Binding::Swatch, AddSwatch(*row, 50.0f, 20.0f, false));

  // The output window.
  section = AddSection(*this, QVText(kExternalDisplay));
  box = section->contentView;
  row = NewRow(*box, std::string(QVText(kImage)) + ":");
  // Stored as an index: 0 disabled, 1 output image, 2 editor image, 3 combined.
  mControls.Bind(v::Pref::OutputExtType, Binding::IndexPopup,
                 NewPopup(*row, {QVText(kDisabled), QVText(kOutputImage), QVText(kEditorImage),
                                 QVText(kCombined)}));
  row = NewRow(*box, std::string(QVText(kScaling)) + ":");
  mControls.Bind(v::Pref::OutputExtScaling, Binding::IndexPopup, NewScalingPopup(*row));
  row = NewRow(*box, std::string(QVText(kBackground)) + ":");
  mControls.Bind(v::Pref::OutputExtBackground, Binding::Swatch,
                 AddSwatch(*row, 50.0f, 20.0f, false));

  // Texture sharing: the master switch, then the images it offers,
  // usable only while it is on.
  section = AddSection(*this, QVText(kLocalSharing));
  box = section->contentView;
  // Bind hands back the control it was given, which is kept here so that OnConfig can read its
  // state.
  mSharingCheckbox =
      mControls.Bind(v::Pref::OutputSharingServer, Binding::Checkbox,
                     AddCheckbox(*box, QVText(kEnableTextureSharingOpenGLOnly), 260.0f, 18.0f));
  // The count must match mImageCheckboxes, which is filled by the same index.
  const std::pair<QVStringId, const std::string *> images[3] = {
      {kOutputImage, &v::Pref::OutputSharingServerOutput},
      {kEditorImage, &v::Pref::OutputSharingServerEditor},
      {kCombined, &v::Pref::OutputSharingServerCombined},
  };
  // An absent or unreadable value reads as false, so the image boxes then start disabled.
  const bool sharing = ReadBool(v::Pref::OutputSharingServer);
  for (int i = 0; i < 3; ++i) {
    v::GUICheckbox *image = AddCheckbox(*box, QVText(images[i].first), 200.0f, 18.0f);
    image->SetMargins({0.0f, 0.0f, 30.0f, 0.0f});
    mImageCheckboxes[i] = mControls.Bind(*images[i].second, Binding::Checkbox, image);
    // Changes only whether the box can be used. Its own key is left alone, so the choice is still
    // there when sharing comes back on.
    image->SetEnabledRecursive(sharing);
  }

  // Handlers last: filling the controls wrote nothing.
  mControls.Attach(ChangeHandler(this, &View::OnChange));
  // Joined last because OnConfig uses the sharing box and all three image boxes without a null
  // check.
  if (v::NotificationQueue *queue = Queue())
    queue->AddObserver(ConfigHandler(this, &View::OnConfig));
}

// The handler is built anew from the same object and method as in the constructor, which is how
// the queue finds the one to drop.
QVOptionsOutputView::~QVOptionsOutputView() {
  if (v::NotificationQueue *queue = Queue())
    queue->RemoveObserver(ConfigHandler(this, &View::OnConfig));
}

// Does not touch the image boxes even when the sharing box is the sender; they wait for OnConfig.
bool QVOptionsOutputView::OnChange(void *sender, v::VoidEventArg &) {
  mControls.StoreFrom(sender);
  return true;
}

void QVOptionsOutputView::OnConfig(v::ConfigNotification *notification) {
  if (notification == nullptr)
    return;
  const std::string &key = notification->GetKey();
  // Must run before the test below, which reads the sharing box and not the store. When sharing
  // goes from off to on, this call ticks the box, and the loop then enables the three images. In
  // the other order they would follow the old state.
  mControls.ShowKey(key);
  if (key == v::Pref::OutputSharingServer) {
    const bool sharing = mSharingCheckbox->isChecked;
    for (v::GUICheckbox *image : mImageCheckboxes)
      image->SetEnabledRecursive(sharing);
  }
}

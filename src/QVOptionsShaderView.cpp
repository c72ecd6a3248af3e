/*
 * Builds the Shader page, where a pop-up chooses when shaders are evaluated and a label under it
 * explains the choice. The constructor fills the descriptions first, then the pop-up from the
 * store, then the label from the pop-up's index, and attaches the handlers at the end. A user's
 * change is only stored by OnChange. The label follows later, when the store's notification
 * reaches OnConfig.
 */
#include "QVOptionsShaderView.h"

#include "QVOptionsPage.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISection.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <Poco/Format.h>

using namespace QVOptionsPage;

namespace {

using View = QVOptionsShaderView;
using Binding = QVOptionsBindings::Binding;
using ChangeHandler = v::EventHandler<View, v::VoidEventArg>;
using ConfigHandler = v::NotificationHandler<View, v::ConfigNotification>;

} // namespace

// Shared by all instances and written again by each constructor, so the texts are empty until a
// page has been built.
std::array<std::string, 3> QVOptionsShaderView::sDescriptions;

// An index outside 0 to 2, such as -1 or 3, gives an empty text instead of reading past the array.
std::string QVOptionsShaderView::Description(std::int32_t eval) {
  return eval >= 0 && eval < 3 ? sDescriptions[static_cast<std::size_t>(eval)] : std::string();
}

QVOptionsShaderView::QVOptionsShaderView() {
  // The descriptions in today's language.
  sDescriptions = {
      Poco::format(QVText(kKeyTriggersReCompilation), std::string("Ctrl") + "+R / F5"),
      QVText(kChangesTriggerReCompilationImmediately),
      Poco::format(QVText(kChangesTriggerReCompilationAfter), std::to_string(1)),
  };

  // Evaluation: the choice and its description under it.
  SetUpFrame(*this);
  v::GUISection *section = AddSection(*this, QVText(kEvaluation));
  auto *column = Add(*section->contentView, new v::GUIView());
  column->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *layout = new v::GUILayoutVertical();
  layout->SetSpacing({8.0f, 8.0f});
  column->SetLayout(layout);
  mEvalPopup = AddPopup(*column, 200.0f, 25.0f);
  // The order must match sDescriptions, since one index serves both: 0 manual, 1 immediate, 2
  // delayed.
  for (QVStringId item : {kManual, kImmediate, kDelayed})
    mEvalPopup->AddItem(QVText(item), "");
  // Comes after the items, so that the stored index has an item to select, and before the label,
  // which reads selectedIndex.
  mControls.Bind(v::Pref::ShaderEval, Binding::IndexPopup, mEvalPopup);
  mDescriptionLabel = Add(*column, new v::GUILabel(Description(mEvalPopup->selectedIndex)));
  mDescriptionLabel->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  mDescriptionLabel->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  mDescriptionLabel->SetHeight(25.0f);

  // Validation, marked experimental.
  section = AddSection(*this, QVText(kValidation));
  mControls.Bind(v::Pref::ShaderValidatePre, Binding::IntFlagCheckbox,
                 AddCheckbox(*section->contentView,
                             NoteTitle(QVText(kPreDriverValidation), QVText(kExperimental)), 200.0f,
                             18.0f));

  // Attached once both controls are bound, so showing the stored values does not store them again.
  mControls.Attach(ChangeHandler(this, &View::OnChange));
  if (v::NotificationQueue *queue = Queue())
    queue->AddObserver(ConfigHandler(this, &View::OnConfig));
}

QVOptionsShaderView::~QVOptionsShaderView() {
  if (v::NotificationQueue *queue = Queue())
    queue->RemoveObserver(ConfigHandler(this, &View::OnConfig));
}

bool QVOptionsShaderView::OnChange(void *sender, v::VoidEventArg &) {
  mControls.StoreFrom(sender);
  return true;
}

void QVOptionsShaderView::OnConfig(v::ConfigNotification *notification) {
  // ShowKey does two jobs: it updates the bound control and tells whether the key belongs to this
  // page.
  if (notification == nullptr || !mControls.ShowKey(notification->GetKey()))
    return;
  // The pop-up is already up to date here. If the key changes to 2, ShowKey has selected item 2
  // and the label gets the delayed text, with its 1 filled in.
  if (notification->GetKey() == v::Pref::ShaderEval)
    mDescriptionLabel->SetText(Description(mEvalPopup->selectedIndex));
}

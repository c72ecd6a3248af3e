/*
 * Builds the general preference page and connects it to the store, the update check and the
 * privacy policy. Controls with a key are bound, which shows the stored value; once the handlers
 * are attached, OnChange stores what the user picks and OnConfig shows what changed elsewhere. The
 * privacy link and the check-now button have no key and are recognised by their sender, the link
 * in OnChange and the button in OnPress. The queue observer added at the end of the constructor is
 * removed in the destructor.
 */
#include "QVOptionsGeneralView.h"

#include "QVOptionsPage.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIHyperlink.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayout.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISection.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUIStepper.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

using namespace QVOptionsPage;

namespace {

using View = QVOptionsGeneralView;
using Binding = QVOptionsBindings::Binding;
using ChangeHandler = v::EventHandler<View, v::VoidEventArg>;
using PressHandler = v::EventHandler<View, bool>;
using ConfigHandler = v::NotificationHandler<View, v::ConfigNotification>;

const v::GUIAlignment kRightMiddle{v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE};
// Notes are translucent white, as in a section title's "(note)".
const glm::vec4 kNoteColor{1.0f, 1.0f, 1.0f, 0x77 / 255.0f};
// Where a check box's title begins, for a line under it.
constexpr float kUnderBoxTitle = 23.0f;

// A small translucent link of the text's width.
v::GUIHyperlink *NewLink(v::GUIView &parent, const std::string &text, const std::string &url) {
  auto *link =
      Add(parent, new v::GUIHyperlink(text, 11, {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE}));
  link->url = url;
  link->foregroundColor = {1.0f, 1.0f, 1.0f, 0.25f};
  link->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  link->SetSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  link->SetHeight(18.0f);
  return link;
}

v::GUIView *NewWrapRow(v::GUIView &parent) {
  return AddRowView(parent, {v::GUISizeMode::WRAP, v::GUISizeMode::WRAP, 1.0f, 1.0f}, {8.0f, 0.0f});
}

} // namespace

QVOptionsGeneralView::QVOptionsGeneralView() {
  SetUpFrame(*this);

  // Language: the two item texts are the languages' own names.
  v::GUISection *section =
      AddSection(*this, NoteTitle(QVText(kLanguage), QVText(kRequiresRestart)));
  mLanguagePopup = AddPopup(*section->contentView, 200.0f, 25.0f);
  // The index is the stored value, so the two items must keep their order: English is 0 and the
  // second item 1.
  mLanguagePopup->AddItem("English", "");
  mLanguagePopup->AddItem("日本語", "");
  mControls.Bind(v::Pref::GeneralLang, Binding::IndexPopup, mLanguagePopup);

  // Interface scale, shown clamped to 1..5.
  section = AddSection(*this, NoteTitle(QVText(kUserInterfaceScale), QVText(kRequiresRestart)));
  mScaleStepper = Add(*section->contentView, new v::GUIStepper<double>());
  SetFixedSize(*mScaleStepper, 100.0f, 22.0f);
  mScaleStepper->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  // Range and step come before Bind, which shows the value clamped: a stored 0.75 appears as 1.
  // Stepping up from 1.0 gives 1.5, and 5.0 is reached after eight steps.
  mScaleStepper->mMinimum = 1.0;
  mScaleStepper->mMaximum = 5.0;
  mScaleStepper->mStep = 0.5;
  mScaleStepper->mDecimals = 2;
  mControls.Bind(v::Pref::GeneralUiScale, Binding::DoubleStepper, mScaleStepper);

  // Window layout.
  section = AddSection(*this, QVText(kWindowLayout));
  mLayoutPopup = AddPopup(*section->contentView, 200.0f, 25.0f);
  // Stored by index as well: 0 is the stack, 1 the vertical split and 2 the horizontal one.
  for (QVStringId item : {kStack, kSplitVertical, kSplitHorizontal})
    mLayoutPopup->AddItem(QVText(item), "");
  mControls.Bind(v::Pref::GeneralDisplayMode, Binding::IndexPopup, mLayoutPopup);

  // Updates: the automatic check, then the channel and the check-now
  // button in one row.
  section = AddSection(*this, QVText(kUpdates));
  mUpdateCheckbox =
      AddCheckbox(*section->contentView, QVText(kAutomaticallyCheckForUpdates), 200.0f, 18.0f);
  mControls.Bind(v::Pref::GeneralUpdate, Binding::Checkbox, mUpdateCheckbox);
  v::GUIView *row =
      AddRowView(*section->contentView, {v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f},
                 {5.0f, 0.0f});
  row->layout->SetDefaultAlignment({v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  AddLabel(*row, std::string(QVText(kChannel)) + ":", 73.0f, 20.0f, kRightMiddle);
  mChannelPopup = AddPopup(*row, 80.0f, 23.0f);
  // BoolPopup stores whether the index differs from 0, so Stable must stay first: it is false and
  // Beta true. A third item would be stored as true too.
  mChannelPopup->AddItem("Stable", "");
  mChannelPopup->AddItem("Beta", "");
  mControls.Bind(v::Pref::GeneralUpdateBeta, Binding::BoolPopup, mChannelPopup);
  mCheckNowButton = Add(*row, new v::GUIButton());
  mCheckNowButton->name = "checkNow";
  SetFixedSize(*mCheckNowButton, 30.0f, 23.0f);
  mCheckNowButton->SetFlag(v::GUIViewFlag::RoundedCorners, true);
  auto *icon = Add(*mCheckNowButton, new v::GUIStandardIcon(v::GUIStandardIcon::REFRESH));
  icon->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  icon->insets = {2.5f, 2.5f, 2.5f, 2.5f};

  // Usage statistics and debug logging, each with its link. Nothing sends
  // statistics: the box, which could otherwise be ticked, is greyed and a
  // note under it says so.
  section = AddSection(*this, "");
  row = NewWrapRow(*section->contentView);
  // Not bound to a key, so it shows no stored value and nothing is stored from it.
  mUsageCheckbox = AddCheckbox(*row, QVText(kSendAnonymousUsageStatistics), 235.0f, 18.0f);
  mUsageCheckbox->SetEnabledRecursive(false);
  mPrivacyLink = NewLink(*row, QVText(kPrivacyPolicy), "");
  mUsageNote = AddLabel(*section->contentView, QVText(kNoUsageStatisticsSent), 300.0f, 16.0f,
                        {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  mUsageNote->foregroundColor = kNoteColor;
  mUsageNote->textSize = v::GUIDefaultFontSize - 1;
  mUsageNote->SetMargins({0.0f, 0.0f, kUnderBoxTitle, 0.0f});
  row = NewWrapRow(*section->contentView);
  mDebugCheckbox = AddCheckbox(*row, QVText(kEnableDebugLogging), 170.0f, 18.0f);
  mControls.Bind(v::Pref::GeneralDebug, Binding::Checkbox, mDebugCheckbox);
  // The log path is read once, while the page is built; a later change of it would not reach the
  // link.
  v::App *app = v::App::GetInstance();
  mLogsLink = NewLink(*row, QVText(kShowLogs), app != nullptr ? app->GetLogPath() : "");

  // Handlers last: filling the controls wrote nothing.
  const ChangeHandler change(this, &View::OnChange);
  mControls.Attach(change);
  // The link can share the handler of the bound controls because its click carries the same
  // argument type; OnChange tells it apart.
  mPrivacyLink->clickedEvent.AddHandler(change);
  // The button's click carries a bool, so it needs a handler of that type.
  mCheckNowButton->clickedEvent.AddHandler(PressHandler(this, &View::OnPress));
  if (v::NotificationQueue *queue = Queue())
    queue->AddObserver(ConfigHandler(this, &View::OnConfig));
}

QVOptionsGeneralView::~QVOptionsGeneralView() {
  // Taken off with the same object and method as in the constructor; left on the queue, the
  // observer would call a page that no longer exists.
  if (v::NotificationQueue *queue = Queue())
    queue->RemoveObserver(ConfigHandler(this, &View::OnConfig));
}

// StoreFrom is tried first and gives false for the link, which has no binding; only then is the
// sender compared with the link. The result is true whether or not anything was done.
bool QVOptionsGeneralView::OnChange(void *sender, v::VoidEventArg &) {
  if (!mControls.StoreFrom(sender) && sender == mPrivacyLink) {
    if (Quorvane *app = Quorvane::GetInstance())
      app->ShowPrivacyPolicy();
  }
  return true;
}

// Acts on false alone, the completed click, so a press followed by a release starts one check and
// not two.
bool QVOptionsGeneralView::OnPress(void *sender, bool &pressed) {
  if (!pressed && sender == mCheckNowButton) {
    if (Quorvane *app = Quorvane::GetInstance())
      app->CheckForUpdates(false);
  }
  return true;
}

// A key that is not bound here, such as one of the editor's, makes ShowKey return false, and no
// control is touched.
void QVOptionsGeneralView::OnConfig(v::ConfigNotification *notification) {
  if (notification != nullptr)
    mControls.ShowKey(notification->GetKey());
}

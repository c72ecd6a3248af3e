/*
 * Builds one tab per shader stage slot for a pass and keeps tabs and pass in step in both
 * directions. A click on a tab or a box only changes the pass; the pass's events then lead back to
 * RefreshTabs, which reads boxes, padlocks, visibility and selection from the pass again. The tab
 * index doubles as the stage type throughout, so tabs are hidden but not removed or reordered.
 * Handlers are attached in the constructor before the first refresh and taken off in the
 * destructor, with the weakly linked pass tested for null before use.
 */
#include "QVEditorPassView.h"

#include "QVDocument.h"
#include "QVEditorShaderStageTextView.h"
#include "QVEditorTabs.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVUtil.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextArea.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

namespace {

using ConfigHandler = v::NotificationHandler<QVEditorPassView, v::ConfigNotification>;
using VoidHandler = v::EventHandler<QVEditorPassView, v::VoidEventArg>;
using StageHandler = v::EventHandler<QVEditorPassView, v::ShaderStage::Type>;

// May be null, and each caller tests for it: a view without an application gets no preference
// notifications and refreshes with an empty set of supported stages.
Quorvane *App() {
  return Quorvane::GetInstance();
}

bool IsOptionalStage(int type) {
  return type == v::ShaderStage::TessControl || type == v::ShaderStage::TessEval ||
         type == v::ShaderStage::Geometry;
}

} // namespace

// --- construction ----------------------------------------------------------------------------

QVEditorPassView::QVEditorPassView(QVPass *pass) : mPass(pass) {
  name = "passEditor";
  QVEditorTabs::Style(*this);

  // Six tabs, one per stage slot, with their boxes and padlocks.
  for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
    // A slot without a stage still gets an editor and a tab, built on null, because skipping it
    // would shift the later tabs off their stage types.
    QVShaderStage *stage =
        pass != nullptr ? pass->GetShaderStage(static_cast<std::size_t>(type)) : nullptr;
    auto *editor = new QVEditorShaderStageTextView(stage);
    AddTab(QVUtil::GetShaderStageName(type), editor);
    // The panel holds the editor from here on, so the reference from creation is given up; the box
    // and the padlock below are handed over in the same way.
    editor->Release();
    v::GUIView *button = tabBar->GetTabButton(static_cast<std::size_t>(type));
    if (IsOptionalStage(type)) {
      v::GUICheckbox *box = QVEditorTabs::MakeBox(
          "enabled", pass, static_cast<std::int8_t>(QVRenderPass::EnableStageFunction(type)));
      // One handler serves the boxes of all optional stages, and this tag is how OnEnabledToggled
      // tells which stage was switched.
      box->tags["stage"] = static_cast<Poco::UInt64>(type);
      box->toggledEvent.AddHandler(VoidHandler(this, &QVEditorPassView::OnEnabledToggled));
      button->AddView(box);
      box->Release();
    }
    auto *padlock = new v::GUIStandardIcon(v::GUIStandardIcon::LOCK);
    // RefreshTabs finds the padlock by this name, as it finds the box by "enabled"; a name changed
    // in one place alone would leave the icon out of step with the pass.
    padlock->name = "locked";
    padlock->SetSize({10.0f, 10.0f});
    padlock->SetMargins({0.0f, 0.0f, 0.0f, 5.0f});
    padlock->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FIXED, 1.0f, 1.0f});
    padlock->SetAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
    button->AddView(padlock);
    padlock->Release();
  }

  if (pass != nullptr)
    Subscribe(*pass, true);
  tabChangedEvent.AddHandler(VoidHandler(this, &QVEditorPassView::OnTabChanged));
  // Must follow the subscription: if the selected stage does not show, RefreshTabs moves the
  // pass's selection and returns, relying on OnSelectionChanged to select the tab.
  RefreshTabs();
  if (Quorvane *app = App())
    app->GetNotificationQueue().AddObserver(
        ConfigHandler(this, &QVEditorPassView::OnConfigNotification));
}

QVEditorPassView::~QVEditorPassView() {
  if (Quorvane *app = App())
    app->GetNotificationQueue().RemoveObserver(
        ConfigHandler(this, &QVEditorPassView::OnConfigNotification));
  if (QVPass *pass = mPass.Get())
    Subscribe(*pass, false);
}

// Attaches or detaches the same four handlers depending on `add`, so that construction and
// destruction cannot drift apart. A new pass event belongs here.
void QVEditorPassView::Subscribe(QVPass &pass, bool add) {
  const StageHandler flag(this, &QVEditorPassView::OnStageFlagChanged);
  const StageHandler enabled(this, &QVEditorPassView::OnStageEnabledChanged);
  const StageHandler locked(this, &QVEditorPassView::OnStageLockedChanged);
  const VoidHandler selection(this, &QVEditorPassView::OnSelectionChanged);
  QVEditorTabs::Attach(pass.stageEnabledChanged, enabled, add);
  QVEditorTabs::Attach(pass.stageHiddenChanged, flag, add);
  QVEditorTabs::Attach(pass.selectionChanged, selection, add);
  QVEditorTabs::Attach(pass.stageLockedChanged, locked, add);
}

// --- state -------------------------------------------------------------------------------------

void QVEditorPassView::RefreshTabs() {
  QVPass *pass = mPass.Get();
  if (pass == nullptr)
    return;
  const Quorvane *app = App();
  for (std::int32_t type = 0; type < v::ShaderStage::kCount; ++type) {
    v::GUIView *button = tabBar->GetTabButton(static_cast<std::size_t>(type));
    if (button == nullptr)
      continue;
    // Only the optional stages have a box; for the others the lookup gives null and the cast keeps
    // it null.
    if (auto *box = dynamic_cast<v::GUICheckbox *>(button->FindView("enabled")))
      box->SetChecked(pass->IsShaderStageEnabled(type));
    if (v::GUIView *padlock = button->FindView("locked"))
      padlock->SetVisible(pass->IsShaderStageLocked(type));
    const bool shown = !pass->IsShaderStageHidden(type) &&
                       pass->OffersShaderStage(type, app != nullptr ? app->mSupportedStages : 0);
    SetTabVisible(static_cast<std::size_t>(type), shown);
  }
  // A selected stage whose tab is gone would leave the code area empty while
  // its hidden editor keeps the keys: the pass moves to the nearest stage
  // that shows, whose selection event selects its tab and gives its code
  // the keys.
  const auto selected = static_cast<std::int32_t>(pass->GetSelectedShaderStage());
  if (!IsTabVisible(static_cast<std::size_t>(selected))) {
    const std::int32_t nearest = NearestVisibleStage(selected);
    if (nearest >= 0) {
      pass->SelectShaderStage(static_cast<std::size_t>(nearest));
      // `selected` still holds the stage that does not show, so going on to SelectTab would undo
      // the handover.
      return;
    }
  }
  SelectTab(selected);
}

// Searches outwards from `type`, trying the higher index first at each distance. With type 2 and
// only tabs 0 and 4 showing, distance 1 tries 3 and 1, then distance 2 tries 4 and returns it
// before looking at 0.
std::int32_t QVEditorPassView::NearestVisibleStage(std::int32_t type) const {
  const QVPass *pass = mPass.Get();
  // The one after on a tie, as a closed tab hands over to its right
  // neighbour. Only a stage the pass has can be selected.
  for (std::int32_t distance = 1; pass != nullptr && distance < v::ShaderStage::kCount; ++distance)
    for (const std::int32_t candidate : {type + distance, type - distance})
      if (candidate >= 0 && candidate < v::ShaderStage::kCount &&
          IsTabVisible(static_cast<std::size_t>(candidate)) &&
          pass->GetShaderStage(static_cast<std::size_t>(candidate)) != nullptr)
        return candidate;
  return -1;
}

QVEditorShaderStageView *QVEditorPassView::GetStageView(std::int32_t type) const {
  // A selectedIndex of -1 arrives here from GetSelectedStageView and would become a huge index in
  // the cast.
  return type >= 0
             ? dynamic_cast<QVEditorShaderStageView *>(GetTabView(static_cast<std::size_t>(type)))
             : nullptr;
}

QVEditorShaderStageView *QVEditorPassView::GetSelectedStageView() const {
  return GetStageView(selectedIndex);
}

// --- reactions ---------------------------------------------------------------------------------

bool QVEditorPassView::OnTabChanged(void *sender, v::VoidEventArg &) {
  if (sender == this && selectedIndex >= 0)
    if (QVPass *pass = mPass.Get())
      pass->SelectShaderStage(static_cast<std::size_t>(selectedIndex));
  return false;
}

bool QVEditorPassView::OnEnabledToggled(void *sender, v::VoidEventArg &) {
  // The cast is unchecked, so this handler may only be attached to checkboxes.
  auto *box = static_cast<v::GUICheckbox *>(sender);
  QVPass *pass = mPass.Get();
  if (pass == nullptr)
    return false;
  // No "stage" entry reads 0, which the pass does not switch.
  int type = 0;
  try {
    type = static_cast<int>(box->tags.GetUInt64("stage", 0));
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVEditorPassView: a box without a stage: %s", e.displayText()));
    return false;
  }
  pass->SetShaderStageEnabled(type, box->isChecked);
  // A switch the pass refused leaves the box as the pass has it.
  RefreshTabs();
  return false;
}

bool QVEditorPassView::OnStageFlagChanged(void *, v::ShaderStage::Type &) {
  RefreshTabs();
  return false;
}

bool QVEditorPassView::OnStageEnabledChanged(void *, v::ShaderStage::Type &) {
  RefreshTabs();
  // Only raises a flag, no link runs inside the event. Several switches before the application
  // looks, such as a stage and its partner, therefore ask for a single check.
  mLinkCheckDue = true;
  return false;
}

bool QVEditorPassView::OnStageLockedChanged(void *, v::ShaderStage::Type &type) {
  RefreshTabs();
  const QVPass *pass = mPass.Get();
  // The editor took its initial lock state from the stage when it was built, so only later changes
  // need passing on.
  if (QVEditorShaderStageView *editor = GetStageView(type); editor != nullptr && pass != nullptr)
    editor->SetEditable(!pass->IsShaderStageLocked(type));
  return false;
}

bool QVEditorPassView::OnSelectionChanged(void *, v::VoidEventArg &) {
  // Comes first because GetSelectedStageView goes by the selected tab; before the refresh that
  // could still be the previous stage, whose code would get the keys.
  RefreshTabs();
  const Quorvane *app = App();
  if (app == nullptr || app->mGUI == nullptr)
    return false;
  // Only the pass its document shows takes the keys: a stage selected in
  // another pass (the nearest one that shows, after the device changed)
  // must not take them from the code in view.
  const QVPass *pass = mPass.Get();
  const QVDocument *document = pass != nullptr ? pass->GetDocument() : nullptr;
  // A pass without a document has no rival for the focus and goes on.
  if (document != nullptr && document->GetSelectedPass() != pass)
    return false;
  if (QVEditorShaderStageView *editor = GetSelectedStageView())
    app->mGUI->SetFocus(editor->GetTextArea());
  return false;
}

void QVEditorPassView::OnConfigNotification(v::ConfigNotification *notification) {
  const std::string &key = notification->GetKey();
  if (key == v::Pref::GeneralRenderer) {
    // The refresh reads the application's mSupportedStages, so that set has to be up to date
    // before this key is announced.
    RefreshTabs();
  } else if (key == v::Pref::EditorTabbar) {
    QVEditorTabs::ApplyTabbar(*this);
  }
}

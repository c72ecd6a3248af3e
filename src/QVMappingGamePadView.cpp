/*
 * Fills the shared mapping page with the engine's game-pad mappings and forwards the page's
 * controls to the engine. The constructor hands the monitor to the base page and subscribes the
 * base's OnMappingsChanged to the engine's change event; that handler calls UpdateList, at once or
 * after a queue delivery. User actions come back through the protected overrides, with a mapping
 * id where one row is meant.
 */
#include "QVMappingGamePadView.h"

#include "QVMapping.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIGamePadLogView.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIList.h"
#include "v/v_GUIPopup.h"
#include "v/v_GamePadInput.h"
#include "v/v_Text.h"

namespace {
using ChangedHandler = v::EventHandler<QVMappingPage, v::VoidEventArg>;
} // namespace

// Without an engine the Enabled box starts ticked. GetEngine uses no member, so it can run before
// the base page exists.
QVMappingGamePadView::QVMappingGamePadView()
    : QVMappingPage(GetEngine() == nullptr || GetEngine()->gamePadEnabled, false, "CONTROLLER",
                    "INPUT") {
  name = "gamepad";
  mMonitor = new v::GUIGamePadLogView;
  // The application's service, which stays unmade while game pads are
  // switched off.
  if (Quorvane *app = Quorvane::GetInstance())
    mMonitor->SetGamePadSource([app] { return app->GetGamePads(true); });
  // Connects, disconnects and known inputs; raw buttons and axes would
  // flood the log with every twitch of a stick.
  mMonitor->SetRawEnabled(0, false);
  mMonitor->SetRawEnabled(1, false);
  SetMonitor(mMonitor, mMonitor->mLog);
  // Drops the reference from new; the monitor pane holds its own, which keeps mMonitor valid.
  mMonitor->Release();
  if (QVMapping *engine = GetEngine())
    engine->GamePadMappingsChanged.AddHandler(
        ChangedHandler(this, &QVMappingPage::OnMappingsChanged));
}

QVMappingGamePadView::~QVMappingGamePadView() {
  if (QVMapping *engine = GetEngine())
    engine->GamePadMappingsChanged.RemoveHandler(
        ChangedHandler(this, &QVMappingPage::OnMappingsChanged));
}

// Rebuilds the table from nothing. The rows go before the engine check, so a missing engine leaves
// an empty table rather than old rows.
void QVMappingGamePadView::UpdateList() {
  mList->RemoveAllRows();
  QVMapping *engine = GetEngine();
  if (engine == nullptr)
    return;
  for (const auto &entry : engine->GetGamePadByTarget()) {
    for (const auto &record : entry.second) {
      auto *controller = new v::GUILabel(v::Utf8LogField(record->gamePadName));
      auto *input = new v::GUILabel(
          v::GamePadInput::GetName(static_cast<v::GamePadInput::Type>(record->input)));
      auto *target = new v::GUILabel(TargetText(*record));
      v::GUIView *mode = NewModePopup(record->mode);
      v::VarMap tags;
      // OnListKey and OnModeChanged read this tag to learn which mapping a row stands for.
      tags["hash"] = static_cast<Poco::UInt64>(QVMapping::MappingId(*record));
      mList->AddRow({controller, input, target, mode}, tags);
      for (v::GUIView *cell :
           std::initializer_list<v::GUIView *>{controller, input, target, mode})
        cell->Release();
    }
  }
}

void QVMappingGamePadView::SetSourceEnabled(bool enabled) {
  if (QVMapping *engine = GetEngine())
    engine->gamePadEnabled = enabled;
}

void QVMappingGamePadView::SetMonitorActive(bool active) {
  mMonitor->SetActive(active);
}

void QVMappingGamePadView::RemoveMapping(std::uint64_t id) {
  if (QVMapping *engine = GetEngine())
    engine->RemoveGamePadMapping(id);
}

void QVMappingGamePadView::SetMappingMode(std::uint64_t id, std::int32_t mode) {
  if (QVMapping *engine = GetEngine())
    engine->SetGamePadMappingMode(id, mode);
}

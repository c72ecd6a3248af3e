#pragma once

#include "QVSelectedPassPage.h"

namespace v {
class ConfigNotification;
class NotificationQueue;
} // namespace v

// The "Shader Stages" page of the Dialbay panel's Shader Stage tab: six
// rows, one per stage type (child i is type i, named by the stage's name),
// each with four marks (selected, hidden, enabled, locked) and the stage's
// name, which selects it.
//
// Marks stay ticked: white means on (for "hidden", white means shown) and
// grey off, and they change only when the pass's event refreshes the page,
// so a click asks for the opposite of what the mark shows. Vertex,
// fragment and compute cannot be switched off: their enabled marks are
// disabled. The rows shown are those the pass offers on the current device
// (QVPass::OffersShaderStage); a change of "general.renderer" re-shows them
// while a render pass is shown. Mapping targets: select and name carry the
// pass's select-stage function, the enabled marks of types 1-3 its
// enable-stage function. Main thread only.
class QVShaderStagesView : public QVSelectedPassPage {
public:
  QVShaderStagesView();
  ~QVShaderStagesView() override;

  // Marks, mapping targets and rows from the linked pass.
  void Refresh() override;

  bool OnMarkToggled(void *sender, v::VoidEventArg &arg);
  bool OnNameClicked(void *sender, bool &pressed);
  void OnConfigChanged(v::ConfigNotification *notification);

protected:
  void AttachPass(QVPass &pass, bool attach) override;

private:
  // Shows the rows the pass offers on the current device.
  void ShowRows();

  v::NotificationQueue *queue_ = nullptr;
};

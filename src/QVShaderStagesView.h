#pragma once

#include "v/v_Event.h"
#include "v/v_GUIView.h"
#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"

namespace v {
class ConfigNotification;
class NotificationQueue;
} // namespace v

class QVDocument;
class QVPass;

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
class QVShaderStagesView : public v::GUIView {
public:
  QVShaderStagesView();
  ~QVShaderStagesView() override;

  // The document whose selected pass is shown; the linked one changes
  // nothing.
  void SetDocument(QVDocument *document);
  // Marks, mapping targets and rows from the linked pass.
  void Refresh();

  bool OnSelectionChanged(void *sender, v::VoidEventArg &arg);
  bool OnPassChanged(void *sender, v::VoidEventArg &arg);
  bool OnStageChanged(void *sender, v::ShaderStage::Type &type);
  bool OnMarkToggled(void *sender, v::VoidEventArg &arg);
  bool OnNameClicked(void *sender, bool &pressed);
  void OnConfigChanged(v::ConfigNotification *notification);

  v::Link<QVDocument> mDocument;
  v::Link<QVPass> mPass;

private:
  void AttachPass(bool attach);
  // Shows the rows the pass offers on the current device.
  void ShowRows();

  v::NotificationQueue *queue_ = nullptr;
};

/*
 * Shows and edits the size of the linked render pass's target and hosts the pages of its colour
 * and depth attachments. Refresh passes the linked pass to both attachment pages, restores their
 * open state and fills the size controls. Edits of the fields, the popup and the colour page all
 * arrive in OnControlChanged, which tells them apart by sender. Panel 0 is colour and panel 1 is
 * depth throughout.
 */
#include "QVRenderPassRenderTargetView.h"

#include "QVDocument.h"
#include "QVInputRefusal.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVRenderPassPanelList.h"
#include "QVRenderTargetAttachmentColorView.h"
#include "QVRenderTargetAttachmentDepthView.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPanelList.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"

#include <Poco/NumberFormatter.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using TargetHandler = v::EventHandler<QVRenderPassRenderTargetView, v::VoidEventArg>;

// The largest side a target takes: the largest texture side (the largest
// signed 32-bit number while no device says).
unsigned LargestSide() {
  const std::int32_t limit = QVRenderPass::GetMaxTextureSize();
  return static_cast<unsigned>(limit > 0 ? limit : std::numeric_limits<std::int32_t>::max());
}

} // namespace

QVRenderPassRenderTargetView::QVRenderPassRenderTargetView()
    : QVRenderPassPage(&QVRenderPass::targetChanged) {
  name = "renderTarget";
  const std::vector<v::GUITextField *> fields = AddTextFieldPairRow(QVText(kResolution));
  width = fields[0];
  height = fields[1];
  for (v::GUITextField *field : fields) {
    // The fields stay disabled until Refresh finds a pass with a custom resolution.
    field->SetEnabledRecursive(false);
    field->mEditEndedEvent.AddHandler(
        TargetHandler(this, &QVRenderPassRenderTargetView::OnControlChanged));
  }
  // Under the fields, without a visible caption.
  resolution = AddPopupRow(" ", {QVText(kProjectResolution), QVText(kProjectResolution2),
                                 QVText(kCustom)});
  // Selected before the handler is added, so this first choice is not taken for an edit.
  resolution->SetSelectedIndex(0);
  resolution->selectionChangedEvent.AddHandler(
      TargetHandler(this, &QVRenderPassRenderTargetView::OnControlChanged));

  attachments = new v::GUIPanelList(1);
  attachments->name = "attachments";
  attachments->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  AddView(attachments);
  // The page holds the list once it is added as a view, so the creating reference is dropped, as
  // it is for the two pages below.
  attachments->Release();
  colorPage = new QVRenderTargetAttachmentColorView;
  attachments->AddPanel(QVText(kColor), colorPage);
  colorPage->Release();
  depthPage = new QVRenderTargetAttachmentDepthView;
  attachments->AddPanel(QVText(kDepth), depthPage);
  depthPage->Release();
  // The colour page reports through the same handler, so that the depth page can be given the pass
  // again after its texture was made anew.
  colorPage->texturesRemade.AddHandler(
      TargetHandler(this, &QVRenderPassRenderTargetView::OnControlChanged));
  for (std::size_t index : {0u, 1u})
    QVRenderPassPanelList::TintHeader(*attachments, index);
  attachments->panelToggledEvent.AddHandler(
      TargetHandler(this, &QVRenderPassRenderTargetView::OnPanelToggled));
  // No pass is linked yet, so this only hands null to the two attachment pages. It has to come
  // after both are created.
  Refresh();
}

QVRenderPassRenderTargetView::~QVRenderPassRenderTargetView() = default;

void QVRenderPassRenderTargetView::Refresh() {
  QVRenderPass *pass = GetRenderPass();
  // Done before the null check so that the attachment pages also let go of a pass that is no
  // longer selected.
  colorPage->SetRenderPass(pass);
  depthPage->SetRenderPass(pass);
  if (pass == nullptr)
    return;
  for (auto [title, flag] : {std::pair{kColor, QVPass::kExpandedTargetColor},
                             std::pair{kDepth, QVPass::kExpandedTargetDepth}}) {
    const std::int64_t index = attachments->IndexOfPanel(QVText(title));
    if (index >= 0)
      attachments->SetPanelExpanded(static_cast<std::size_t>(index), pass->uiExpanded[flag] != 0,
                                    false);
  }
  // The mode is used as the item index, so the popup's items must keep the order of
  // ResolutionMode.
  resolution->SetSelectedIndex(pass->GetResolutionMode());
  const bool custom = pass->GetResolutionMode() == QVRenderPass::CUSTOM;
  width->SetEnabledRecursive(custom);
  height->SetEnabledRecursive(custom);
  width->SetText(Poco::NumberFormatter::format(static_cast<unsigned>(pass->GetWidth())));
  height->SetText(Poco::NumberFormatter::format(static_cast<unsigned>(pass->GetHeight())));
}

bool QVRenderPassRenderTargetView::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return true;
  if (sender == width || sender == height) {
    // Both fields are read: a size changes only when both hold one. The
    // refused side is said (Refresh shows the size that holds).
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    const std::string target = "the target of pass '" + pass->GetName() + "'";
    // Both sides are read into separate results before they are combined, so a refused width does
    // not keep the height from being checked and reported. With "512" and "abc", the width is
    // taken and the height refused, so SetResolution is not called.
    const bool widthTakes =
        QVReadSide(width->GetText(), "Width of " + target, LargestSide(), pass->GetWidth(), w);
    const bool heightTakes =
        QVReadSide(height->GetText(), "Height of " + target, LargestSide(), pass->GetHeight(), h);
    if (widthTakes && heightTakes)
      pass->SetResolution(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    // Runs in either case, so refused text is replaced by the size the pass has.
    Refresh();
  } else if (sender == colorPage) {
    // A new format re-made the depth texture too; the old one is gone.
    depthPage->SetRenderPass(pass);
  } else if (sender == resolution && resolution->selectedIndex >= 0) {
    // The inverse of the cast in Refresh: the first item gives mode 0, the second 1 and the third
    // 2.
    pass->SetResolutionMode(static_cast<QVRenderPass::ResolutionMode>(resolution->selectedIndex));
  }
  return true;
}

bool QVRenderPassRenderTargetView::OnPanelToggled(void *, v::VoidEventArg &) {
  QVRenderPass *pass = GetRenderPass();
  if (GetDocument() == nullptr || pass == nullptr)
    return true;
  // The index follows the order in which the constructor added the panels; any other index writes
  // no flag.
  const std::size_t index = attachments->lastToggledIndex;
  if (index == 0)
    pass->uiExpanded[QVPass::kExpandedTargetColor] = attachments->IsPanelExpanded(0) ? 1 : 0;
  else if (index == 1)
    pass->uiExpanded[QVPass::kExpandedTargetDepth] = attachments->IsPanelExpanded(1) ? 1 : 0;
  return true;
}

/*
 * Builds the rows of blending controls and carries their values to and from the linked render
 * pass. The base page calls Refresh when the selection or the pass's renderStateChanged event
 * fires, and that copies the pass's blend state into the controls. In the other direction, an edit
 * of one control gathers all of them into a new blend state and passes it to SetBlendState. Both
 * directions cast between popup index and enum value, so item order must match enum order.
 */
#include "QVRenderPassBlendStateView.h"

#include "QVProjectEnums.h"
#include "QVRenderPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"

#include <string>

namespace {

using ControlHandler = v::EventHandler<QVRenderPassBlendStateView, v::VoidEventArg>;

// These bound the loops that fill the popups: 9 gives the items 0 to 8. A count must grow with its
// enum, since a value without an item cannot be shown or picked.
constexpr int kSrcFactors = 9;
constexpr int kDstFactors = 8;
constexpr int kEquations = 5;

// The popup's index as a stored value; the stored one while it has none.
template <class Enum> Enum Picked(const v::GUIPopup &popup, Enum stored) {
  // Index 0 is a real choice, so only a negative index counts as no selection. Index 3 gives the
  // enum value 3, while index -1 with a stored 7 gives 7.
  return popup.selectedIndex >= 0 ? static_cast<Enum>(popup.selectedIndex) : stored;
}

} // namespace

QVRenderPassBlendStateView::QVRenderPassBlendStateView()
    : QVRenderPassPage(&QVRenderPass::renderStateChanged) {
  name = "blending";
  reset = new v::GUIButton;
  reset->label->SetText(QVText(kReset));
  AddRow("", reset);
  // The row holds the button from here on, so the creating reference is dropped; `reset` stays a
  // plain pointer.
  reset->Release();
  reset->clickedEvent.AddHandler(v::EventHandler<QVRenderPassBlendStateView, bool>(
      this, &QVRenderPassBlendStateView::OnResetClicked));
  enabled = AddCheckboxRow(QVText(kEnabled));
  enabled->toggledEvent.AddHandler(
      ControlHandler(this, &QVRenderPassBlendStateView::OnControlChanged));

  // The item index is the stored value; the titles are the project file's
  // names of the values.
  const auto addPopup = [this](const char *caption, int count, auto toString) {
    // The popup starts empty and its handler is added after the items, so filling it cannot reach
    // OnControlChanged while later controls are still null.
    v::GUIPopup *popup = AddPopupRow(caption, {});
    for (int i = 0; i < count; ++i)
      popup->AddItem(toString(i), "");
    popup->selectionChangedEvent.AddHandler(
        ControlHandler(this, &QVRenderPassBlendStateView::OnControlChanged));
    return popup;
  };
  const auto src = [](int i) { return SrcBlendFactorToString(static_cast<v::SrcBlendFactor>(i)); };
  const auto dst = [](int i) { return DstBlendFactorToString(static_cast<v::DstBlendFactor>(i)); };
  const auto eqn = [](int i) { return BlendEquationToString(static_cast<v::BlendEquation>(i)); };
  // The call order is the row order on the page; each popup keeps its own member because Refresh
  // and OnControlChanged address them by name.
  srcColor = addPopup("Src RGB", kSrcFactors, src);
  srcAlpha = addPopup("Src A", kSrcFactors, src);
  dstColor = addPopup("Dst RGB", kDstFactors, dst);
  dstAlpha = addPopup("Dst A", kDstFactors, dst);
  colorEquation = addPopup("Eqn RGB", kEquations, eqn);
  alphaEquation = addPopup("Eqn A", kEquations, eqn);
}

QVRenderPassBlendStateView::~QVRenderPassBlendStateView() = default;

void QVRenderPassBlendStateView::Refresh() {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return;
  const v::BlendState &blend = pass->GetRenderState().blend;
  enabled->SetChecked(blend.enabled);
  srcColor->SetSelectedIndex(static_cast<std::int32_t>(blend.srcColor));
  dstColor->SetSelectedIndex(static_cast<std::int32_t>(blend.dstColor));
  srcAlpha->SetSelectedIndex(static_cast<std::int32_t>(blend.srcAlpha));
  dstAlpha->SetSelectedIndex(static_cast<std::int32_t>(blend.dstAlpha));
  colorEquation->SetSelectedIndex(static_cast<std::int32_t>(blend.colorEquation));
  alphaEquation->SetSelectedIndex(static_cast<std::int32_t>(blend.alphaEquation));
}

bool QVRenderPassBlendStateView::OnControlChanged(void *, v::VoidEventArg &) {
  QVRenderPass *pass = GetRenderPass();
  if (pass == nullptr)
    return true;
  const v::BlendState &stored = pass->GetRenderState().blend;
  // This starts from defaults, not from the stored state, so a field left unassigned below would
  // reach the pass with its default value.
  v::BlendState blend;
  blend.enabled = enabled->isChecked;
  blend.srcColor = Picked(*srcColor, stored.srcColor);
  blend.dstColor = Picked(*dstColor, stored.dstColor);
  blend.srcAlpha = Picked(*srcAlpha, stored.srcAlpha);
  blend.dstAlpha = Picked(*dstAlpha, stored.dstAlpha);
  blend.colorEquation = Picked(*colorEquation, stored.colorEquation);
  blend.alphaEquation = Picked(*alphaEquation, stored.alphaEquation);
  pass->SetBlendState(blend);
  return true;
}

bool QVRenderPassBlendStateView::OnResetClicked(void *, bool &pressed) {
  // The controls are not touched here; they follow through Refresh when the pass's
  // renderStateChanged fires.
  if (!pressed)
    if (QVRenderPass *pass = GetRenderPass())
      pass->SetBlendState(v::BlendState{}); // the blend values of a new render state
  return true;
}

/*
 * Shows and edits the colour format and clear colour of the linked pass by writing its fields
 * directly. SetRenderPass links the pass, Refresh copies its state into the controls, and
 * OnControlChanged carries a choice back. A new format also has the pass update its textures, and
 * texturesRemade fires last, when the pass and this page are already up to date.
 */
#include "QVRenderTargetAttachmentColorView.h"

#include "QVRenderPass.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUIImage.h"
#include "v/v_GUIPopup.h"
#include "v/v_Texture.h"

#include <Poco/NumberParser.h>

#include <string>

namespace {

using ControlHandler = v::EventHandler<QVRenderTargetAttachmentColorView, v::VoidEventArg>;

} // namespace

QVRenderTargetAttachmentColorView::QVRenderTargetAttachmentColorView() {
  name = "colorAttachment";
  MakeRowContainer();
  format = AddPopupRow(QVText(kTextureFormat), {});
  // The second argument is the number of a v::TextureFormat value: Refresh selects an item by it
  // and OnControlChanged parses it back, so "14" becomes format 14.
  format->AddItem("RGBA8", "7");
  format->AddItem("RGBA16F", "14");
  format->AddItem("RGBA32F", "17");
  format->selectionChangedEvent.AddHandler(
      ControlHandler(this, &QVRenderTargetAttachmentColorView::OnControlChanged));
  // A new chooser has no handler of its own yet: this one comes first.
  clearColor = AddColorChooserRow(QVText(kClearColor));
  clearColor->colorChangedEvent.AddHandler(
      ControlHandler(this, &QVRenderTargetAttachmentColorView::OnControlChanged));
  image = AddImageRow(QVText(kImage));
}

QVRenderTargetAttachmentColorView::~QVRenderTargetAttachmentColorView() = default;

void QVRenderTargetAttachmentColorView::SetRenderPass(QVRenderPass *pass) {
  if (pass != renderPass.Get())
    renderPass.Set(pass);
  // Needed for an unchanged pass too, since its texture or colour may differ from what is shown.
  Refresh();
}

void QVRenderTargetAttachmentColorView::Refresh() {
  QVRenderPass *pass = renderPass.Get();
  if (pass == nullptr) {
    format->SetSelectedIndex(-1);
    clearColor->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    image->SetTexture(nullptr);
    return;
  }
  format->SelectItemWithName(std::to_string(static_cast<int>(pass->format)));
  const std::array<float, 4> &c = pass->clearColor;
  clearColor->SetColor({c[0], c[1], c[2], c[3]});
  image->SetTexture(pass->GetColorTexture());
}

bool QVRenderTargetAttachmentColorView::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVRenderPass *pass = renderPass.Get();
  if (pass == nullptr)
    return false;
  if (sender == clearColor) {
    const glm::vec4 &c = clearColor->backgroundColor;
    pass->clearColor = {c.r, c.g, c.b, c.a};
  } else if (sender == format) {
    unsigned id = 0;
    if (Poco::NumberParser::tryParseUnsigned(format->GetSelectedName(), id)) {
      // The format is stored before the textures are updated from it, and the refresh follows so
      // that the image takes the new texture.
      pass->format = static_cast<v::TextureFormat>(id);
      pass->UpdateTextures();
      Refresh();
      texturesRemade.Notify(this);
      return true;
    }
  }
  // Also reached when the selected name is not a number; the popup then returns to the stored
  // format.
  Refresh();
  return true;
}

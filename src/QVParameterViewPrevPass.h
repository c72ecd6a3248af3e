#pragma once

#include "QVParameterViewPassChoice.h"

class QVEditViewTexture2D;

// The previous render pass: which pass's output it samples ("Previous",
// the enabled pass rendered just before, or a render pass), which of its
// attachments ("Depth" or "Color"), and the texture (without the "File"
// row). Picking the attachment already shown fires nothing.
class QVParameterViewPrevPass : public QVParameterViewPassChoice {
public:
  // The parameter is a QVParameterPrevPass.
  explicit QVParameterViewPrevPass(QVParameter *parameter);
  ~QVParameterViewPrevPass() override;

  // The render-pass and the attachment popups.
  bool OnPopupChanged(void *sender, v::VoidEventArg &arg) override;

  v::GUIPopup *mAttachmentPopup = nullptr;     // "value" of the "Attachment" row
  QVEditViewTexture2D *mTextureView = nullptr; // a child

protected:
  QVRenderPass *GetLinkedPass() const override;
  void LinkPass(QVRenderPass *pass) override;
  // The attachment popup shows the parameter's flag.
  void OnRebuilt() override;
};

/*
 * Links one popup to the access mode in a parameter's image settings: Refresh copies the mode into
 * the popup, and a pick copies it back.
 */
#include "QVEditViewTextureImage.h"

#include "QVParameterTexture2D.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIPopup.h"

QVEditViewTextureImage::QVEditViewTextureImage(QVParameter *parameter)
    : QVEditViewParameter(parameter) {
  // The order of the titles is the encoding: the popup's index is stored as the access mode, so
  // reordering them would change what a pick means.
  mAccess = AddPopupRow(QVText(kAccess), {QVText(kRead), QVText(kWrite), QVText(kReadWrite)});
  mAccess->selectionChangedEvent.AddHandler(
      v::EventHandler<QVEditViewTextureImage, v::VoidEventArg>(
          this, &QVEditViewTextureImage::OnControlChanged));
  Follow();
}

QVEditViewTextureImage::~QVEditViewTextureImage() = default;

bool QVEditViewTextureImage::Refresh(void *, v::VoidEventArg &) {
  if (const auto *texture = dynamic_cast<QVParameterTexture2D *>(GetParameter()))
    mAccess->SetSelectedIndex(texture->GetImageParams().accessMode);
  return false;
}

bool QVEditViewTextureImage::OnControlChanged(void *, v::VoidEventArg &) {
  if (auto *texture = dynamic_cast<QVParameterTexture2D *>(GetParameter())) {
    // Works on a copy of the current settings, so only the access mode changes.
    QVImageParams params = texture->GetImageParams();
    params.accessMode = mAccess->selectedIndex;
    texture->SetImageParams(params);
  }
  return true;
}

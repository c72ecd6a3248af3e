#pragma once

#include "QVEditViewParameter.h"

namespace v {
class GUIButton;
class GUIPopup;
class GUITextField;
} // namespace v

class QVEditViewTextureImage;
class QVEditViewTextureSampler;

// The texture of a texture parameter, top to bottom: "File" (the path the
// texture was loaded from and "..." for the Open File dialog), "Resolution"
// (its width and height), "Image" (a preview), "Variant" (sampled texture
// or image), then the sampler rows or the image's access row, whichever
// the variant uses.
//
// Views never load files: a committed path goes to the application's own
// queue and "..." asks the platform's dialog (App::PostNotification), both
// as an open request for an image naming the parameter by its id
// (QVMakeObjectId, the "parameter" entry); the application loads the file
// for the parameter, whose value-changed event then refreshes the view.
// The path field shows the file of a file-backed texture, and is written
// only while the "File" row is visible: the textures of device, frame and
// pass kinds do not come from files, and their views hide the row.
class QVEditViewTexture2D : public QVEditViewParameter {
public:
  // The parameter is a QVParameterTexture2D (or none).
  explicit QVEditViewTexture2D(QVParameter *parameter);
  ~QVEditViewTexture2D() override;

  void SetFileRowVisible(bool visible);

  bool Refresh(void *sender, v::VoidEventArg &arg) override;
  // The path field committed, or the variant popup was picked.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  // "...": the dialog on a release inside.
  bool OnBrowseClicked(void *sender, bool &pressed);

  v::GUITextField *mPathField = nullptr;
  v::GUIButton *mBrowseButton = nullptr;
  v::GUIPopup *mVariant = nullptr;
  QVEditViewTextureSampler *mSamplerEditor = nullptr; // shown for variant 0
  QVEditViewTextureImage *mImageEditor = nullptr;     // shown for variant 1
};

/*
 * Builds the rows that show a parameter's 2D texture and passes the user's edits on. Refresh reads
 * everything from the parameter and writes it into the rows; the handlers go the other way, to the
 * parameter for a variant and to the application for a file. The handlers do not update the rows
 * themselves. Both child editors are made once, for the same parameter, and Refresh shows or hides
 * them by variant.
 */
#include "QVEditViewTexture2D.h"

#include "QVDocument.h"
#include "QVEditViewTextureImage.h"
#include "QVEditViewTextureSampler.h"
#include "QVFileNotification.h"
#include "QVParameterTexture2D.h"
#include "QVParameterViewRows.h"
#include "QVStrings.h"
#include "QVUtil.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationQueue.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <string>

namespace {

using ControlHandler = v::EventHandler<QVEditViewTexture2D, v::VoidEventArg>;

// An open request for an image, for the parameter.
QVFileNotification *ImageRequest(const std::string &path, const QVParameter *parameter) {
  // Shared by the typed path and the "..." button, so both requests name their parameter in the
  // same way.
  return QVParameterFileRequest(path, QVUtil::FILE_IMAGE, parameter);
}

// The child view, added and held by the tree.
template <class View> View *AddChild(v::GUIView &parent, View *child) {
  parent.AddView(child);
  // The tree keeps its own hold on the child, so the reference from new is given up here. The
  // returned pointer is borrowed and lasts as long as the tree keeps the child.
  child->Release();
  return child;
}

} // namespace

QVEditViewTexture2D::QVEditViewTexture2D(QVParameter *parameter)
    : QVEditViewParameter(parameter) {
  // File: the path beside "...".
  const QVFileRow file = QVAddFileRow(*this, QVText(kFile));
  mPathField = file.path;
  mPathField->mEditEndedEvent.AddHandler(
      ControlHandler(this, &QVEditViewTexture2D::OnControlChanged));
  mBrowseButton = file.browse;
  mBrowseButton->clickedEvent.AddHandler(
      v::EventHandler<QVEditViewTexture2D, bool>(this, &QVEditViewTexture2D::OnBrowseClicked));

  AddLabelPairRow(QVText(kResolution));
  AddImageRow(QVText(kImage));
  // The order of the titles matters: the selected index is used directly as the variant, 0 for the
  // sampler and 1 for the image.
  mVariant = AddPopupRow(QVText(kVariant), {QVText(kSampler), QVText(kImage)});
  mVariant->selectionChangedEvent.AddHandler(
      ControlHandler(this, &QVEditViewTexture2D::OnControlChanged));
  mSamplerEditor = AddChild(*this, new QVEditViewTextureSampler(parameter));
  mImageEditor = AddChild(*this, new QVEditViewTextureImage(parameter));
  // Comes last, when the rows and child editors that Refresh uses without a null check have all
  // been made.
  Follow();
}

QVEditViewTexture2D::~QVEditViewTexture2D() = default;

void QVEditViewTexture2D::SetFileRowVisible(bool visible) {
  // The row is found by its title, so the same text has to be used here, in Refresh and where the
  // row is added.
  if (v::GUIView *row = FindView(QVText(kFile)))
    row->SetVisible(visible);
}

bool QVEditViewTexture2D::Refresh(void *, v::VoidEventArg &) {
  const QVParameter *parameter = GetParameter();
  if (parameter == nullptr)
    return false;
  const v::ShaderParameter *uniform = parameter->GetUniform(0);
  // A missing uniform, a uniform without a texture and a texture that is not 2D all end as null,
  // and the rows below are then cleared.
  auto *texture =
      dynamic_cast<v::Texture2D *>(uniform != nullptr ? uniform->GetTexture() : nullptr);
  const v::TextureResource *resource = texture != nullptr ? texture->GetResource() : nullptr;

  const v::GUIView *fileRow = FindView(QVText(kFile));
  if (fileRow != nullptr && fileRow->GetFlag(v::GUIViewFlag::Visible))
    mPathField->SetText(resource != nullptr && resource->IsFileBacked() ? resource->GetId()
                                                                        : std::string());
  SetRowImageTexture(QVText(kImage), texture);
  if (texture != nullptr)
    SetRowLabelPairText(QVText(kResolution), std::to_string(texture->GetWidth()),
                        std::to_string(texture->GetHeight()));
  else
    SetRowLabelPairText(QVText(kResolution), "", "");

  const auto *texture2D = dynamic_cast<const QVParameterTexture2D *>(parameter);
  // A parameter of another type counts as variant 0, which leaves the sampler rows showing.
  const std::int32_t variant = texture2D != nullptr ? texture2D->GetVariant() : 0;
  mVariant->SetSelectedIndex(variant);
  mSamplerEditor->SetVisible(variant == 0);
  mImageEditor->SetVisible(variant == 1);
  return false;
}

bool QVEditViewTexture2D::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVParameter *parameter = GetParameter();
  if (parameter == nullptr)
    return true;
  if (sender == mVariant) {
    // The popup's index is the variant itself; see the order of titles in the constructor.
    if (auto *texture = dynamic_cast<QVParameterTexture2D *>(parameter))
      texture->SetVariant(mVariant->selectedIndex);
  } else if (sender == mPathField) {
    if (v::App *app = v::App::GetInstance())
      app->GetNotificationQueue().Post(ImageRequest(mPathField->GetText(), parameter));
  }
  return true;
}

bool QVEditViewTexture2D::OnBrowseClicked(void *, bool &pressed) {
  // The button reports both the press and the release; acting on the release alone makes one
  // request per click.
  if (pressed)
    return true;
  const QVParameter *parameter = GetParameter();
  v::App *app = v::App::GetInstance();
  if (parameter != nullptr && app != nullptr)
    app->PostNotification(ImageRequest("", parameter));
  return true;
}

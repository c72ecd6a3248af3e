/*
 * Keeps the sampler and image options of a texture parameter and puts them on whatever texture its
 * uniform holds. The options live on the texture object, not on the uniform, so they are applied
 * again after each value change as well as when they are edited. Two textures can be owned, one
 * from a file and one filled by the CPU; both go to the same uniform, and the latest SetTexture
 * call decides which is bound.
 */
#include "QVParameterTexture2D.h"

#include "QVDocument.h"

#include "v/v_EventHandler.h"
#include "v/v_Log.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/Format.h>

QVParameterTexture2D::QVParameterTexture2D(const std::string &displayName,
                                           const std::string &variableName)
    : QVParameter(displayName, variableName, 37, v::ShaderParameterType::Sampler) {
  // Listens to its own event, so that a newly bound texture receives the stored options.
  valueChanged.AddHandler(v::EventHandler<QVParameterTexture2D, v::VoidEventArg>(
      this, &QVParameterTexture2D::OnValueChanged));
}

QVParameterTexture2D::~QVParameterTexture2D() {
  valueChanged.RemoveHandler(v::EventHandler<QVParameterTexture2D, v::VoidEventArg>(
      this, &QVParameterTexture2D::OnValueChanged));
  delete fileTexture_;
  DestroyOwnTexture();
}

bool QVParameterTexture2D::OnValueChanged(void *, v::VoidEventArg &) {
  ApplyOptions();
  return false;
}

// With nothing bound the options just stay stored until a later value change brings a texture.
void QVParameterTexture2D::ApplyOptions() {
  v::Texture *texture = GetUniform()->GetTexture();
  if (!texture) {
    return;
  }
  texture->SetSamplerState({samplerState_.minFilter, samplerState_.magFilter, samplerState_.wrapS,
                            samplerState_.wrapT, samplerState_.compare});
  texture->SetImageLevel(imageParams_.level);
  texture->SetImageBinding(texture->GetImageFormat(), imageParams_.accessMode);
}

void QVParameterTexture2D::SetVariant(std::int32_t variant) {
  if (variant == variant_) {
    return;
  }
  variant_ = variant;
  // Read before the type changes and bound again afterwards, so the texture does not depend on
  // surviving SetValueType. A variant other than 0 or 1 is stored but leaves the type as it is.
  v::Texture *texture = GetUniform()->GetTexture();
  if (variant == 0) {
    SetValueType(v::ShaderParameterType::Sampler);
  } else if (variant == 1) {
    SetValueType(v::ShaderParameterType::Image);
  }
  SetTexture(texture);
  settingsChanged.Notify(this);
}

void QVParameterTexture2D::SetSamplerState(const QVSamplerState &state) {
  if (state == samplerState_) {
    return;
  }
  samplerState_ = state;
  // Listeners run before the bound texture has the new state, though the getter's source is
  // already updated.
  settingsChanged.Notify(this);
  ApplyOptions();
}

void QVParameterTexture2D::SetImageParams(const QVImageParams &params) {
  if (params == imageParams_) {
    return;
  }
  imageParams_ = params;
  settingsChanged.Notify(this);
  ApplyOptions();
}

void QVParameterTexture2D::SetFilePath(const std::string &path) {
  // The old texture is deleted last, once the uniform has been given its replacement. A path that
  // cannot be read ends like an empty one, with no path and no texture, plus a warning.
  v::Texture2D *previous = fileTexture_;
  fileTexture_ = nullptr;
  filePath_.clear();
  if (!path.empty()) {
    if (v::Resources::GetInstance().GetTextureResource(path)) {
      fileTexture_ = v::Resources::GetInstance().GetTexture2D(path);
      filePath_ = path;
    } else {
      poco_warning(v::Log::GetLogger("qv"),
                   Poco::format("Texture file '%s' can not be read.", path));
    }
  }
  SetTexture(fileTexture_);
  delete previous;
}

// Takes ownership of the texture. Passing the one already held is allowed: the comparison below
// keeps it from being deleted while bound.
void QVParameterTexture2D::AdoptFileTexture(v::Texture2D *texture, const std::string &path) {
  v::Texture2D *previous = fileTexture_;
  fileTexture_ = texture;
  filePath_ = texture ? path : std::string();
  SetTexture(fileTexture_);
  if (previous != texture) {
    delete previous;
  }
}

v::Texture2D *QVParameterTexture2D::CreateOwnTexture(std::int32_t width, std::int32_t height) {
  // Must come before ownId_ is assigned, because the old resource is removed under the old id.
  DestroyOwnTexture();
  ownId_ = QVMakeObjectId(this);
  v::Resources &resources = v::Resources::GetInstance();
  // Filled by the CPU every frame: usage 0, not a render target, so that
  // every back-end can write into it (Direct3D 9 cannot lock a target).
  resources.CreateTextureResource(ownId_, 0, v::TextureFormat::A8, width, height, 1, 0, true, 0);
  ownTexture_ = resources.GetTexture2D(ownId_);
  SetTexture(ownTexture_);
  SetSamplerState({0, 0, 1, 1, 0});
  return ownTexture_;
}

void QVParameterTexture2D::DestroyOwnTexture() {
  if (!ownTexture_) {
    return;
  }
  // The texture goes before the resource it was made from, and the id is cleared last because the
  // removal needs it.
  delete ownTexture_;
  ownTexture_ = nullptr;
  v::Resources::GetInstance().RemoveResource(ownId_);
  ownId_.clear();
}

void QVParameterTexture2D::UploadOwnTexture(const void *bytes, std::size_t size) {
  // Without a texture or its resource the bytes are dropped silently.
  if (ownTexture_ && ownTexture_->GetResource()) {
    ownTexture_->GetResource()->SetData(bytes, size, false);
  }
}

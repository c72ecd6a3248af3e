#pragma once

#include "QVParameter.h"

#include <cstdint>
#include <string>

// How the shader samples the parameter's texture, in the order and codes of
// the texture's sampler state: minification filter (0 NEAREST, 1 LINEAR,
// 2 NEAREST_NEAREST, 3 NEAREST_LINEAR, 4 LINEAR_NEAREST, 5 LINEAR_LINEAR),
// magnification filter (0 NEAREST, 1 LINEAR), wrap S and wrap T (0 REPEAT,
// 1 CLAMP), comparison (0 none).
struct QVSamplerState {
  std::int32_t minFilter = 1;
  std::int32_t magFilter = 1;
  std::int32_t wrapS = 1;
  std::int32_t wrapT = 1;
  std::int32_t compare = 0;

  bool operator==(const QVSamplerState &) const = default;
};

// How the texture is bound as an image: the level and the access mode
// (0 READ_ONLY, 1 WRITE_ONLY, 2 READ_WRITE).
struct QVImageParams {
  std::int32_t level = 0;
  std::int32_t accessMode = 0;

  bool operator==(const QVImageParams &) const = default;
};

// A texture handed to the shader, sampled (variant 0, uniform SAMPLER) or
// as an image for load and store (variant 1, uniform IMAGE), with the
// sampler state and image binding the shader expects. Kind 37 with a
// texture the user chose (an image file); the base of every kind that makes
// a texture.
//
// The options follow the texture: whatever links a texture to the uniform
// and fires valueChanged (as every writer must) gives that texture this
// parameter's sampler state and image binding. A texture shared by several
// parameters has the options of the last one that linked or changed them.
class QVParameterTexture2D : public QVParameter {
public:
  QVParameterTexture2D(const std::string &displayName, const std::string &variableName);
  ~QVParameterTexture2D() override;

  std::int32_t GetVariant() const { return variant_; }
  const QVSamplerState &GetSamplerState() const { return samplerState_; }
  const QVImageParams &GetImageParams() const { return imageParams_; }

  // 0 makes the uniform a SAMPLER, 1 an IMAGE (a new uniform, uniformChanged),
  // keeping the linked texture; other values are only stored. Fires
  // settingsChanged on a change; the current value does nothing.
  void SetVariant(std::int32_t variant);
  // Each stores a changed value, fires settingsChanged and copies both
  // records into the linked texture; an equal value does nothing.
  void SetSamplerState(const QVSamplerState &state);
  void SetImageParams(const QVImageParams &params);

  // Links the image file at a path (a texture resource under the path as
  // id) to the uniform, or unlinks with an empty path. A file that cannot
  // be read logs a line and leaves the uniform without a texture. The
  // parameter owns the texture it made.
  void SetFilePath(const std::string &path);
  // Takes over a texture made for the image file at a path and links it,
  // as SetFilePath does, without checking the file first: the project reader
  // links whatever texture the resource manager gives for the path (a
  // placeholder for a file that cannot be read), so the path survives to
  // the next save. A null texture unlinks and clears the path.
  void AdoptFileTexture(v::Texture2D *texture, const std::string &path);
  // The path of the linked image file; empty without one.
  const std::string &GetFilePath() const { return filePath_; }

protected:
  // Copies the sampler state and image binding into the texture linked to
  // uniform 0, when there is one.
  void ApplyOptions();

  // Makes the parameter's own single-channel texture of a size, registered
  // under the parameter's address, with nearest filtering and clamping, and
  // links it to the uniform. For the kinds that fill a texture themselves.
  v::Texture2D *CreateOwnTexture(std::int32_t width, std::int32_t height);
  // Deletes that texture and removes its resource.
  void DestroyOwnTexture();
  // Hands bytes to the own texture's resource, uploaded at once through
  // the current render context.
  void UploadOwnTexture(const void *bytes, std::size_t size);

private:
  bool OnValueChanged(void *sender, v::VoidEventArg &);

  std::int32_t variant_ = 0;
  QVSamplerState samplerState_;
  QVImageParams imageParams_;
  std::string filePath_;
  v::Texture2D *fileTexture_ = nullptr; // owned
  std::string ownId_;
  v::Texture2D *ownTexture_ = nullptr; // owned
};

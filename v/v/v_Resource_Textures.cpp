// The texture getters of the resource manager, kept apart from the rest of
// it because they need the texture classes.

#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/Format.h>

namespace v {

Texture2D *Resources::GetTexture2D(const std::string &id) {
  poco_debug(logger_, Poco::format("GetTexture2D: '%s'", id));
  // A missing id gets a placeholder resource; an id held by a shader leaves
  // the texture unlinked (size 0), so callers always get a texture.
  return new Texture2D(GetTextureResourceOrPlaceholder(id));
}

TextureCube *Resources::GetTextureCube(const std::array<std::string, 6> &ids) {
  std::array<TextureResource *, TextureCube::kFaceCount> faces{};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    faces[i] = GetTextureResource(ids[i]);
    if (!faces[i]) {
      return nullptr;
    }
  }
  return new TextureCube(faces);
}

} // namespace v

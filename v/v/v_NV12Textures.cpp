/*
 * Turns NV12 planes written by the CPU into an RGB picture on the GPU. Create registers three
 * texture resources under ids built from the owner's address and binds both planes to the
 * conversion shader; the owner then fills the plane pixels, and Convert draws them into the final
 * texture. Create replaces the textures, so plane pointers must be fetched again after it.
 */
#include "v/v_NV12Textures.h"

#include "v/v_RenderState.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_TextureUtil.h"

#include <cstdio>
#include <cstring>

namespace v {

namespace {

void SetNearest(Texture2D *texture) {
  // Changes a copy of the current state, so the other sampler settings are kept.
  SamplerState sampler = texture->GetSamplerState();
  sampler.minFilter = 0;
  sampler.magFilter = 0;
  texture->SetSamplerState(sampler);
}

} // namespace

NV12Textures::NV12Textures(const void *owner)
    : conversion_(Resources::GetInstance().CreateShaderParameters(kConversionShader)) {
  // Sixteen digits and the terminating zero; an address of 0x7F00 becomes "0000000000007F00".
  char address[17];
  std::snprintf(address, sizeof address, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(owner)));
  prefix_ = address;
}

NV12Textures::~NV12Textures() {
  Remove();
  delete conversion_;
}

std::string NV12Textures::GetID(const char *suffix) const {
  return prefix_ + suffix;
}

void NV12Textures::Create(std::int32_t width, std::int32_t height) {
  // The ids are the same for each size, so the old resources must go before new ones are created
  // under them.
  Remove();
  // Rounds up so that an odd last column or row keeps its chroma: width 5 gives 3 samples, where
  // plain halving gives 2.
  const std::int32_t chromaWidth = (width + 1) / 2;
  const std::int32_t chromaHeight = (height + 1) / 2;
  Resources &resources = Resources::GetInstance();
  resources.CreateTextureResource(GetID(".final"), 0, TextureFormat::RGB8, width, height, 3, 1,
                                  false, 4);
  resources.CreateTextureResource(GetID(".y"), 0, TextureFormat::A8, width, height, 1, 0, true, 0);
  resources.CreateTextureResource(GetID(".uv"), 0, TextureFormat::L8A8, chromaWidth, chromaHeight,
                                  2, 0, true, 0);
  final_ = resources.GetTexture2D(GetID(".final"));
  luma_ = resources.GetTexture2D(GetID(".y"));
  chroma_ = resources.GetTexture2D(GetID(".uv"));
  SetNearest(luma_);
  SetNearest(chroma_);
  if (std::uint8_t *pixels = GetLumaPixels()) {
    std::memset(pixels, 0, static_cast<std::size_t>(width) * height);
  }
  if (std::uint8_t *pixels = GetChromaPixels()) {
    // Two bytes per sample: a 640 × 480 picture has 320 × 240 × 2 = 153600 chroma bytes.
    std::memset(pixels, 127, static_cast<std::size_t>(chromaWidth) * chromaHeight * 2);
  }
  if (conversion_) {
    // Bound anew on each Create, because the previous texture objects have been deleted.
    conversion_->SetTexture("texture0", luma_);
    conversion_->SetTexture("texture1", chroma_);
  }
}

void NV12Textures::Remove() {
  Resources &resources = Resources::GetInstance();
  for (Texture2D **texture : {&final_, &luma_, &chroma_}) {
    if (!*texture) {
      continue;
    }
    // The resource is reached through the texture, so its id has to be read before the texture is
    // deleted.
    if (TextureResource *resource = (*texture)->GetResource()) {
      resources.RemoveResource(resource->GetId());
    }
    delete *texture;
    *texture = nullptr;
  }
}

std::uint8_t *NV12Textures::GetLumaPixels() const {
  TextureResource *resource = luma_ ? luma_->GetResource() : nullptr;
  return resource ? resource->GetPixelStorage() : nullptr;
}

std::uint8_t *NV12Textures::GetChromaPixels() const {
  TextureResource *resource = chroma_ ? chroma_->GetResource() : nullptr;
  return resource ? resource->GetPixelStorage() : nullptr;
}

void NV12Textures::Convert() {
  if (!conversion_ || !final_ || !luma_ || !chroma_) {
    return;
  }
  luma_->GetResource()->ReleaseFromDevice();
  chroma_->GetResource()->ReleaseFromDevice();
  // Blending off, with the render state's default factors.
  TextureUtil::GetInstance().CopyTexture(luma_, final_, false, conversion_, BlendState{});
}

} // namespace v

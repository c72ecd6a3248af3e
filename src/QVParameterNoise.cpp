/*
 * Turns the settings of a noise generator into a single-channel texture. Each setter ignores an
 * unchanged value, otherwise stores it and calls Regenerate, which refills samples_ and pixels_ on
 * the CPU. Update then sends the pixels to the texture resource if pixelsChanged_ is set.
 * SetResolution replaces both buffers and the texture together, so their sizes agree with width_
 * and height_.
 */
#include "QVParameterNoise.h"

#include "QVDocument.h"

#include "v/v_Log.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

// Every option the view lists is one the generator knows; only the lookup
// result is left out of the cellular results.
static_assert(QVParameterNoise::kNoiseTypeLabels.size() == NoiseGenerator::kNoiseTypeCount);
static_assert(QVParameterNoise::kInterpolationLabels.size() == NoiseGenerator::kInterpolationCount);
static_assert(QVParameterNoise::kFractalTypeLabels.size() == NoiseGenerator::kFractalTypeCount);
static_assert(QVParameterNoise::kCellularDistanceFunctionLabels.size() ==
              NoiseGenerator::kCellularDistanceFunctionCount);
static_assert(QVParameterNoise::kCellularReturnTypeLabels.size() ==
              NoiseGenerator::kCellularReturnTypeCount - 1);

namespace {

Poco::Logger &Logger() {
  return v::Log::GetLogger("qv.QVParameterNoise");
}

// Noise texels are distinct values, not an image to smooth, so a new
// texture samples nearest and clamps.
QVSamplerState DefaultSamplerState() {
  QVSamplerState state;
  state.minFilter = 0;
  state.magFilter = 0;
  state.wrapS = 1;
  state.wrapT = 1;
  state.compare = 0;
  return state;
}

} // namespace

QVParameterNoise::QVParameterNoise(const std::string &displayName, const std::string &variableName)
    : QVParameterTexture2D(displayName, variableName), resourceId_(QVMakeObjectId(this)) {
  kind_ = 3;
  SetSamplerState(DefaultSamplerState());
  // The generator's fields are set directly rather than through the setters, which would call
  // Regenerate before any buffer exists. SetResolution then creates the texture and the first
  // noise.
  generator_.frequency = 0.2f;
  generator_.noiseType = NoiseGenerator::WhiteNoise;
  SetResolution(16, 16);
}

QVParameterNoise::~QVParameterNoise() {
  if (texture_) {
    // The texture object is built on the resource, so it goes first and the resource is removed
    // after it.
    texture_.reset();
    v::Resources::GetInstance().RemoveResource(resourceId_);
  }
}

std::int32_t QVParameterNoise::GetMaxResolution() {
  // The limit is the smaller of the device's and kMaxSide; without a device, or when it reports no
  // size, kMaxSide alone applies.
  if (v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false)) {
    if (device->GetCaps().MAX_TEXTURE_SIZE > 0) {
      return std::min(device->GetCaps().MAX_TEXTURE_SIZE, kMaxSide);
    }
  }
  return kMaxSide;
}

void QVParameterNoise::Update() {
  if (!pixelsChanged_) {
    return;
  }
  // Several setters called between two updates each regenerate the noise, but the flag merges them
  // into one upload and one event.
  pixelsChanged_ = false;
  if (v::TextureResource *resource = texture_ ? texture_->GetResource() : nullptr) {
    resource->SetData(pixels_.data(), pixels_.size(), true);
  }
  valueChanged.Notify(this);
}

// Setters ----------------------------------------------------------------

bool QVParameterNoise::IsNewOption(const char *what, std::int32_t value, std::int32_t count,
                                   std::int32_t current) const {
  // Returns true only for a valid value that differs from the current one. An invalid value is
  // logged; an unchanged one is dropped silently, which spares a full regeneration. A true result
  // also makes the callers' casts to the enum types valid.
  if (value < 0 || value >= count) {
    poco_warning(Logger(), Poco::format("Noise %s %d of '%s' is not one of 0..%d; ignored!",
                                        std::string(what), static_cast<int>(value),
                                        GetVariableName(), static_cast<int>(count - 1)));
    return false;
  }
  return value != current;
}

void QVParameterNoise::SetNoiseType(std::int32_t type) {
  if (!IsNewOption("type", type, NoiseGenerator::kNoiseTypeCount, generator_.noiseType)) {
    return;
  }
  generator_.noiseType = static_cast<NoiseGenerator::NoiseType>(type);
  Regenerate();
}

void QVParameterNoise::SetSeed(std::int32_t seed) {
  if (seed == generator_.GetSeed()) {
    return;
  }
  generator_.SetSeed(seed);
  Regenerate();
}

void QVParameterNoise::SetFrequency(float frequency) {
  // NaN never equals itself, so setting it regenerates each time; Regenerate copes with the NaN
  // samples that may follow.
  if (frequency == generator_.frequency) {
    return;
  }
  generator_.frequency = frequency;
  Regenerate();
}

void QVParameterNoise::SetInterpolation(std::int32_t interpolation) {
  if (!IsNewOption("interpolation", interpolation, NoiseGenerator::kInterpolationCount,
                   generator_.interpolation)) {
    return;
  }
  generator_.interpolation = static_cast<NoiseGenerator::Interpolation>(interpolation);
  Regenerate();
}

void QVParameterNoise::SetFractalType(std::int32_t type) {
  if (!IsNewOption("fractal type", type, NoiseGenerator::kFractalTypeCount,
                   generator_.fractalType)) {
    return;
  }
  generator_.fractalType = static_cast<NoiseGenerator::FractalType>(type);
  Regenerate();
}

void QVParameterNoise::SetFractalOctaves(std::int32_t octaves) {
  if (octaves == generator_.fractalOctaves) {
    return;
  }
  generator_.fractalOctaves = octaves;
  // The bounding is derived from the fractal settings, so it must be refreshed before the noise is
  // generated again. SetFractalGain does the same.
  generator_.CalculateFractalBounding();
  Regenerate();
}

void QVParameterNoise::SetFractalLacunarity(float lacunarity) {
  if (lacunarity == generator_.fractalLacunarity) {
    return;
  }
  generator_.fractalLacunarity = lacunarity;
  Regenerate();
}

void QVParameterNoise::SetFractalGain(float gain) {
  if (gain == generator_.fractalGain) {
    return;
  }
  generator_.fractalGain = gain;
  generator_.CalculateFractalBounding();
  Regenerate();
}

void QVParameterNoise::SetCellularReturnType(std::int32_t type) {
  // The check uses the generator's full count, so the lookup result is accepted here although the
  // labels leave it out.
  if (!IsNewOption("cellular return type", type, NoiseGenerator::kCellularReturnTypeCount,
                   generator_.cellularReturnType)) {
    return;
  }
  generator_.cellularReturnType = static_cast<NoiseGenerator::CellularReturnType>(type);
  Regenerate();
}

void QVParameterNoise::SetCellularDistanceFunction(std::int32_t function) {
  if (!IsNewOption("cellular distance function", function,
                   NoiseGenerator::kCellularDistanceFunctionCount,
                   generator_.cellularDistanceFunction)) {
    return;
  }
  generator_.cellularDistanceFunction =
      static_cast<NoiseGenerator::CellularDistanceFunction>(function);
  Regenerate();
}

void QVParameterNoise::SetInvert(bool invert) {
  if (invert == invert_) {
    return;
  }
  invert_ = invert;
  // Inversion is applied while samples become bytes, so the pixels have to be rebuilt.
  Regenerate();
}

void QVParameterNoise::SetResolution(std::int32_t width, std::int32_t height) {
  // Sizes come from project files and views unchecked: keep them to what a
  // texture can be, so no zero, negative or overflowing size reaches the
  // buffers.
  const std::int32_t limit = GetMaxResolution();
  // If the limit were 4096, a request for 0 x 5000 would become 1 x 4096.
  const std::int32_t w = std::clamp(width, 1, limit);
  const std::int32_t h = std::clamp(height, 1, limit);
  if (w != width || h != height) {
    poco_warning(Logger(),
                 Poco::format("Noise resolution %dx%d of '%s' clamped to %dx%d!",
                              static_cast<int>(width), static_cast<int>(height), GetVariableName(),
                              static_cast<int>(w), static_cast<int>(h)));
  }
  // Compares the clamped size, so repeating an oversized request logs again but rebuilds nothing.
  if (w == width_ && h == height_) {
    return;
  }

  // Allocate first, so a size that does not fit in memory leaves the
  // parameter as it was.
  std::vector<float> samples;
  std::vector<std::uint8_t> pixels;
  // Both sides are widened before multiplying, so the product is not computed in 32 bits.
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Dividing the product back reveals a wrapped multiplication; h is at least 1 after the clamp,
  // so the division is defined.
  if (count / static_cast<std::size_t>(h) != static_cast<std::size_t>(w) ||
      count > samples.max_size()) {
    poco_error(Logger(), Poco::format("Noise resolution %dx%d of '%s' is too large!",
                                      static_cast<int>(w), static_cast<int>(h), GetVariableName()));
    return;
  }
  try {
    samples.resize(count);
    pixels.resize(count);
  } catch (const std::bad_alloc &) {
    poco_error(Logger(), Poco::format("Out of memory for noise resolution %dx%d of '%s'!",
                                      static_cast<int>(w), static_cast<int>(h), GetVariableName()));
    return;
  }

  v::Resources &resources = v::Resources::GetInstance();
  if (texture_) {
    // The new resource reuses resourceId_, so the old texture and its resource are removed first.
    texture_.reset();
    resources.RemoveResource(resourceId_);
  }
  width_ = w;
  height_ = h;
  // A8 holds one byte per texel, which matches pixels_ with its one byte per sample.
  v::TextureResource *resource = resources.CreateTextureResource(
      resourceId_, 0, v::TextureFormat::A8, width_, height_, 1, 0, true, 0);
  texture_ = std::make_unique<v::Texture2D>(resource);
  // The base gets a plain pointer; texture_ keeps the ownership.
  SetTexture(texture_.get());
  // The sampler state is the parameter's, so the user's choice survives
  // the new texture.
  ApplyOptions();
  // Swapping cannot fail for lack of memory, and the old buffers are freed with the locals. It
  // must come before Regenerate, which writes width_ x height_ entries without checking the buffer
  // size.
  samples_.swap(samples);
  pixels_.swap(pixels);
  Regenerate();
}

// Regeneration -------------------------------------------------------------

void QVParameterNoise::Regenerate() {
  if (height_ < 1) {
    pixelsChanged_ = true;
    return;
  }
  // Both bounds start at 0, so 0 is always part of the range. Samples from 0.2 to 0.8 are scaled
  // over 0 to 0.8, and 0.2 becomes 0.25, not 0.
  float maximum = 0;
  float minimum = 0;
  std::size_t i = 0;
  for (std::int32_t y = 0; y < height_; ++y) {
    for (std::int32_t x = 0; x < width_; ++x) {
      const float v = generator_.GetNoise(static_cast<float>(x), static_cast<float>(y));
      // Samples are stored row by row, so the one at x, y has the index y x width_ + x.
      samples_[i++] = v;
      if (v > maximum) {
        maximum = v;
      } else {
        // A NaN sample fails the comparison above and std::min keeps minimum, so it cannot spoil
        // the bounds.
        minimum = std::min(minimum, v);
      }
    }
  }
  const float range = maximum - minimum;
  for (std::size_t n = 0; n < samples_.size(); ++n) {
    // If every sample is 0 the range is 0; the test avoids dividing by it.
    float d = range > 0 ? (samples_[n] - minimum) / range : 0.0f;
    // A NaN or infinite sample (from a NaN or huge frequency) has no place
    // in the range; it becomes black rather than an undefined byte.
    if (!(d >= 0.0f)) {
      d = 0.0f;
    } else if (d > 1.0f) {
      d = 1.0f;
    }
    if (invert_) {
      // Inversion follows the clamping, so a sample forced to 0 ends up as 255 here.
      d = 1.0f - d;
    }
    // With bounds -1 and 1, a sample of -0.5 gives 0.25 and the byte 64; inverted, it gives 0.75
    // and 191.
    pixels_[n] = static_cast<std::uint8_t>(std::lround(d * 255.0f));
  }
  // Only marks the pixels; the texture keeps its old content until the next Update.
  pixelsChanged_ = true;
}

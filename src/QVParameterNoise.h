#pragma once

#include "NoiseGenerator.h"
#include "QVParameterTexture2D.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {
class Texture2D;
}

// A texture of coherent noise computed on the CPU (kind 3): one generator
// sample a texel, normalised to 0..255 and uploaded as a one-channel 8-bit
// texture bound to the texture uniform.
//
// Setters (used by the loader and the noise view): a value equal to the
// stored one does nothing (a NaN float always counts as different);
// otherwise the value is stored and the pixels are recomputed at once, on
// the calling thread. An integer option outside its list is refused with a
// warning. No setter fires settingsChanged; the next Update uploads the
// pixels and fires valueChanged.
//
// Normalisation: the range runs from min(0, smallest sample) to
// max(0, largest sample), so it always contains 0; an empty range (all
// samples 0) gives black before inversion.
class QVParameterNoise : public QVParameterTexture2D {
public:
  // The option labels the noise view shows, in value order. The cellular
  // result LookupNoise is not offered.
  static constexpr std::array<const char *, 10> kNoiseTypeLabels = {
      "Value",           "Value Fractal", "Perlin", "Perlin Fractal", "Simplex",
      "Simplex Fractal", "Cellular",      "White",  "Cubic",          "Cubic Fractal"};
  static constexpr std::array<const char *, 3> kInterpolationLabels = {"Linear", "Hermite",
                                                                       "Quintic"};
  static constexpr std::array<const char *, 3> kFractalTypeLabels = {"FBM", "Billow", "RigidMulti"};
  static constexpr std::array<const char *, 3> kCellularDistanceFunctionLabels = {
      "Euclidean", "Manhattan", "Natural"};
  static constexpr std::array<const char *, 7> kCellularReturnTypeLabels = {
      "CellValue",     "Distance",      "Distance2",    "Distance2 Add",
      "Distance2 Sub", "Distance2 Mul", "Distance2 Div"};

  // 16 × 16 white noise at frequency 0.2, seed 1337, sampled nearest and
  // clamped to the edge.
  QVParameterNoise(const std::string &displayName, const std::string &variableName);
  ~QVParameterNoise() override;

  // Uploads changed pixels (the device re-creates its texture on next use)
  // and fires valueChanged.
  void Update() override;

  void SetNoiseType(std::int32_t type);
  // Reseeds the generator's permutation.
  void SetSeed(std::int32_t seed);
  void SetFrequency(float frequency);
  void SetInterpolation(std::int32_t interpolation);
  void SetFractalType(std::int32_t type);
  void SetFractalOctaves(std::int32_t octaves);
  void SetFractalLacunarity(float lacunarity);
  void SetFractalGain(float gain);
  void SetCellularReturnType(std::int32_t type);
  void SetCellularDistanceFunction(std::int32_t function);
  void SetInvert(bool invert);
  // Each side is clamped to 1..GetMaxResolution() (with a warning). A new
  // size replaces the texture resource and the texture, binds the new
  // texture to the uniform and gives it the old texture's sampler state. When
  // the buffers cannot be allocated the old size stays, with an error line.
  void SetResolution(std::int32_t width, std::int32_t height);

  const NoiseGenerator &GetGenerator() const { return generator_; }
  bool GetInvert() const { return invert_; }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  // The raw samples and the normalised pixels, row by row.
  const std::vector<float> &GetSamples() const { return samples_; }
  const std::vector<std::uint8_t> &GetPixels() const { return pixels_; }
  // Set by every regeneration, cleared by Update.
  bool ArePixelsChanged() const { return pixelsChanged_; }
  v::Texture2D *GetTexture() const { return texture_.get(); }
  // The resource manager's id of the texture resource.
  const std::string &GetResourceId() const { return resourceId_; }

  // The largest side: kMaxSide, or the default render device's maximum
  // texture size when that is smaller. Every pixel costs a generator call on
  // the main thread, so a project cannot ask for seconds of work.
  static std::int32_t GetMaxResolution();
  static constexpr std::int32_t kMaxSide = 4096;

private:
  // True for a value of 0..count-1 that differs from the current one; a
  // value outside the list is logged and refused.
  bool IsNewOption(const char *what, std::int32_t value, std::int32_t count,
                   std::int32_t current) const;
  void Regenerate();

  bool pixelsChanged_ = true;
  bool invert_ = false;
  NoiseGenerator generator_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<float> samples_;
  std::vector<std::uint8_t> pixels_;
  // Owned; the uniform holds a weak link that empties when it is deleted.
  std::unique_ptr<v::Texture2D> texture_;
  // The parameter's address: unique among live objects.
  const std::string resourceId_;
};

#pragma once

#include <cstdint>
#include <memory>

// Deterministic coherent noise: a float for a point in 2, 3 or 4 dimensions,
// fixed by a 32-bit seed and the settings below.
//
// Every query is a pure function of the fields; nothing a query does changes
// the generator, and no query allocates. All arithmetic is on 32-bit floats
// and 32-bit integers that wrap around.
//
// Settings:
// - the seed goes through SetSeed, which rebuilds the permutation tables;
// - after writing fractalOctaves or fractalGain the owner calls
//   CalculateFractalBounding;
// - the two cellular distance indices go through SetCellularDistanceIndices;
// - every other setting is a plain field the owner writes directly. The enum
//   fields must hold one of their enumerators: an owner that starts from an
//   integer checks its range first.
//
// Results lie roughly in -1..1 for value, Perlin, simplex and cubic noise and
// their FBM and Billow sums. RigidMulti sums are not scaled by the fractal
// bounding (three octaves at gain 0.5 give -0.75..1), and cellular distances
// are not normalised (the Euclidean distance is squared).
class NoiseGenerator {
public:
  enum NoiseType : std::int32_t {
    Value,
    ValueFractal,
    Perlin,
    PerlinFractal,
    Simplex,
    SimplexFractal,
    Cellular,
    WhiteNoise,
    Cubic,
    CubicFractal,
  };
  static constexpr std::int32_t kNoiseTypeCount = 10;

  enum FractalType : std::int32_t { FBM, Billow, RigidMulti };
  static constexpr std::int32_t kFractalTypeCount = 3;

  enum Interpolation : std::int32_t { Linear, Hermite, Quintic };
  static constexpr std::int32_t kInterpolationCount = 3;

  enum CellularDistanceFunction : std::int32_t { Euclidean, Manhattan, Natural };
  static constexpr std::int32_t kCellularDistanceFunctionCount = 3;

  enum CellularReturnType : std::int32_t {
    CellValue,
    Distance,
    Distance2,
    Distance2Add,
    Distance2Sub,
    Distance2Mul,
    Distance2Div,
    // Reads cellularLookup at the nearest feature point; 0 without one.
    LookupNoise,
  };
  static constexpr std::int32_t kCellularReturnTypeCount = 8;

  // Seed 1337 and the defaults of the fields below.
  NoiseGenerator();
  ~NoiseGenerator();
  NoiseGenerator(const NoiseGenerator &) = delete;
  NoiseGenerator &operator=(const NoiseGenerator &) = delete;

  // Stores the seed and rebuilds the permutation: a shuffle of 0..255 driven
  // by a 32-bit Mersenne Twister seeded with it, stored twice over.
  void SetSeed(std::int32_t seed);
  std::int32_t GetSeed() const { return seed_; }

  // 1 / (1 + g + g^2 + ... + g^(octaves - 1)); 1 for one octave or fewer.
  void CalculateFractalBounding();
  float GetFractalBounding() const { return fractalBounding_; }

  // index0 takes the smaller, index1 the larger, each clamped to 0..3.
  void SetCellularDistanceIndices(std::int32_t index0, std::int32_t index1);
  std::int32_t GetCellularDistanceIndex0() const { return cellularDistanceIndex0_; }
  std::int32_t GetCellularDistanceIndex1() const { return cellularDistanceIndex1_; }

  // The permutation (512 entries, the second half repeating the first) and
  // the same modulo 12.
  const std::uint8_t *GetPermutation() const { return perm_; }
  const std::uint8_t *GetPermutation12() const { return perm12_; }

  // The noise of the configured type; the coordinates are scaled by
  // frequency first.
  float GetNoise(float x, float y) const;
  float GetNoise(float x, float y, float z) const;

  // Direct entry points: scale by frequency, ignore noiseType. The fractal
  // ones follow fractalType, the cellular one cellularReturnType.
  float GetValueNoise(float x, float y) const;
  float GetValueNoise(float x, float y, float z) const;
  float GetValueFractalNoise(float x, float y) const;
  float GetValueFractalNoise(float x, float y, float z) const;
  float GetPerlinNoise(float x, float y) const;
  float GetPerlinNoise(float x, float y, float z) const;
  float GetPerlinFractalNoise(float x, float y) const;
  float GetPerlinFractalNoise(float x, float y, float z) const;
  float GetSimplexNoise(float x, float y) const;
  float GetSimplexNoise(float x, float y, float z) const;
  float GetSimplexNoise(float x, float y, float z, float w) const;
  float GetSimplexFractalNoise(float x, float y) const;
  float GetSimplexFractalNoise(float x, float y, float z) const;
  float GetCellularNoise(float x, float y) const;
  float GetCellularNoise(float x, float y, float z) const;
  float GetCubicNoise(float x, float y) const;
  float GetCubicNoise(float x, float y, float z) const;
  float GetCubicFractalNoise(float x, float y) const;
  float GetCubicFractalNoise(float x, float y, float z) const;

  // A hash of the coordinates' bit patterns, not scaled by frequency.
  float GetWhiteNoise(float x, float y) const;
  float GetWhiteNoise(float x, float y, float z) const;
  float GetWhiteNoise(float x, float y, float z, float w) const;
  // The same hash of integer coordinates.
  float GetWhiteNoiseInt(std::int32_t x, std::int32_t y) const;
  float GetWhiteNoiseInt(std::int32_t x, std::int32_t y, std::int32_t z) const;
  float GetWhiteNoiseInt(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t w) const;

  // Displace the coordinates in place by a blend of cell vectors: once with
  // gradientPerturbAmplitude at frequency, or once per octave with the
  // amplitude starting at gradientPerturbAmplitude × the fractal bounding.
  void GradientPerturb(float &x, float &y) const;
  void GradientPerturb(float &x, float &y, float &z) const;
  void GradientPerturbFractal(float &x, float &y) const;
  void GradientPerturbFractal(float &x, float &y, float &z) const;

  // Settings written directly by the owner (see the class comment).
  float frequency = 0.01f;
  Interpolation interpolation = Quintic;
  NoiseType noiseType = Simplex;
  std::int32_t fractalOctaves = 3;
  // Frequency factor from one octave to the next.
  float fractalLacunarity = 2.0f;
  // Amplitude factor from one octave to the next.
  float fractalGain = 0.5f;
  FractalType fractalType = FBM;
  CellularDistanceFunction cellularDistanceFunction = Euclidean;
  CellularReturnType cellularReturnType = CellValue;
  // How far a feature point may move from its lattice point, times a unit
  // vector.
  float cellularJitter = 0.45f;
  float gradientPerturbAmplitude = 1.0f;
  // Read by the LookupNoise result at its own frequency; owned, destroyed
  // with this generator.
  std::unique_ptr<NoiseGenerator> cellularLookup;

private:
  // Single noises at an octave offset o (0 for single noise, perm[i] for
  // octave i of a fractal), on already scaled coordinates.
  float SingleValue(std::uint8_t o, float x, float y) const;
  float SingleValue(std::uint8_t o, float x, float y, float z) const;
  float SinglePerlin(std::uint8_t o, float x, float y) const;
  float SinglePerlin(std::uint8_t o, float x, float y, float z) const;
  float SingleSimplex(std::uint8_t o, float x, float y) const;
  float SingleSimplex(std::uint8_t o, float x, float y, float z) const;
  float SingleSimplex(std::uint8_t o, float x, float y, float z, float w) const;
  float SingleCubic(std::uint8_t o, float x, float y) const;
  float SingleCubic(std::uint8_t o, float x, float y, float z) const;
  float SingleCellular(float x, float y) const;
  float SingleCellular(float x, float y, float z) const;
  float SingleCellular2Edge(float x, float y) const;
  float SingleCellular2Edge(float x, float y, float z) const;
  float CellularDispatch(float x, float y) const;
  float CellularDispatch(float x, float y, float z) const;

  // The fractal sums of a single noise, after fractalType.
  template <typename Single> float Fractal(Single single, float x, float y) const;
  template <typename Single> float Fractal(Single single, float x, float y, float z) const;

  void SinglePerturb(std::uint8_t o, float amplitude, float frequency, float &x, float &y) const;
  void SinglePerturb(std::uint8_t o, float amplitude, float frequency, float &x, float &y,
                     float &z) const;

  float Interpolate(float t) const;
  float CellDistance(float vx, float vy) const;
  float CellDistance(float vx, float vy, float vz) const;

  std::uint8_t Index2D(std::uint8_t o, std::int32_t x, std::int32_t y) const;
  std::uint8_t Index3D(std::uint8_t o, std::int32_t x, std::int32_t y, std::int32_t z) const;
  std::uint8_t Index2D12(std::uint8_t o, std::int32_t x, std::int32_t y) const;
  std::uint8_t Index3D12(std::uint8_t o, std::int32_t x, std::int32_t y, std::int32_t z) const;
  std::uint8_t Index4D32(std::uint8_t o, std::int32_t x, std::int32_t y, std::int32_t z,
                         std::int32_t w) const;
  // The permutation entry that offsets octave i.
  std::uint8_t OctaveOffset(std::int32_t i) const { return perm_[i & 255]; }

  float ValueAt(std::uint8_t o, std::int32_t x, std::int32_t y) const;
  float ValueAt(std::uint8_t o, std::int32_t x, std::int32_t y, std::int32_t z) const;
  float GradientDot(std::uint8_t o, std::int32_t x, std::int32_t y, float xd, float yd) const;
  float GradientDot(std::uint8_t o, std::int32_t x, std::int32_t y, std::int32_t z, float xd,
                    float yd, float zd) const;
  float Hash(std::int32_t x, std::int32_t y) const;
  float Hash(std::int32_t x, std::int32_t y, std::int32_t z) const;
  float Hash(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t w) const;

  std::uint8_t perm_[512] = {};
  std::uint8_t perm12_[512] = {};
  std::int32_t seed_ = 1337;
  float fractalBounding_ = 1.0f;
  std::int32_t cellularDistanceIndex0_ = 0;
  std::int32_t cellularDistanceIndex1_ = 1;
};

/*
 * Computes repeatable pseudo-random noise for points in two, three and, for simplex and white
 * noise, four dimensions. GetNoise scales the point by frequency and picks an algorithm by
 * noiseType; the named entry points pick it themselves. Fractal runs a single-octave routine
 * several times and sums the results. Most routines hash lattice cells through the permutation
 * tables that SetSeed fills, while white noise and cell values mix seed_ in directly.
 * CalculateFractalBounding must run after fractalGain or fractalOctaves changes, or sums keep the
 * old scale. The noise methods are const and share only these settings and tables.
 */
#include "NoiseGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

#include "NoiseGenerator_Tables.inc"

// The 12 edge directions of a cube; 2D noise reads x and y only.
constexpr float kGradX[12] = {1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0};
// The three arrays are read at one index: entry 8 is the edge (0, 1, 1). Read without z, entries 0
// to 3 are the diagonals and entries 4 to 11 give each axis direction twice.
constexpr float kGradY[12] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1};
constexpr float kGradZ[12] = {0, 0, 0, 0, 1, 1, -1, -1, 1, 1, -1, -1};

// The 32 four-dimensional gradients: one zero component, three of ±1.
// clang-format off
constexpr float kGrad4D[128] = {
  0, 1, 1, 1,   0, 1, 1, -1,   0, 1, -1, 1,   0, 1, -1, -1,
  0, -1, 1, 1,  0, -1, 1, -1,  0, -1, -1, 1,  0, -1, -1, -1,
  1, 0, 1, 1,   1, 0, 1, -1,   1, 0, -1, 1,   1, 0, -1, -1,
  -1, 0, 1, 1,  -1, 0, 1, -1,  -1, 0, -1, 1,  -1, 0, -1, -1,
  1, 1, 0, 1,   1, 1, 0, -1,   1, -1, 0, 1,   1, -1, 0, -1,
  -1, 1, 0, 1,  -1, 1, 0, -1,  -1, -1, 0, 1,  -1, -1, 0, -1,
  1, 1, 1, 0,   1, 1, -1, 0,   1, -1, 1, 0,   1, -1, -1, 0,
  -1, 1, 1, 0,  -1, 1, -1, 0,  -1, -1, 1, 0,  -1, -1, -1, 0,
};

// The 4D simplex traversal: for each outcome of the six pairwise comparisons
// of the offsets, the rank of x, y, z and w (0 smallest .. 3 largest). The
// 40 outcomes no ordering can produce hold zeros.
constexpr std::uint8_t kSimplex4D[256] = {
  0, 1, 2, 3, 0, 1, 3, 2, 0, 0, 0, 0, 0, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0,
  0, 2, 1, 3, 0, 0, 0, 0, 0, 3, 1, 2, 0, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 2, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  1, 2, 0, 3, 0, 0, 0, 0, 1, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 1, 2, 3, 1, 0,
  1, 0, 2, 3, 1, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 1, 0, 0, 0, 0, 2, 1, 3, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  2, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3, 0, 2, 1, 0, 0, 0, 0, 3, 1, 2, 0,
  2, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 2, 0, 0, 0, 0, 3, 2, 0, 1, 3, 2, 1, 0,
};
// clang-format on

constexpr float kF2 = 0.36602540378f; // (sqrt(3) - 1) / 2
// The kF constants skew a point so that simplices line up with whole-number cells, and the kG
// constants undo it. For n dimensions F is (sqrt(n + 1) - 1) / n and G is (n + 1 - sqrt(n + 1)) /
// (n (n + 1)), which for n = 3 gives 1/3 and 1/6.
constexpr float kG2 = 0.21132486540f; // (3 - sqrt(3)) / 6
constexpr float kF3 = 1.0f / 3.0f;
constexpr float kG3 = 1.0f / 6.0f;
constexpr float kF4 = 0.30901699437f; // (sqrt(5) - 1) / 4
constexpr float kG4 = 0.13819660113f; // (5 - sqrt(5)) / 20
// One CubicLerp pass can overshoot its inputs by half: -1, 1, 1, -1 at t = 0.5 gives 1.5. The
// passes multiply, so there is one factor of 1.5 per axis, here and in the 3D constant.
constexpr float kCubic2DBounding = 1.0f / (1.5f * 1.5f);
constexpr float kCubic3DBounding = 1.0f / (1.5f * 1.5f * 1.5f);
// Starting value for the nearest-distance searches, meant to lose against any real candidate.
constexpr float kFarAway = 999999.0f;

// Maps a permuted byte to a lattice value; taking a byte as index keeps the lookup within 256
// entries.
constexpr float ValueOf(std::uint8_t index) {
  return float(kValueNumerators[index]) / 255.0f;
}

// Lattice coordinates stay within ±2^28, so converting them is defined and
// the sums the lattice formulas form (four coordinates plus a step) cannot
// overflow. Floats that large are 32 apart, so no usable noise is lost; NaN
// (a NaN frequency, say) lands on the lower bound instead of undefined
// territory. The argument order of min and max is what sends NaN there.
constexpr float kLatticeLimit = 268435456.0f;
inline float ToLatticeRange(float f) {
  return std::min(kLatticeLimit, std::max(-kLatticeLimit, f));
}

// Truncation instead of a library floor: an exact negative integer floors
// one lower, which keeps every lattice formula continuous all the same.
inline std::int32_t FastFloor(float f) {
  f = ToLatticeRange(f);
  // 2.7 gives 2, -0.3 gives -1 and exactly -2 gives -3. In the last case the fraction becomes 1,
  // so interpolation lands on the upper corner, which is -2 again.
  return f >= 0 ? static_cast<std::int32_t>(f) : static_cast<std::int32_t>(f) - 1;
}
// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The cellular searches centre their
// neighbourhood on the result.
inline std::int32_t FastRound(float f) {
  f = ToLatticeRange(f);
  return f >= 0 ? static_cast<std::int32_t>(f + 0.5f) : static_cast<std::int32_t>(f - 0.5f);
}
inline float Lerp(float a, float b, float t) {
  return a + t * (b - a);
}
// Runs from b at t = 0 to c at t = 1, with a and d as the outer neighbours. The slope is c - a at
// b and d - b at c, so adjoining segments meet without a kink.
inline float CubicLerp(float a, float b, float c, float d, float t) {
  const float p = (d - c) - (a - b);
  return t * t * t * p + t * t * ((a - b) - p) + t * (c - a) + b;
}

// Integer products wrap around, as the hash needs; done unsigned so the
// wrap is defined.
inline std::uint32_t U(std::int32_t i) {
  return static_cast<std::uint32_t>(i);
}

// The cube and the product wrap modulo 2^32; read as signed and divided by 2^31 they give a value
// from -1 to 1. An input of 0 gives 0.
inline float HashToFloat(std::uint32_t n) {
  const std::uint32_t cube = n * n * n * 60493u;
  return static_cast<float>(static_cast<std::int32_t>(cube)) * (1.0f / 2147483648.0f);
}

// A float's bit pattern folded onto its low half.
inline std::int32_t FoldBits(float f) {
  // Simple floats have empty low bits, and multiplication carries only upwards, so without the
  // fold the hash's low bits would not vary. 1.0f is 0x3F800000 and folds to 0x3F803F80. 0.0 and
  // -0.0 have different bits and so fold to different numbers.
  std::int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i ^ (i >> 16);
}

// Falloff weight for a simplex corner. Both its value and its slope are 0 at t = 0, so a corner's
// share fades out smoothly at the edge of its reach.
inline float Pow4(float t) {
  t *= t;
  return t * t;
}

} // namespace

// Sets up the derived state, the tables and the fractal scale, so that a new generator can be used
// at once.
NoiseGenerator::NoiseGenerator() {
  SetSeed(1337);
  CalculateFractalBounding();
}

NoiseGenerator::~NoiseGenerator() = default;

// Rebuilds both permutation tables from the seed. The generator's sequence is fixed by the C++
// standard and the shuffle is written out here, so a seed gives the same tables with every
// standard library. The noise methods read these tables without a lock, so no other thread may be
// sampling meanwhile.
void NoiseGenerator::SetSeed(std::int32_t seed) {
  seed_ = seed;
  std::mt19937 twister(static_cast<std::uint32_t>(seed));
  for (int i = 0; i < 256; i++)
    perm_[i] = static_cast<std::uint8_t>(i);
  // A forward shuffle: step j swaps entry j with one from j to 255. Later steps don't touch entry
  // j again, which is why it can be copied to the upper half and reduced to perm12_ within the
  // same step.
  for (std::uint32_t j = 0; j < 256; j++) {
    // An unbiased draw from 0..255-j by multiply and shift: the high half of
    // x × size, redrawing only while the low half falls under the threshold.
    const std::uint32_t size = 256 - j;
    // The 64-bit product keeps its high half, the draw, within 0 to size - 1.
    std::uint64_t product = std::uint64_t(std::uint32_t(twister())) * size;
    // The threshold is 2^32 mod size, always below size, so the division is needed only when the
    // low half is below size. For size 256 it is 0 and nothing is redrawn; for size 255 it is 1
    // and only a low half of 0 is.
    if (std::uint32_t(product) < size) {
      const std::uint32_t threshold = (0u - size) % size;
      while (std::uint32_t(product) < threshold)
        product = std::uint64_t(std::uint32_t(twister())) * size;
    }
    const std::uint32_t k = j + std::uint32_t(product >> 32);
    std::swap(perm_[j], perm_[k]);
    // The upper half repeats the lower one, so a masked coordinate plus a table byte, at most 255
    // + 255 = 510, can index the table without another mask.
    perm_[j + 256] = perm_[j];
    // 256 is not a multiple of 12, so results 0 to 3 occur 22 times in the table and the others 21
    // times.
    perm12_[j] = perm12_[j + 256] = static_cast<std::uint8_t>(perm_[j] % 12);
  }
}

// Stores the inverse of the sum of the octave weights, by which Fractal and GradientPerturbFractal
// scale. Three octaves at gain 0.5 weigh 1 + 0.5 + 0.25 = 1.75, giving about 0.571. With one
// octave or fewer the result is 1.
void NoiseGenerator::CalculateFractalBounding() {
  float amplitude = fractalGain;
  float sum = 1.0f;
  for (std::int32_t i = 1; i < fractalOctaves; i++) {
    sum += amplitude;
    amplitude *= fractalGain;
  }
  fractalBounding_ = 1.0f / sum;
}

// Accepts the indices in either order and keeps the smaller first, both within the four distances
// the searches hold: (5, 1) becomes 1 and 3. CombineDistances relies on this order.
void NoiseGenerator::SetCellularDistanceIndices(std::int32_t index0, std::int32_t index1) {
  cellularDistanceIndex0_ = std::clamp(std::min(index0, index1), 0, 3);
  cellularDistanceIndex1_ = std::clamp(std::max(index0, index1), 0, 3);
}

// ---------------------------------------------------------------------------
// Lattice helpers

std::uint8_t NoiseGenerator::Index2D(std::uint8_t o, std::int32_t x, std::int32_t y) const {
  // Chains the lookups: the byte found for y and the offset o shifts the lookup for x. The mask
  // turns -1 into 255, so negative cells work and the pattern repeats every 256 cells along each
  // axis.
  return perm_[(x & 255) + perm_[(y & 255) + o]];
}

std::uint8_t NoiseGenerator::Index3D(std::uint8_t o, std::int32_t x, std::int32_t y,
                                     std::int32_t z) const {
  return perm_[(x & 255) + perm_[(y & 255) + perm_[(z & 255) + o]]];
}

// Only the outermost lookup uses the reduced table, so the result is Index2D modulo 12 and always
// a valid index into the gradient arrays.
std::uint8_t NoiseGenerator::Index2D12(std::uint8_t o, std::int32_t x, std::int32_t y) const {
  return perm12_[(x & 255) + perm_[(y & 255) + o]];
}

std::uint8_t NoiseGenerator::Index3D12(std::uint8_t o, std::int32_t x, std::int32_t y,
                                       std::int32_t z) const {
  return perm12_[(x & 255) + perm_[(y & 255) + perm_[(z & 255) + o]]];
}

// The mask selects one of the 32 rows of kGrad4D. As 32 divides 256, each row stands for exactly
// eight table bytes.
std::uint8_t NoiseGenerator::Index4D32(std::uint8_t o, std::int32_t x, std::int32_t y,
                                       std::int32_t z, std::int32_t w) const {
  return perm_[(x & 255) + perm_[(y & 255) + perm_[(z & 255) + perm_[(w & 255) + o]]]] & 31;
}

float NoiseGenerator::ValueAt(std::uint8_t o, std::int32_t x, std::int32_t y) const {
  return ValueOf(Index2D(o, x, y));
}

float NoiseGenerator::ValueAt(std::uint8_t o, std::int32_t x, std::int32_t y,
                              std::int32_t z) const {
  return ValueOf(Index3D(o, x, y, z));
}

// Dot product of the gradient hashed for corner (x, y) with the offset (xd, yd) from that corner
// to the sample. The caller must pass matching corner and offset; at the corner itself the result
// is 0.
float NoiseGenerator::GradientDot(std::uint8_t o, std::int32_t x, std::int32_t y, float xd,
                                  float yd) const {
  const std::uint8_t g = Index2D12(o, x, y);
  return xd * kGradX[g] + yd * kGradY[g];
}

float NoiseGenerator::GradientDot(std::uint8_t o, std::int32_t x, std::int32_t y, std::int32_t z,
                                  float xd, float yd, float zd) const {
  const std::uint8_t g = Index3D12(o, x, y, z);
  return xd * kGradX[g] + yd * kGradY[g] + zd * kGradZ[g];
}

// Uses the seed directly instead of the permutation tables, so it does not repeat every 256 cells.
// Each axis has its own multiplier, which keeps cells such as (1, 2) and (2, 1) apart.
float NoiseGenerator::Hash(std::int32_t x, std::int32_t y) const {
  return HashToFloat(U(seed_) ^ (U(x) * 1619u) ^ (U(y) * 31337u));
}

float NoiseGenerator::Hash(std::int32_t x, std::int32_t y, std::int32_t z) const {
  return HashToFloat(U(seed_) ^ (U(x) * 1619u) ^ (U(y) * 31337u) ^ (U(z) * 6971u));
}

float NoiseGenerator::Hash(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t w) const {
  return HashToFloat(U(seed_) ^ (U(x) * 1619u) ^ (U(y) * 31337u) ^ (U(z) * 6971u) ^ (U(w) * 1013u));
}

// Eases a fraction between lattice points; every curve maps 0 to 0 and 1 to 1. Hermite is level at
// both ends, and Quintic also has no curvature there, which hides the cell borders better. At t =
// 0.25 they give 0.156 and about 0.104. An unknown setting acts as Quintic.
float NoiseGenerator::Interpolate(float t) const {
  switch (interpolation) {
  case Linear:
    return t;
  case Hermite:
    return t * t * (3 - 2 * t);
  case Quintic:
  default:
    return t * t * t * (t * (t * 6 - 15) + 10);
  }
}

// Euclidean stays squared: the square root would not change which point is nearest, but results
// returned to the caller are squared too. For the offset (3, 4) Manhattan gives 7, Euclidean 25
// and Natural their sum, 32.
float NoiseGenerator::CellDistance(float vx, float vy) const {
  switch (cellularDistanceFunction) {
  case Manhattan:
    return std::fabs(vx) + std::fabs(vy);
  case Natural:
    return (std::fabs(vx) + std::fabs(vy)) + (vx * vx + vy * vy);
  case Euclidean:
  default:
    return vx * vx + vy * vy;
  }
}

float NoiseGenerator::CellDistance(float vx, float vy, float vz) const {
  switch (cellularDistanceFunction) {
  case Manhattan:
    return std::fabs(vx) + std::fabs(vy) + std::fabs(vz);
  case Natural:
    return (std::fabs(vx) + std::fabs(vy) + std::fabs(vz)) + (vx * vx + vy * vy + vz * vz);
  case Euclidean:
  default:
    return vx * vx + vy * vy + vz * vz;
  }
}

// ---------------------------------------------------------------------------
// Dispatch and direct entry points

float NoiseGenerator::GetNoise(float x, float y) const {
  // Scaled once here; the routines below expect coordinates in lattice units and do not apply
  // frequency again.
  x *= frequency;
  y *= frequency;
  switch (noiseType) {
  case Value:
    return SingleValue(0, x, y);
  case ValueFractal:
    // The lambda picks the two-coordinate overload, which the bare name of an overloaded method
    // could not do. Fractal supplies o for each octave.
    return Fractal([this](std::uint8_t o, float a, float b) { return SingleValue(o, a, b); }, x, y);
  case Perlin:
    return SinglePerlin(0, x, y);
  case PerlinFractal:
    return Fractal([this](std::uint8_t o, float a, float b) { return SinglePerlin(o, a, b); }, x,
                   y);
  case Simplex:
    return SingleSimplex(0, x, y);
  case SimplexFractal:
    return Fractal([this](std::uint8_t o, float a, float b) { return SingleSimplex(o, a, b); }, x,
                   y);
  case Cellular:
    // Cellular noise has no octave sum, so the fractal settings do not affect it.
    return CellularDispatch(x, y);
  case WhiteNoise:
    // Hashes the bits of the scaled coordinates, so the smallest change of a coordinate gives an
    // unrelated value.
    return GetWhiteNoiseInt(FoldBits(x), FoldBits(y));
  case Cubic:
    return SingleCubic(0, x, y);
  case CubicFractal:
    return Fractal([this](std::uint8_t o, float a, float b) { return SingleCubic(o, a, b); }, x, y);
  }
  // Reached only when noiseType holds none of the values listed above.
  return 0;
}

// The 3D counterpart, with the same cases; a new noise type has to be added to both switches.
float NoiseGenerator::GetNoise(float x, float y, float z) const {
  x *= frequency;
  y *= frequency;
  z *= frequency;
  switch (noiseType) {
  case Value:
    return SingleValue(0, x, y, z);
  case ValueFractal:
    return Fractal(
        [this](std::uint8_t o, float a, float b, float c) { return SingleValue(o, a, b, c); }, x, y,
        z);
  case Perlin:
    return SinglePerlin(0, x, y, z);
  case PerlinFractal:
    return Fractal(
        [this](std::uint8_t o, float a, float b, float c) { return SinglePerlin(o, a, b, c); }, x,
        y, z);
  case Simplex:
    return SingleSimplex(0, x, y, z);
  case SimplexFractal:
    return Fractal(
        [this](std::uint8_t o, float a, float b, float c) { return SingleSimplex(o, a, b, c); }, x,
        y, z);
  case Cellular:
    return CellularDispatch(x, y, z);
  case WhiteNoise:
    return GetWhiteNoiseInt(FoldBits(x), FoldBits(y), FoldBits(z));
  case Cubic:
    return SingleCubic(0, x, y, z);
  case CubicFractal:
    return Fractal(
        [this](std::uint8_t o, float a, float b, float c) { return SingleCubic(o, a, b, c); }, x, y,
        z);
  }
  return 0;
}

// From here on the entry points name their algorithm and ignore noiseType, but they still apply
// frequency and the other settings.
float NoiseGenerator::GetValueNoise(float x, float y) const {
  return SingleValue(0, x * frequency, y * frequency);
}
float NoiseGenerator::GetValueNoise(float x, float y, float z) const {
  return SingleValue(0, x * frequency, y * frequency, z * frequency);
}
float NoiseGenerator::GetValueFractalNoise(float x, float y) const {
  return Fractal([this](std::uint8_t o, float a, float b) { return SingleValue(o, a, b); },
                 x * frequency, y * frequency);
}
float NoiseGenerator::GetValueFractalNoise(float x, float y, float z) const {
  return Fractal(
      [this](std::uint8_t o, float a, float b, float c) { return SingleValue(o, a, b, c); },
      x * frequency, y * frequency, z * frequency);
}
float NoiseGenerator::GetPerlinNoise(float x, float y) const {
  return SinglePerlin(0, x * frequency, y * frequency);
}
float NoiseGenerator::GetPerlinNoise(float x, float y, float z) const {
  return SinglePerlin(0, x * frequency, y * frequency, z * frequency);
}
float NoiseGenerator::GetPerlinFractalNoise(float x, float y) const {
  return Fractal([this](std::uint8_t o, float a, float b) { return SinglePerlin(o, a, b); },
                 x * frequency, y * frequency);
}
float NoiseGenerator::GetPerlinFractalNoise(float x, float y, float z) const {
  return Fractal(
      [this](std::uint8_t o, float a, float b, float c) { return SinglePerlin(o, a, b, c); },
      x * frequency, y * frequency, z * frequency);
}
float NoiseGenerator::GetSimplexNoise(float x, float y) const {
  return SingleSimplex(0, x * frequency, y * frequency);
}
float NoiseGenerator::GetSimplexNoise(float x, float y, float z) const {
  return SingleSimplex(0, x * frequency, y * frequency, z * frequency);
}
// The 4D form goes straight to the single-octave routine; neither GetNoise above takes a fourth
// coordinate.
float NoiseGenerator::GetSimplexNoise(float x, float y, float z, float w) const {
  return SingleSimplex(0, x * frequency, y * frequency, z * frequency, w * frequency);
}
float NoiseGenerator::GetSimplexFractalNoise(float x, float y) const {
  return Fractal([this](std::uint8_t o, float a, float b) { return SingleSimplex(o, a, b); },
                 x * frequency, y * frequency);
}
float NoiseGenerator::GetSimplexFractalNoise(float x, float y, float z) const {
  return Fractal(
      [this](std::uint8_t o, float a, float b, float c) { return SingleSimplex(o, a, b, c); },
      x * frequency, y * frequency, z * frequency);
}
float NoiseGenerator::GetCellularNoise(float x, float y) const {
  return CellularDispatch(x * frequency, y * frequency);
}
float NoiseGenerator::GetCellularNoise(float x, float y, float z) const {
  return CellularDispatch(x * frequency, y * frequency, z * frequency);
}
float NoiseGenerator::GetCubicNoise(float x, float y) const {
  return SingleCubic(0, x * frequency, y * frequency);
}
float NoiseGenerator::GetCubicNoise(float x, float y, float z) const {
  return SingleCubic(0, x * frequency, y * frequency, z * frequency);
}
float NoiseGenerator::GetCubicFractalNoise(float x, float y) const {
  return Fractal([this](std::uint8_t o, float a, float b) { return SingleCubic(o, a, b); },
                 x * frequency, y * frequency);
}
float NoiseGenerator::GetCubicFractalNoise(float x, float y, float z) const {
  return Fractal(
      [this](std::uint8_t o, float a, float b, float c) { return SingleCubic(o, a, b, c); },
      x * frequency, y * frequency, z * frequency);
}

// Unlike GetNoise with WhiteNoise, this does not multiply by frequency, so the two differ for the
// same point unless frequency is 1.
float NoiseGenerator::GetWhiteNoise(float x, float y) const {
  return GetWhiteNoiseInt(FoldBits(x), FoldBits(y));
}
float NoiseGenerator::GetWhiteNoise(float x, float y, float z) const {
  return GetWhiteNoiseInt(FoldBits(x), FoldBits(y), FoldBits(z));
}
float NoiseGenerator::GetWhiteNoise(float x, float y, float z, float w) const {
  return GetWhiteNoiseInt(FoldBits(x), FoldBits(y), FoldBits(z), FoldBits(w));
}
// Takes whole cell numbers and hashes them unfolded, so it does not match GetWhiteNoise for equal
// numbers given as floats.
float NoiseGenerator::GetWhiteNoiseInt(std::int32_t x, std::int32_t y) const {
  return Hash(x, y);
}
float NoiseGenerator::GetWhiteNoiseInt(std::int32_t x, std::int32_t y, std::int32_t z) const {
  return Hash(x, y, z);
}
float NoiseGenerator::GetWhiteNoiseInt(std::int32_t x, std::int32_t y, std::int32_t z,
                                       std::int32_t w) const {
  return Hash(x, y, z, w);
}

// ---------------------------------------------------------------------------
// Fractal sums

template <typename Single> float NoiseGenerator::Fractal(Single single, float x, float y) const {
  float amplitude = 1;
  float sum = 0;
  switch (fractalType) {
  case FBM:
  default:
    // The first octave is taken outside the loop at weight 1, so even an octave count of 0 yields
    // one octave. CalculateFractalBounding counts the same way, and the two must stay in step.
    sum = single(OctaveOffset(0), x, y);
    // With lacunarity 2 and gain 0.5 the octaves sample at 1, 2 and 4 times the coordinates with
    // weights 1, 0.5 and 0.25. A different offset per octave selects a different part of the hash.
    for (std::int32_t i = 1; i < fractalOctaves; i++) {
      x *= fractalLacunarity;
      y *= fractalLacunarity;
      amplitude *= fractalGain;
      sum += single(OctaveOffset(i), x, y) * amplitude;
    }
    // Dividing by the total weight turns the sum into a weighted mean, which stays in the range of
    // a single octave for a positive gain.
    return sum * fractalBounding_;
  case Billow:
    // Folding at zero and stretching maps an absolute value of 0 to 1 onto -1 to 1, so zero
    // crossings become creases at -1.
    sum = std::fabs(single(OctaveOffset(0), x, y)) * 2 - 1;
    for (std::int32_t i = 1; i < fractalOctaves; i++) {
      x *= fractalLacunarity;
      y *= fractalLacunarity;
      amplitude *= fractalGain;
      sum += (std::fabs(single(OctaveOffset(i), x, y)) * 2 - 1) * amplitude;
    }
    return sum * fractalBounding_;
  case RigidMulti:
    // Zero crossings become ridges of height 1. The further octaves are subtracted from this first
    // one, so they carve into it.
    sum = 1 - std::fabs(single(OctaveOffset(0), x, y));
    for (std::int32_t i = 1; i < fractalOctaves; i++) {
      x *= fractalLacunarity;
      y *= fractalLacunarity;
      amplitude *= fractalGain;
      sum -= (1 - std::fabs(single(OctaveOffset(i), x, y))) * amplitude;
    }
    // Not scaled by fractalBounding_: with three octaves at gain 0.5 and single values within ±1,
    // the result lies between -0.75 and 1.
    return sum;
  }
}

// The same three sums with z scaled alongside; the weights and the treatment of the first octave
// must match the 2D form, as both share fractalBounding_.
template <typename Single>
float NoiseGenerator::Fractal(Single single, float x, float y, float z) const {
  float amplitude = 1;
  float sum = 0;
  switch (fractalType) {
  case FBM:
  default:
    sum = single(OctaveOffset(0), x, y, z);
    for (std::int32_t i = 1; i < fractalOctaves; i++) {
      x *= fractalLacunarity;
      y *= fractalLacunarity;
      z *= fractalLacunarity;
      amplitude *= fractalGain;
      sum += single(OctaveOffset(i), x, y, z) * amplitude;
    }
    return sum * fractalBounding_;
  case Billow:
    sum = std::fabs(single(OctaveOffset(0), x, y, z)) * 2 - 1;
    for (std::int32_t i = 1; i < fractalOctaves; i++) {
      x *= fractalLacunarity;
      y *= fractalLacunarity;
      z *= fractalLacunarity;
      amplitude *= fractalGain;
      sum += (std::fabs(single(OctaveOffset(i), x, y, z)) * 2 - 1) * amplitude;
    }
    return sum * fractalBounding_;
  case RigidMulti:
    sum = 1 - std::fabs(single(OctaveOffset(0), x, y, z));
    for (std::int32_t i = 1; i < fractalOctaves; i++) {
      x *= fractalLacunarity;
      y *= fractalLacunarity;
      z *= fractalLacunarity;
      amplitude *= fractalGain;
      sum -= (1 - std::fabs(single(OctaveOffset(i), x, y, z))) * amplitude;
    }
    return sum;
  }
}

// ---------------------------------------------------------------------------
// Value and Perlin noise

float NoiseGenerator::SingleValue(std::uint8_t o, float x, float y) const {
  const std::int32_t x0 = FastFloor(x), y0 = FastFloor(y);
  const std::int32_t x1 = x0 + 1, y1 = y0 + 1;
  // The fraction within the cell, eased by the chosen curve. It is 0 at the lower corner and 1 at
  // the upper one, so neighbouring cells agree on their shared border.
  const float xs = Interpolate(x - float(x0)), ys = Interpolate(y - float(y0));
  // Blends along x on the lower and the upper edge, then along y between the two. The result never
  // leaves the range of the four corner values beyond rounding.
  const float xf0 = Lerp(ValueAt(o, x0, y0), ValueAt(o, x1, y0), xs);
  const float xf1 = Lerp(ValueAt(o, x0, y1), ValueAt(o, x1, y1), xs);
  return Lerp(xf0, xf1, ys);
}

float NoiseGenerator::SingleValue(std::uint8_t o, float x, float y, float z) const {
  const std::int32_t x0 = FastFloor(x), y0 = FastFloor(y), z0 = FastFloor(z);
  const std::int32_t x1 = x0 + 1, y1 = y0 + 1, z1 = z0 + 1;
  const float xs = Interpolate(x - float(x0)), ys = Interpolate(y - float(y0)),
              zs = Interpolate(z - float(z0));
  // The digits in the names stand for the y and z corner: xf10 is the edge at y1 and z0. The four
  // edges are joined along y and then along z.
  const float xf00 = Lerp(ValueAt(o, x0, y0, z0), ValueAt(o, x1, y0, z0), xs);
  const float xf10 = Lerp(ValueAt(o, x0, y1, z0), ValueAt(o, x1, y1, z0), xs);
  const float xf01 = Lerp(ValueAt(o, x0, y0, z1), ValueAt(o, x1, y0, z1), xs);
  const float xf11 = Lerp(ValueAt(o, x0, y1, z1), ValueAt(o, x1, y1, z1), xs);
  return Lerp(Lerp(xf00, xf10, ys), Lerp(xf01, xf11, ys), zs);
}

float NoiseGenerator::SinglePerlin(std::uint8_t o, float x, float y) const {
  const std::int32_t x0 = FastFloor(x), y0 = FastFloor(y);
  const std::int32_t x1 = x0 + 1, y1 = y0 + 1;
  const float xd0 = x - float(x0), yd0 = y - float(y0);
  // Offsets measured from the far corners: a point 0.3 past x0 is at -0.7 from x1. Each corner's
  // gradient needs the offset from that same corner.
  const float xd1 = xd0 - 1, yd1 = yd0 - 1;
  const float xs = Interpolate(xd0), ys = Interpolate(yd0);
  // The raw offsets feed the gradients and only the blend weights are eased. At a lattice point
  // the one corner with full weight has offset 0, so the noise is 0 there.
  const float xf0 = Lerp(GradientDot(o, x0, y0, xd0, yd0), GradientDot(o, x1, y0, xd1, yd0), xs);
  const float xf1 = Lerp(GradientDot(o, x0, y1, xd0, yd1), GradientDot(o, x1, y1, xd1, yd1), xs);
  return Lerp(xf0, xf1, ys);
}

float NoiseGenerator::SinglePerlin(std::uint8_t o, float x, float y, float z) const {
  const std::int32_t x0 = FastFloor(x), y0 = FastFloor(y), z0 = FastFloor(z);
  const std::int32_t x1 = x0 + 1, y1 = y0 + 1, z1 = z0 + 1;
  const float xd0 = x - float(x0), yd0 = y - float(y0), zd0 = z - float(z0);
  const float xd1 = xd0 - 1, yd1 = yd0 - 1, zd1 = zd0 - 1;
  const float xs = Interpolate(xd0), ys = Interpolate(yd0), zs = Interpolate(zd0);
  // Here too the name's digits are the y and z corner, and each corner is paired with its own
  // three offsets; mixing them up would leave seams between cells.
  const float xf00 = Lerp(GradientDot(o, x0, y0, z0, xd0, yd0, zd0),
                          GradientDot(o, x1, y0, z0, xd1, yd0, zd0), xs);
  const float xf10 = Lerp(GradientDot(o, x0, y1, z0, xd0, yd1, zd0),
                          GradientDot(o, x1, y1, z0, xd1, yd1, zd0), xs);
  const float xf01 = Lerp(GradientDot(o, x0, y0, z1, xd0, yd0, zd1),
                          GradientDot(o, x1, y0, z1, xd1, yd0, zd1), xs);
  const float xf11 = Lerp(GradientDot(o, x0, y1, z1, xd0, yd1, zd1),
                          GradientDot(o, x1, y1, z1, xd1, yd1, zd1), xs);
  return Lerp(Lerp(xf00, xf10, ys), Lerp(xf01, xf11, ys), zs);
}

// ---------------------------------------------------------------------------
// Simplex noise

float NoiseGenerator::SingleSimplex(std::uint8_t o, float x, float y) const {
  // Skews the point to find its cell, then undoes the skew for the cell's origin. For (1, 0.5), t
  // is about 0.549, so i = j = 1, and the offset from the origin corner comes to about (0.423,
  // -0.077).
  float t = (x + y) * kF2;
  const std::int32_t i = FastFloor(x + t), j = FastFloor(y + t);
  t = float(i + j) * kG2;
  const float x0 = x - (float(i) - t), y0 = y - (float(j) - t);

  // The skewed cell splits into two triangles. With x0 > y0 the middle corner is one step along x,
  // otherwise one along y; the offset (0.423, -0.077) takes x and lies at (-0.366, 0.134) from
  // that corner.
  const std::int32_t i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
  const float x1 = x0 - float(i1) + kG2, y1 = y0 - float(j1) + kG2;
  const float x2 = x0 - 1 + 2 * kG2, y2 = y0 - 1 + 2 * kG2;

  float n0 = 0, n1 = 0, n2 = 0;
  // 0.5 is the squared height of the triangle, so a corner's share reaches 0 on the opposite edge.
  // That keeps the noise continuous where the choice of middle corner switches.
  t = 0.5f - x0 * x0 - y0 * y0;
  if (t >= 0)
    n0 = Pow4(t) * GradientDot(o, i, j, x0, y0);
  t = 0.5f - x1 * x1 - y1 * y1;
  if (t >= 0)
    n1 = Pow4(t) * GradientDot(o, i + i1, j + j1, x1, y1);
  t = 0.5f - x2 * x2 - y2 * y2;
  if (t >= 0)
    n2 = Pow4(t) * GradientDot(o, i + 1, j + 1, x2, y2);
  // The weights are fourth powers of numbers up to 0.5, so the sum is small; the factor brings it
  // to roughly -1 to 1.
  return 70 * (n0 + n1 + n2);
}

float NoiseGenerator::SingleSimplex(std::uint8_t o, float x, float y, float z) const {
  float t = (x + y + z) * kF3;
  const std::int32_t i = FastFloor(x + t), j = FastFloor(y + t), k = FastFloor(z + t);
  // Removes the skew from the cell's origin, so that x0, y0 and z0 are offsets in the caller's
  // unskewed space.
  t = float(i + j + k) * kG3;
  const float x0 = x - (float(i) - t), y0 = y - (float(j) - t), z0 = z - (float(k) - t);

  // The second and third corners follow the order of the offsets.
  std::int32_t i1, j1, k1, i2, j2, k2;
  // The path from the origin to the far corner steps first along the largest offset, then along
  // the second largest. For (0.3, 0.1, 0.2) that is x, then z: the second corner is (1, 0, 0) and
  // the third (1, 0, 1).
  if (x0 >= y0) {
    if (y0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    } else if (x0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
    } else {
      i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
    }
  } else {
    if (y0 < z0) {
      i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
    } else if (x0 < z0) {
      i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
    } else {
      i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }
  }
  // Each step along an axis takes 1 from that offset, and each corner along the path adds kG3 once
  // more to all three to allow for the skew.
  const float x1 = x0 - float(i1) + kG3, y1 = y0 - float(j1) + kG3, z1 = z0 - float(k1) + kG3;
  const float x2 = x0 - float(i2) + 2 * kG3, y2 = y0 - float(j2) + 2 * kG3,
              z2 = z0 - float(k2) + 2 * kG3;
  const float x3 = x0 - 1 + 3 * kG3, y3 = y0 - 1 + 3 * kG3, z3 = z0 - 1 + 3 * kG3;

  float n0 = 0, n1 = 0, n2 = 0, n3 = 0;
  // Corners farther than the square root of 0.6 contribute nothing. The test must precede Pow4,
  // whose even power would turn a negative t into a positive weight.
  t = 0.6f - x0 * x0 - y0 * y0 - z0 * z0;
  if (t >= 0)
    n0 = Pow4(t) * GradientDot(o, i, j, k, x0, y0, z0);
  t = 0.6f - x1 * x1 - y1 * y1 - z1 * z1;
  if (t >= 0)
    n1 = Pow4(t) * GradientDot(o, i + i1, j + j1, k + k1, x1, y1, z1);
  t = 0.6f - x2 * x2 - y2 * y2 - z2 * z2;
  if (t >= 0)
    n2 = Pow4(t) * GradientDot(o, i + i2, j + j2, k + k2, x2, y2, z2);
  t = 0.6f - x3 * x3 - y3 * y3 - z3 * z3;
  if (t >= 0)
    n3 = Pow4(t) * GradientDot(o, i + 1, j + 1, k + 1, x3, y3, z3);
  return 32 * (n0 + n1 + n2 + n3);
}

float NoiseGenerator::SingleSimplex(std::uint8_t o, float x, float y, float z, float w) const {
  float t = (x + y + z + w) * kF4;
  const std::int32_t i = FastFloor(x + t), j = FastFloor(y + t), k = FastFloor(z + t),
                     l = FastFloor(w + t);
  t = float(i + j + k + l) * kG4;
  const float x0 = x - (float(i) - t), y0 = y - (float(j) - t), z0 = z - (float(k) - t),
              w0 = w - (float(l) - t);

  // Packs the six comparisons into a number from 0 to 63. With x0 > y0 > z0 > w0 all bits are set,
  // and row 63 holds the ranks 3, 2, 1, 0. Equal offsets count as if the later axis were larger,
  // which is still a valid ordering, so the unused rows are not reached.
  const int c = (x0 > y0 ? 32 : 0) + (x0 > z0 ? 16 : 0) + (y0 > z0 ? 8 : 0) + (x0 > w0 ? 4 : 0) +
                (y0 > w0 ? 2 : 0) + (z0 > w0 ? 1 : 0);
  const std::uint8_t *rank = &kSimplex4D[c * 4];
  // Corner n (1..3) steps along every axis whose rank is at least 4 - n.
  auto step = [rank](int axis, int minRank) { return rank[axis] >= minRank ? 1 : 0; };
  // For the ranks 3, 2, 1, 0 corner 1 steps along x, corner 2 along x and y, and corner 3 along x,
  // y and z.
  const std::int32_t i1 = step(0, 3), j1 = step(1, 3), k1 = step(2, 3), l1 = step(3, 3);
  const std::int32_t i2 = step(0, 2), j2 = step(1, 2), k2 = step(2, 2), l2 = step(3, 2);
  const std::int32_t i3 = step(0, 1), j3 = step(1, 1), k3 = step(2, 1), l3 = step(3, 1);

  // Offsets from the five corners to the sample, in path order. Corner n adds n times kG4 to undo
  // the skew of its n steps.
  const float cx[5] = {x0, x0 - float(i1) + kG4, x0 - float(i2) + 2 * kG4, x0 - float(i3) + 3 * kG4,
                       x0 - 1 + 4 * kG4};
  const float cy[5] = {y0, y0 - float(j1) + kG4, y0 - float(j2) + 2 * kG4, y0 - float(j3) + 3 * kG4,
                       y0 - 1 + 4 * kG4};
  const float cz[5] = {z0, z0 - float(k1) + kG4, z0 - float(k2) + 2 * kG4, z0 - float(k3) + 3 * kG4,
                       z0 - 1 + 4 * kG4};
  const float cw[5] = {w0, w0 - float(l1) + kG4, w0 - float(l2) + 2 * kG4, w0 - float(l3) + 3 * kG4,
                       w0 - 1 + 4 * kG4};
  // The lattice steps of the same five corners. Entry n here must belong to entry n of the offset
  // arrays, or a gradient would meet the wrong offset.
  const std::int32_t di[5] = {0, i1, i2, i3, 1}, dj[5] = {0, j1, j2, j3, 1},
                     dk[5] = {0, k1, k2, k3, 1}, dl[5] = {0, l1, l2, l3, 1};

  float sum = 0;
  for (int n = 0; n < 5; n++) {
    t = 0.6f - cx[n] * cx[n] - cy[n] * cy[n] - cz[n] * cz[n] - cw[n] * cw[n];
    if (t < 0)
      continue;
    // Each gradient takes four floats, hence the index times 4.
    const float *g = &kGrad4D[Index4D32(o, i + di[n], j + dj[n], k + dk[n], l + dl[n]) * 4];
    sum += Pow4(t) * (g[0] * cx[n] + g[1] * cy[n] + g[2] * cz[n] + g[3] * cw[n]);
  }
  return 27 * sum;
}

// ---------------------------------------------------------------------------
// Cubic noise

float NoiseGenerator::SingleCubic(std::uint8_t o, float x, float y) const {
  const std::int32_t x1 = FastFloor(x), y1 = FastFloor(y);
  const std::int32_t x0 = x1 - 1, y0 = y1 - 1, x2 = x1 + 1, y2 = y1 + 1, x3 = x1 + 2, y3 = y1 + 2;
  // The fractions stay uneased because CubicLerp is smooth by itself, so the interpolation setting
  // has no effect on cubic noise.
  const float xs = x - float(x1), ys = y - float(y1);
  // Blends four lattice values along x. The four rows are then blended along y, so one sample
  // reads 4 × 4 lattice values.
  auto row = [&](std::int32_t yy) {
    return CubicLerp(ValueAt(o, x0, yy), ValueAt(o, x1, yy), ValueAt(o, x2, yy), ValueAt(o, x3, yy),
                     xs);
  };
  return CubicLerp(row(y0), row(y1), row(y2), row(y3), ys) * kCubic2DBounding;
}

float NoiseGenerator::SingleCubic(std::uint8_t o, float x, float y, float z) const {
  const std::int32_t x1 = FastFloor(x), y1 = FastFloor(y), z1 = FastFloor(z);
  const float xs = x - float(x1), ys = y - float(y1), zs = z - float(z1);
  auto row = [&](std::int32_t yy, std::int32_t zz) {
    return CubicLerp(ValueAt(o, x1 - 1, yy, zz), ValueAt(o, x1, yy, zz), ValueAt(o, x1 + 1, yy, zz),
                     ValueAt(o, x1 + 2, yy, zz), xs);
  };
  // Blends four rows into one value per z layer. Four layers make 64 lattice reads per sample,
  // against 16 in 2D.
  auto plane = [&](std::int32_t zz) {
    return CubicLerp(row(y1 - 1, zz), row(y1, zz), row(y1 + 1, zz), row(y1 + 2, zz), ys);
  };
  return CubicLerp(plane(z1 - 1), plane(z1), plane(z1 + 1), plane(z1 + 2), zs) * kCubic3DBounding;
}

// ---------------------------------------------------------------------------
// Cellular noise

float NoiseGenerator::CellularDispatch(float x, float y) const {
  // The first three types need only the nearest point; all others combine two ranked distances and
  // take the longer search.
  switch (cellularReturnType) {
  case CellValue:
  case Distance:
  case LookupNoise:
    return SingleCellular(x, y);
  default:
    return SingleCellular2Edge(x, y);
  }
}

float NoiseGenerator::CellularDispatch(float x, float y, float z) const {
  switch (cellularReturnType) {
  case CellValue:
  case Distance:
  case LookupNoise:
    return SingleCellular(x, y, z);
  default:
    return SingleCellular2Edge(x, y, z);
  }
}

float NoiseGenerator::SingleCellular(float x, float y) const {
  // Searches the 3 × 3 cells around the nearest lattice point, each of which holds one feature
  // point.
  const std::int32_t xr = FastRound(x), yr = FastRound(y);
  float best = kFarAway;
  std::int32_t xc = 0, yc = 0;
  std::uint8_t cell = 0;
  for (std::int32_t xi = xr - 1; xi <= xr + 1; xi++) {
    for (std::int32_t yi = yr - 1; yi <= yr + 1; yi++) {
      const std::uint8_t c = Index2D(0, xi, yi);
      // Vector from the sample to the cell's feature point. The table entry moves the point off
      // its lattice position, scaled by cellularJitter; at jitter 0 the points form a plain grid.
      const float vx = float(xi) - x + kCell2DX[c] * cellularJitter;
      const float vy = float(yi) - y + kCell2DY[c] * cellularJitter;
      const float d = CellDistance(vx, vy);
      // The strict comparison keeps the first cell found on a tie, so the result follows the loop
      // order and stays repeatable.
      if (d < best) {
        best = d;
        xc = xi, yc = yi, cell = c;
      }
    }
  }
  switch (cellularReturnType) {
  case CellValue:
    // Hashes the winning cell's coordinates, so the whole area nearest to that point gets one flat
    // value.
    return Hash(xc, yc);
  case LookupNoise:
    // Without a lookup generator this type yields 0 everywhere.
    if (!cellularLookup)
      return 0;
    // Samples at the feature point, not at the caller's point, which again gives one value per
    // cell. The coordinates are in lattice units, after this generator's frequency.
    return cellularLookup->GetNoise(float(xc) + kCell2DX[cell] * cellularJitter,
                                    float(yc) + kCell2DY[cell] * cellularJitter);
  case Distance:
  default:
    return best;
  }
}

float NoiseGenerator::SingleCellular(float x, float y, float z) const {
  const std::int32_t xr = FastRound(x), yr = FastRound(y), zr = FastRound(z);
  float best = kFarAway;
  std::int32_t xc = 0, yc = 0, zc = 0;
  std::uint8_t cell = 0;
  // The same search over 3 × 3 × 3 cells, so 27 distances are computed per sample.
  for (std::int32_t xi = xr - 1; xi <= xr + 1; xi++) {
    for (std::int32_t yi = yr - 1; yi <= yr + 1; yi++) {
      for (std::int32_t zi = zr - 1; zi <= zr + 1; zi++) {
        const std::uint8_t c = Index3D(0, xi, yi, zi);
        const float vx = float(xi) - x + kCell3DX[c] * cellularJitter;
        const float vy = float(yi) - y + kCell3DY[c] * cellularJitter;
        const float vz = float(zi) - z + kCell3DZ[c] * cellularJitter;
        const float d = CellDistance(vx, vy, vz);
        if (d < best) {
          best = d;
          xc = xi, yc = yi, zc = zi, cell = c;
        }
      }
    }
  }
  switch (cellularReturnType) {
  case CellValue:
    return Hash(xc, yc, zc);
  case LookupNoise:
    if (!cellularLookup)
      return 0;
    return cellularLookup->GetNoise(float(xc) + kCell3DX[cell] * cellularJitter,
                                    float(yc) + kCell3DY[cell] * cellularJitter,
                                    float(zc) + kCell3DZ[cell] * cellularJitter);
  case Distance:
  default:
    return best;
  }
}

namespace {

// Keeps d[0..index1] the nearest distances in ascending order.
inline void InsertDistance(float (&d)[4], std::int32_t index1, float e) {
  // Runs from the top down because each slot needs its lower neighbour's old value. With 0.2 and
  // 0.5 held and index1 = 1, a new 0.3 gives 0.2 and 0.3, while a new 0.1 gives 0.1 and 0.2.
  for (std::int32_t i = index1; i > 0; i--)
    d[i] = std::max(std::min(d[i], e), d[i - 1]);
  d[0] = std::min(d[0], e);
}

// Expects a to be the smaller distance. For 0.2 and 0.5 the types give 0.7 for Add, 0.3 for Sub,
// 0.1 for Mul and 0.4 for Div; Distance2 ignores a.
inline float CombineDistances(NoiseGenerator::CellularReturnType type, float a, float b) {
  switch (type) {
  case NoiseGenerator::Distance2Add:
    return b + a;
  case NoiseGenerator::Distance2Sub:
    return b - a;
  case NoiseGenerator::Distance2Mul:
    return b * a;
  case NoiseGenerator::Distance2Div:
    return a / b;
  case NoiseGenerator::Distance2:
  default:
    return b;
  }
}

} // namespace

float NoiseGenerator::SingleCellular2Edge(float x, float y) const {
  const std::int32_t xr = FastRound(x), yr = FastRound(y);
  // Slots above cellularDistanceIndex1_ keep this start value and are not read. The nine cells
  // suffice to fill all four slots.
  float d[4] = {kFarAway, kFarAway, kFarAway, kFarAway};
  for (std::int32_t xi = xr - 1; xi <= xr + 1; xi++) {
    for (std::int32_t yi = yr - 1; yi <= yr + 1; yi++) {
      const std::uint8_t c = Index2D(0, xi, yi);
      const float vx = float(xi) - x + kCell2DX[c] * cellularJitter;
      const float vy = float(yi) - y + kCell2DY[c] * cellularJitter;
      InsertDistance(d, cellularDistanceIndex1_, CellDistance(vx, vy));
    }
  }
  // Index 0 is the nearest distance. With indices 0 and 1, Distance2Sub is 0 where two points are
  // equally near, which traces the cell borders.
  return CombineDistances(cellularReturnType, d[cellularDistanceIndex0_],
                          d[cellularDistanceIndex1_]);
}

float NoiseGenerator::SingleCellular2Edge(float x, float y, float z) const {
  const std::int32_t xr = FastRound(x), yr = FastRound(y), zr = FastRound(z);
  float d[4] = {kFarAway, kFarAway, kFarAway, kFarAway};
  for (std::int32_t xi = xr - 1; xi <= xr + 1; xi++) {
    for (std::int32_t yi = yr - 1; yi <= yr + 1; yi++) {
      for (std::int32_t zi = zr - 1; zi <= zr + 1; zi++) {
        const std::uint8_t c = Index3D(0, xi, yi, zi);
        const float vx = float(xi) - x + kCell3DX[c] * cellularJitter;
        const float vy = float(yi) - y + kCell3DY[c] * cellularJitter;
        const float vz = float(zi) - z + kCell3DZ[c] * cellularJitter;
        // Only the slots up to the second index are kept sorted, so a smaller index costs less
        // work in each of the 27 cells.
        InsertDistance(d, cellularDistanceIndex1_, CellDistance(vx, vy, vz));
      }
    }
  }
  return CombineDistances(cellularReturnType, d[cellularDistanceIndex0_],
                          d[cellularDistanceIndex1_]);
}

// ---------------------------------------------------------------------------
// Gradient perturbation

void NoiseGenerator::GradientPerturb(float &x, float &y) const {
  // Moves the caller's point in place instead of returning noise. The point stays in unscaled
  // coordinates, so it can be passed on to GetNoise, which applies frequency itself.
  SinglePerturb(0, gradientPerturbAmplitude, frequency, x, y);
}

void NoiseGenerator::GradientPerturb(float &x, float &y, float &z) const {
  SinglePerturb(0, gradientPerturbAmplitude, frequency, x, y, z);
}

void NoiseGenerator::GradientPerturbFractal(float &x, float &y) const {
  // Shares the amplitude among the octaves so that their weights add up to the full setting: 7
  // with three octaves at gain 0.5 becomes 4, 2 and 1.
  float amplitude = gradientPerturbAmplitude * fractalBounding_;
  float f = frequency;
  SinglePerturb(OctaveOffset(0), amplitude, f, x, y);
  for (std::int32_t i = 1; i < fractalOctaves; i++) {
    f *= fractalLacunarity;
    amplitude *= fractalGain;
    // Each octave starts from the point as the previous ones have moved it, so the order of the
    // octaves matters. fractalType plays no part here.
    SinglePerturb(OctaveOffset(i), amplitude, f, x, y);
  }
}

void NoiseGenerator::GradientPerturbFractal(float &x, float &y, float &z) const {
  float amplitude = gradientPerturbAmplitude * fractalBounding_;
  float f = frequency;
  SinglePerturb(OctaveOffset(0), amplitude, f, x, y, z);
  for (std::int32_t i = 1; i < fractalOctaves; i++) {
    f *= fractalLacunarity;
    amplitude *= fractalGain;
    SinglePerturb(OctaveOffset(i), amplitude, f, x, y, z);
  }
}

void NoiseGenerator::SinglePerturb(std::uint8_t o, float amplitude, float f, float &x,
                                   float &y) const {
  // Frequency applies only to these copies, which choose the cell; the displacement is added to
  // the unscaled x and y.
  const float xf = x * f, yf = y * f;
  const std::int32_t x0 = FastFloor(xf), y0 = FastFloor(yf);
  const std::int32_t x1 = x0 + 1, y1 = y0 + 1;
  const float xs = Interpolate(xf - float(x0)), ys = Interpolate(yf - float(y0));

  // The digits are the x and y corner. One index reads both the X and the Y table, so the two
  // components of a corner belong to the same vector.
  const std::uint8_t c00 = Index2D(o, x0, y0), c10 = Index2D(o, x1, y0);
  const std::uint8_t c01 = Index2D(o, x0, y1), c11 = Index2D(o, x1, y1);
  const float dx0 = Lerp(kCell2DX[c00], kCell2DX[c10], xs);
  const float dy0 = Lerp(kCell2DY[c00], kCell2DY[c10], xs);
  const float dx1 = Lerp(kCell2DX[c01], kCell2DX[c11], xs);
  const float dy1 = Lerp(kCell2DY[c01], kCell2DY[c11], xs);
  // Written only after both components have been computed, so the move in x cannot affect the one
  // in y.
  x += Lerp(dx0, dx1, ys) * amplitude;
  y += Lerp(dy0, dy1, ys) * amplitude;
}

void NoiseGenerator::SinglePerturb(std::uint8_t o, float amplitude, float f, float &x, float &y,
                                   float &z) const {
  const float xf = x * f, yf = y * f, zf = z * f;
  const std::int32_t x0 = FastFloor(xf), y0 = FastFloor(yf), z0 = FastFloor(zf);
  const std::int32_t x1 = x0 + 1, y1 = y0 + 1, z1 = z0 + 1;
  const float xs = Interpolate(xf - float(x0)), ys = Interpolate(yf - float(y0)),
              zs = Interpolate(zf - float(z0));

  // The trilinear blend of one table over the eight corners.
  const std::uint8_t c[8] = {Index3D(o, x0, y0, z0), Index3D(o, x1, y0, z0), Index3D(o, x0, y1, z0),
                             Index3D(o, x1, y1, z0), Index3D(o, x0, y0, z1), Index3D(o, x1, y0, z1),
                             Index3D(o, x0, y1, z1), Index3D(o, x1, y1, z1)};
  // The corners in c count x fastest, then y, then z, so c[3] is (x1, y1, z0) and c[4] is (x0, y0,
  // z1). The pairs below depend on that order.
  auto blend = [&](const float(&table)[256]) {
    const float y0z0 = Lerp(table[c[0]], table[c[1]], xs);
    const float y1z0 = Lerp(table[c[2]], table[c[3]], xs);
    const float y0z1 = Lerp(table[c[4]], table[c[5]], xs);
    const float y1z1 = Lerp(table[c[6]], table[c[7]], xs);
    return Lerp(Lerp(y0z0, y1z0, ys), Lerp(y0z1, y1z1, ys), zs);
  };
  // The same corners and weights serve all three tables, so the result is one smoothly blended
  // vector.
  const float dx = blend(kCell3DX), dy = blend(kCell3DY), dz = blend(kCell3DZ);
  x += dx * amplitude;
  y += dy * amplitude;
  z += dz * amplitude;
}

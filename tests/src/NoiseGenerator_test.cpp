// The coherent noise generator: seeding, the noise types and their forms.
#include "NoiseGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

using NG = NoiseGenerator;

// A generator at frequency 1, so coordinates are lattice units.
struct UnitGenerator : NG {
  // At the default frequency of 0.01 a step of 1 covers a hundredth of a cell, so tests that aim
  // at exact lattice points or cells use this type instead.
  UnitGenerator() { frequency = 1.0f; }
};

TEST(NoiseGeneratorTest, NewGeneratorHasItsDefaults) {
  const NG g;
  EXPECT_EQ(g.GetSeed(), 1337);
  EXPECT_FLOAT_EQ(g.frequency, 0.01f);
  EXPECT_EQ(g.interpolation, NG::Quintic);
  EXPECT_EQ(g.noiseType, NG::Simplex);
  EXPECT_EQ(g.fractalOctaves, 3);
  EXPECT_FLOAT_EQ(g.fractalLacunarity, 2.0f);
  EXPECT_FLOAT_EQ(g.fractalGain, 0.5f);
  EXPECT_EQ(g.fractalType, NG::FBM);
  // Three octaves at gain 0.5 weigh 1 + 0.5 + 0.25 = 1.75, and 1 / 1.75 = 0.5714286. A new
  // generator must hold this without a call to CalculateFractalBounding.
  EXPECT_FLOAT_EQ(g.GetFractalBounding(), 0.5714286f);
  EXPECT_EQ(g.cellularDistanceFunction, NG::Euclidean);
  EXPECT_EQ(g.cellularReturnType, NG::CellValue);
  EXPECT_EQ(g.cellularLookup, nullptr);
  EXPECT_EQ(g.GetCellularDistanceIndex0(), 0);
  EXPECT_EQ(g.GetCellularDistanceIndex1(), 1);
  EXPECT_FLOAT_EQ(g.cellularJitter, 0.45f);
  EXPECT_FLOAT_EQ(g.gradientPerturbAmplitude, 1.0f);
}

TEST(NoiseGeneratorTest, FractalBoundingIsTheInverseAmplitudeSum) {
  // The expected value is 1 / (1 + gain + gain² + ...) with one term per octave: 1 / 1.25 = 0.8
  // for two octaves at 0.25, and 1 / (1 + 2 + 4 + 8 + 16) for five at gain 2. Zero and negative
  // counts give the same 1.0 as a single octave.
  const struct {
    std::int32_t octaves;
    float gain;
    float bounding;
  } cases[] = {
      {3, 0.5f, 1 / 1.75f}, {1, 0.5f, 1.0f},  {0, 0.5f, 1.0f},      {-4, 0.5f, 1.0f},
      {2, 0.25f, 0.8f},     {4, 1.0f, 0.25f}, {5, 2.0f, 1 / 31.0f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.octaves << " octaves, gain " << c.gain);
    NG g;
    g.fractalOctaves = c.octaves;
    g.fractalGain = c.gain;
    // Octaves and gain are plain fields, so the bounding has to be recomputed after both are
    // assigned and before it is read.
    g.CalculateFractalBounding();
    EXPECT_FLOAT_EQ(g.GetFractalBounding(), c.bounding);
  }
}

TEST(NoiseGeneratorTest, PermutationHoldsEveryByteOnceAndRepeats) {
  for (std::int32_t seed : {1337, 0, 1, -1, 42, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(seed);
    NG g;
    g.SetSeed(seed);
    EXPECT_EQ(g.GetSeed(), seed);
    const std::uint8_t *perm = g.GetPermutation();
    const std::uint8_t *perm12 = g.GetPermutation12();
    // 256 distinct values among 256 bytes mean that each of 0 to 255 occurs exactly once.
    EXPECT_EQ(std::set<int>(perm, perm + 256).size(), 256u);
    for (int i = 0; i < 256; i++) {
      // The second half mirrors the first, so an index made of a byte plus a table entry, at most
      // 255 + 255 = 510, can be read without wrapping.
      ASSERT_EQ(perm[i + 256], perm[i]) << i;
      ASSERT_EQ(perm12[i], perm[i] % 12) << i;
      ASSERT_EQ(perm12[i + 256], perm12[i]) << i;
    }
  }
}

// The first swap takes the high byte of the twister's first output (the
// multiply-and-shift draw over 256), and no later swap touches entry 0.
TEST(NoiseGeneratorTest, FirstEntryIsTheHighByteOfTheFirstDraw) {
  // Negative seeds convert to unsigned modulo 2^32, so -123456 seeds the twister with 4294843840.
  for (std::int32_t seed : {1337, 0, 7, -123456, INT_MAX}) {
    SCOPED_TRACE(seed);
    NG g;
    g.SetSeed(seed);
    std::mt19937 twister(static_cast<std::uint32_t>(seed));
    // Multiplying a 32-bit draw by 256 and keeping the bits above the low 32 is the same as
    // shifting it right by 24: a draw of 0x80000000 gives 128 either way.
    EXPECT_EQ(g.GetPermutation()[0], twister() >> 24);
  }
}

TEST(NoiseGeneratorTest, ReseedingReproducesTablesAndNoise) {
  NG a, b;
  a.SetSeed(99);
  b.SetSeed(99);
  EXPECT_TRUE(std::equal(a.GetPermutation(), a.GetPermutation() + 512, b.GetPermutation()));

  // Seeding with 5 in between leaves other tables behind. The last SetSeed must rebuild from
  // scratch, since a shuffle on top of the old order would give a different permutation from the
  // one in a.
  NG c;
  c.SetSeed(99);
  c.SetSeed(5);
  c.SetSeed(99);
  // The loop casts plain integers to the enum, so the noise types have to stay numbered from 0
  // without gaps, with kNoiseTypeCount one past the last.
  for (std::int32_t type = 0; type < NG::kNoiseTypeCount; type++) {
    SCOPED_TRACE(type);
    a.noiseType = c.noiseType = static_cast<NG::NoiseType>(type);
    // Equal tables and equal arithmetic must give bit-identical results, hence exact comparison
    // rather than a tolerance.
    for (float p : {0.5f, 17.25f, -300.75f, 4096.125f}) {
      EXPECT_EQ(a.GetNoise(p, -p), c.GetNoise(p, -p));
      EXPECT_EQ(a.GetNoise(p, 2 * p, -p), c.GetNoise(p, 2 * p, -p));
    }
  }

  NG other;
  other.SetSeed(98);
  EXPECT_FALSE(std::equal(a.GetPermutation(), a.GetPermutation() + 256, other.GetPermutation()));
}

TEST(NoiseGeneratorTest, WhiteNoiseAtTheOriginForSeed1337) {
  NG g;
  EXPECT_NEAR(g.GetWhiteNoise(0, 0), -0.0670178f, 1e-6);
  EXPECT_NEAR(g.GetWhiteNoiseInt(0, 0), -0.0670178f, 1e-6);
  g.noiseType = NG::WhiteNoise;
  // Scaling by the frequency leaves zero coordinates at zero, so going through GetNoise gives the
  // same value as the direct call.
  EXPECT_NEAR(g.GetNoise(0, 0), -0.0670178f, 1e-6);
  // With z and w zero the hash reduces to the seed as well.
  EXPECT_NEAR(g.GetWhiteNoiseInt(0, 0, 0), -0.0670178f, 1e-6);
  EXPECT_NEAR(g.GetWhiteNoise(0, 0, 0, 0), -0.0670178f, 1e-6);
}

TEST(NoiseGeneratorTest, WhiteNoiseScalesOnlyThroughGetNoise) {
  NG g;
  g.noiseType = NG::WhiteNoise;
  const float direct = g.GetWhiteNoise(3.5f, -7.25f);
  g.frequency = 0.37f;
  EXPECT_EQ(g.GetWhiteNoise(3.5f, -7.25f), direct);
  // The direct call never applies the frequency, so the expected side multiplies each coordinate
  // itself, in float, to match exactly.
  EXPECT_EQ(g.GetNoise(3.5f, -7.25f), g.GetWhiteNoise(3.5f * 0.37f, -7.25f * 0.37f));
  EXPECT_EQ(g.GetNoise(3.5f, -7.25f, 9.0f),
            g.GetWhiteNoise(3.5f * 0.37f, -7.25f * 0.37f, 9.0f * 0.37f));
  // Neighbouring integers hash apart, and the seed takes part.
  EXPECT_NE(g.GetWhiteNoiseInt(1, 0), g.GetWhiteNoiseInt(0, 1));
  NG h;
  h.SetSeed(1338);
  EXPECT_NE(h.GetWhiteNoiseInt(5, 9), g.GetWhiteNoiseInt(5, 9));
}

TEST(NoiseGeneratorTest, SimplexIsZeroAtTheOrigin) {
  NG g;
  // In simplex noise each corner adds its gradient dotted with the offset from that corner. The
  // origin is itself a corner, so its offset is zero, and the other corners are too far away to
  // contribute; the result is exactly zero whatever the seed.
  EXPECT_EQ(g.GetNoise(0, 0), 0.0f);
  EXPECT_EQ(g.GetSimplexNoise(0, 0), 0.0f);
  EXPECT_EQ(g.GetSimplexNoise(0, 0, 0), 0.0f);
  EXPECT_EQ(g.GetSimplexNoise(0, 0, 0, 0), 0.0f);
}

// GetNoise picks the same noise as the direct entry point of its type.
TEST(NoiseGeneratorTest, GetNoiseDispatchesByType) {
  using F2 = float (NG::*)(float, float) const;
  using F3 = float (NG::*)(float, float, float) const;
  // Both columns name the same overloaded function, and the pointer type of the field picks the
  // two- or three-coordinate overload. WhiteNoise cannot have a row, because its direct entry
  // point ignores the frequency and would not match GetNoise at 0.173.
  const struct {
    NG::NoiseType type;
    F2 direct2;
    F3 direct3;
  } cases[] = {
      {NG::Value, &NG::GetValueNoise, &NG::GetValueNoise},
      {NG::ValueFractal, &NG::GetValueFractalNoise, &NG::GetValueFractalNoise},
      {NG::Perlin, &NG::GetPerlinNoise, &NG::GetPerlinNoise},
      {NG::PerlinFractal, &NG::GetPerlinFractalNoise, &NG::GetPerlinFractalNoise},
      {NG::Simplex, &NG::GetSimplexNoise, &NG::GetSimplexNoise},
      {NG::SimplexFractal, &NG::GetSimplexFractalNoise, &NG::GetSimplexFractalNoise},
      {NG::Cellular, &NG::GetCellularNoise, &NG::GetCellularNoise},
      {NG::Cubic, &NG::GetCubicNoise, &NG::GetCubicNoise},
      {NG::CubicFractal, &NG::GetCubicFractalNoise, &NG::GetCubicFractalNoise},
  };
  NG g;
  g.frequency = 0.173f;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    // The direct entry point ignores noiseType.
    g.noiseType = c.type == NG::Value ? NG::Cubic : NG::Value;
    // The direct results are collected while noiseType still names another type, and only then is
    // the type switched. Both loops must visit the same points in the same order, because i pairs
    // them up.
    std::vector<float> direct;
    for (float p : {1.3f, -22.7f, 140.1f})
      direct.push_back((g.*c.direct2)(p, 0.5f * p) + (g.*c.direct3)(p, -p, 2.0f * p));
    g.noiseType = c.type;
    std::size_t i = 0;
    for (float p : {1.3f, -22.7f, 140.1f})
      EXPECT_EQ(g.GetNoise(p, 0.5f * p) + g.GetNoise(p, -p, 2.0f * p), direct[i++]) << p;
  }
}

// Every noise but white noise is continuous, also across negative lattice
// lines where the truncating floor steps one lower on exact integers.
TEST(NoiseGeneratorTest, CoherentNoiseIsContinuous) {
  UnitGenerator g;
  // A step of 0.001 with a tolerance of 0.05 allows a slope of up to 50 per cell. Smooth noise
  // stays below that, while a mismatch between neighbouring cells shows up as a jump that does not
  // shrink with the step.
  const float eps = 1e-3f;
  for (std::int32_t type = 0; type < NG::kNoiseTypeCount; type++) {
    // Cellular noise is left out because its default result, CellValue, is constant within a cell
    // and jumps at the border.
    if (type == NG::WhiteNoise || type == NG::Cellular)
      continue;
    SCOPED_TRACE(type);
    g.noiseType = static_cast<NG::NoiseType>(type);
    for (float p : {-2.0f, -1.0f, 0.0f, 1.0f, 3.0f, -0.37f, 12.61f}) {
      for (float q : {-1.0f, 0.0f, 2.0f, 0.45f}) {
        const float at = g.GetNoise(p, q);
        EXPECT_NEAR(g.GetNoise(p - eps, q), at, 0.05f) << p << ", " << q;
        EXPECT_NEAR(g.GetNoise(p + eps, q), at, 0.05f) << p << ", " << q;
        EXPECT_NEAR(g.GetNoise(p, q - eps), at, 0.05f) << p << ", " << q;
        const float at3 = g.GetNoise(p, q, -p);
        EXPECT_NEAR(g.GetNoise(p - eps, q, -p), at3, 0.05f) << p << ", " << q;
        EXPECT_NEAR(g.GetNoise(p, q, -p + eps), at3, 0.05f) << p << ", " << q;
      }
    }
  }
}

// A wrong corner table breaks simplex noise into steps; sweep many points.
TEST(NoiseGeneratorTest, SimplexIsContinuousInEveryDimension) {
  UnitGenerator g;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
  const float eps = 1e-3f;
  float worst2 = 0, worst3 = 0, worst4 = 0;
  for (int n = 0; n < 4000; n++) {
    const float x = coord(rng), y = coord(rng), z = coord(rng), w = coord(rng);
    // Each dimension count is stepped along a different axis: x in 2D, y in 3D and w in 4D.
    worst2 = std::max(worst2, std::fabs(g.GetSimplexNoise(x, y) - g.GetSimplexNoise(x + eps, y)));
    worst3 =
        std::max(worst3, std::fabs(g.GetSimplexNoise(x, y, z) - g.GetSimplexNoise(x, y + eps, z)));
    worst4 = std::max(
        worst4, std::fabs(g.GetSimplexNoise(x, y, z, w) - g.GetSimplexNoise(x, y, z, w + eps)));
  }
  EXPECT_LT(worst2, 0.02f);
  EXPECT_LT(worst3, 0.02f);
  EXPECT_LT(worst4, 0.02f);
}

// Each of the main types spreads over most of -1..1 without leaving it.
TEST(NoiseGeneratorTest, SingleNoisesSpanRoughlyMinusOneToOne) {
  const struct {
    NG::NoiseType type;
    float minSpread;
  } cases[] = {
      {NG::Value, 1.2f},      {NG::Perlin, 0.9f},       {NG::Simplex, 1.2f},
      {NG::Cubic, 0.7f},      {NG::ValueFractal, 0.9f}, {NG::SimplexFractal, 0.9f},
      {NG::WhiteNoise, 1.8f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    NG g;
    // 120 samples at 0.137 cross about 16 cells per axis, enough for the extremes to come close to
    // the type's real range.
    g.frequency = 0.137f;
    g.noiseType = c.type;
    for (int dims = 2; dims <= 3; dims++) {
      float lo = 0, hi = 0;
      for (int y = 0; y < 120; y++) {
        for (int x = 0; x < 120; x++) {
          const float v = dims == 2 ? g.GetNoise(float(x), float(y))
                                    : g.GetNoise(float(x), float(y), float(x - y));
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      EXPECT_GE(lo, -1.0f) << dims;
      EXPECT_LE(hi, 1.0f) << dims;
      // The lower limit on the spread catches noise that is scaled too small or stuck near one
      // value, which the two range checks would accept.
      EXPECT_GT(hi - lo, c.minSpread) << dims;
    }
  }
}

// At the 256 lattice points of a row every value-table entry appears once,
// and with linear blending a lattice point gives its entry unchanged.
TEST(NoiseGeneratorTest, ValueTableHoldsEveryOddStepOnce) {
  UnitGenerator g;
  g.interpolation = NG::Linear;
  std::set<int> numerators;
  for (int x = 0; x < 256; x++) {
    const float v = g.GetValueNoise(float(x), 3.0f);
    // The entries are odd numerators over 255, running from -1 to 1 in steps of 2/255, so
    // multiplying by 255 gives -255, -253, ..., 255.
    const float n = v * 255.0f;
    ASSERT_NEAR(n, std::round(n), 1e-3) << x;
    numerators.insert(int(std::lround(n)));
  }
  ASSERT_EQ(numerators.size(), 256u);
  EXPECT_EQ(*numerators.begin(), -255);
  EXPECT_EQ(*numerators.rbegin(), 255);
  // There are exactly 256 odd numbers from -255 to 255, so 256 distinct odd values between those
  // ends leave none out.
  for (int n : numerators)
    EXPECT_NE(n % 2, 0) << n;
}

// At a lattice point the displacement is one cell vector; along a row all
// 256 appear, each a unit vector.
TEST(NoiseGeneratorTest, PerturbationAtLatticePointsMovesByUnitCellVectors) {
  UnitGenerator g;
  g.gradientPerturbAmplitude = 2.5f;
  std::set<std::pair<float, float>> seen;
  for (int i = 0; i < 256; i++) {
    float x = float(i), y = 11.0f;
    // The coordinates are changed in place, so the displacement is found by subtracting the
    // starting lattice point again.
    g.GradientPerturb(x, y);
    const float dx = x - float(i), dy = y - 11.0f;
    // The length is the amplitude times a unit vector. Near x = 255 neighbouring floats lie about
    // 0.00002 to 0.00003 apart, which the tolerance has to absorb.
    ASSERT_NEAR(std::hypot(dx, dy), 2.5f, 1e-4) << i;
    seen.insert({dx, dy});

    float px = float(i), py = -4.0f, pz = 9.0f;
    g.GradientPerturb(px, py, pz);
    const float ex = px - float(i), ey = py + 4.0f, ez = pz - 9.0f;
    ASSERT_NEAR(std::sqrt(ex * ex + ey * ey + ez * ez), 2.5f, 1e-4) << i;
  }
  EXPECT_EQ(seen.size(), 256u);
}

TEST(NoiseGeneratorTest, PerturbationStaysWithinItsAmplitude) {
  NG g;
  g.frequency = 0.21f;
  g.gradientPerturbAmplitude = 3.0f;
  g.fractalOctaves = 4;
  // The four octaves weigh 1 + 0.5 + 0.25 + 0.125 = 1.875. Without this call the bounding would
  // still be the one for three octaves, 1 / 1.75, and the fractal displacement could exceed the
  // amplitude.
  g.CalculateFractalBounding();
  bool moved = false;
  for (float p : {0.3f, 5.7f, -13.2f, 100.9f}) {
    float x = p, y = 2 * p;
    g.GradientPerturb(x, y);
    EXPECT_LE(std::hypot(x - p, y - 2 * p), 3.0f + 1e-4f);
    float fx = p, fy = 2 * p, fz = -p;
    g.GradientPerturbFractal(fx, fy, fz);
    const float d =
        std::sqrt((fx - p) * (fx - p) + (fy - 2 * p) * (fy - 2 * p) + (fz + p) * (fz + p));
    EXPECT_LE(d, 3.0f + 1e-4f);
    // A perturbation that did nothing would pass every upper limit, so at least one point has to
    // move noticeably.
    moved = moved || d > 0.1f;
  }
  EXPECT_TRUE(moved);

  g.gradientPerturbAmplitude = 0;
  float x = 1.5f, y = 2.5f;
  g.GradientPerturbFractal(x, y);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);
}

// With no jitter the feature points sit on the lattice, so distances are
// exact: from (0.3, 0.4) the squared distances to (0,0), (0,1) and (1,0) are
// 0.25, 0.45 and 0.65.
TEST(NoiseGeneratorTest, CellularResultsOnTheBareLattice) {
  // Euclidean distances stay squared, so (0.3, 0.4) gives 0.25 and not 0.5. Natural adds both
  // measures, 0.25 + 0.7 = 0.95. Distance2 returns the distance at the second index, and the
  // combined forms work on the pair: indices 1 and 2 give 0.65 - 0.45 = 0.2 for Distance2Sub.
  const struct {
    NG::CellularDistanceFunction function;
    NG::CellularReturnType result;
    std::int32_t index0, index1;
    float expected;
  } cases[] = {
      {NG::Euclidean, NG::Distance, 0, 1, 0.25f},
      {NG::Manhattan, NG::Distance, 0, 1, 0.7f},
      {NG::Natural, NG::Distance, 0, 1, 0.95f},
      {NG::Euclidean, NG::Distance2, 0, 1, 0.45f},
      {NG::Euclidean, NG::Distance2Add, 0, 1, 0.7f},
      {NG::Euclidean, NG::Distance2Sub, 0, 1, 0.2f},
      {NG::Euclidean, NG::Distance2Mul, 0, 1, 0.1125f},
      {NG::Euclidean, NG::Distance2Div, 0, 1, 0.25f / 0.45f},
      {NG::Euclidean, NG::Distance2, 0, 2, 0.65f},
      {NG::Euclidean, NG::Distance2Sub, 1, 2, 0.2f},
      {NG::Manhattan, NG::Distance2Add, 0, 1, 0.7f + 0.9f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.function << "/" << c.result << " " << c.index0 << "," << c.index1);
    UnitGenerator g;
    g.cellularJitter = 0;
    g.cellularDistanceFunction = c.function;
    g.cellularReturnType = c.result;
    g.SetCellularDistanceIndices(c.index0, c.index1);
    EXPECT_NEAR(g.GetCellularNoise(0.3f, 0.4f), c.expected, 1e-5);
    // In three dimensions a zero z offset changes nothing.
    EXPECT_NEAR(g.GetCellularNoise(0.3f, 0.4f, 0.0f), c.expected, 1e-5);
  }
  UnitGenerator g;
  g.cellularJitter = 0;
  g.cellularReturnType = NG::Distance;
  // A query on a feature point is at distance zero, here also with a negative coordinate.
  EXPECT_EQ(g.GetCellularNoise(-7.0f, 12.0f), 0.0f);
}

TEST(NoiseGeneratorTest, CellValueHashesTheNearestCell) {
  UnitGenerator g;
  g.cellularJitter = 0;
  g.noiseType = NG::Cellular;
  // Without jitter the nearest feature point is the rounded coordinate, so -3.1 belongs to cell -3
  // and, below, 6.9 to cell 7 rather than 6.
  EXPECT_EQ(g.GetNoise(2.2f, -3.1f), g.GetWhiteNoiseInt(2, -3));
  EXPECT_EQ(g.GetNoise(2.2f, -3.1f, 6.9f), g.GetWhiteNoiseInt(2, -3, 7));
}

TEST(NoiseGeneratorTest, LookupNoiseReadsTheLookupGeneratorAtTheFeaturePoint) {
  UnitGenerator g;
  g.cellularJitter = 0;
  g.cellularReturnType = NG::LookupNoise;
  // With no lookup generator set, the result is 0 and the null pointer is not followed.
  EXPECT_EQ(g.GetCellularNoise(2.2f, -3.1f), 0.0f);

  g.cellularLookup = std::make_unique<NG>();
  g.cellularLookup->noiseType = NG::WhiteNoise;
  g.cellularLookup->frequency = 0.5f;
  // The feature point (2, -3) is passed on, not the query point, and the lookup applies its own
  // frequency: 2 * 0.5 = 1 and -3 * 0.5 = -1.5.
  EXPECT_EQ(g.GetCellularNoise(2.2f, -3.1f), g.cellularLookup->GetWhiteNoise(1.0f, -1.5f));
  EXPECT_EQ(g.GetCellularNoise(2.2f, -3.1f, 4.4f),
            g.cellularLookup->GetWhiteNoise(1.0f, -1.5f, 2.0f));
}

TEST(NoiseGeneratorTest, DistanceRatioLiesWithinZeroAndOne) {
  UnitGenerator g;
  g.cellularReturnType = NG::Distance2Div;
  // The limits start at the opposite ends, so the first sample already moves them. The ratio
  // divides the nearest distance by the second nearest and therefore cannot exceed 1.
  float lo = 1, hi = 0;
  for (int i = 0; i < 400; i++) {
    const float v = g.GetCellularNoise(float(i) * 0.173f, float(i % 37) * 0.61f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_GT(hi - lo, 0.3f);
}

TEST(NoiseGeneratorTest, DistanceIndicesAreOrderedAndClamped) {
  const struct {
    std::int32_t a, b, index0, index1;
  } cases[] = {{3, 1, 1, 3}, {-2, 9, 0, 3}, {2, 2, 2, 2}, {7, 5, 3, 3}, {0, 1, 0, 1}};
  for (const auto &c : cases) {
    NG g;
    g.SetCellularDistanceIndices(c.a, c.b);
    EXPECT_EQ(g.GetCellularDistanceIndex0(), c.index0) << c.a << "," << c.b;
    EXPECT_EQ(g.GetCellularDistanceIndex1(), c.index1) << c.a << "," << c.b;
  }
}

// With one octave the three forms are transforms of the same noise n:
// FBM n, Billow 2|n| - 1, RigidMulti 1 - |n|.
TEST(NoiseGeneratorTest, FractalFormsOfOneOctave) {
  for (NG::NoiseType type :
       {NG::ValueFractal, NG::PerlinFractal, NG::SimplexFractal, NG::CubicFractal}) {
    SCOPED_TRACE(type);
    NG g;
    g.noiseType = type;
    g.frequency = 0.3f;
    g.fractalOctaves = 1;
    // One octave has a bounding of 1, so FBM returns n itself and can serve as the reference for
    // the other two forms.
    g.CalculateFractalBounding();
    for (float p : {1.7f, -8.2f, 33.3f}) {
      g.fractalType = NG::FBM;
      const float n = g.GetNoise(p, 0.4f * p);
      const float n3 = g.GetNoise(p, 0.4f * p, -p);
      g.fractalType = NG::Billow;
      // For n = -0.3 Billow gives 0.6 - 1 = -0.4, and RigidMulti below gives 1 - 0.3 = 0.7.
      EXPECT_FLOAT_EQ(g.GetNoise(p, 0.4f * p), std::fabs(n) * 2 - 1);
      EXPECT_FLOAT_EQ(g.GetNoise(p, 0.4f * p, -p), std::fabs(n3) * 2 - 1);
      g.fractalType = NG::RigidMulti;
      EXPECT_FLOAT_EQ(g.GetNoise(p, 0.4f * p), 1 - std::fabs(n));
      EXPECT_FLOAT_EQ(g.GetNoise(p, 0.4f * p, -p), 1 - std::fabs(n3));
    }
  }
}

// RigidMulti sums skip the bounding: three octaves at gain 0.5 reach past
// the bounded ceiling of 1/1.75 and stay within -0.75..1.
TEST(NoiseGeneratorTest, RigidMultiIsNotBounded) {
  NG g;
  g.noiseType = NG::SimplexFractal;
  g.fractalType = NG::RigidMulti;
  g.frequency = 0.05f;
  float lo = 0, hi = 0;
  for (int y = 0; y < 100; y++) {
    for (int x = 0; x < 100; x++) {
      const float v = g.GetNoise(float(x), float(y));
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // The first octave lies in 0..1 and the later two take away at most 0.5 and 0.25, which gives
  // the floor of -0.75.
  EXPECT_GE(lo, -0.75f);
  EXPECT_LE(hi, 1.0f);
  // A bounded sum could not pass 1 / 1.75, about 0.571, so exceeding 0.6 shows that no bounding
  // was applied.
  EXPECT_GT(hi, 0.6f);

  g.fractalType = NG::FBM;
  float fbmHi = 0;
  for (int x = 0; x < 400; x++)
    fbmHi = std::max(fbmHi, std::fabs(g.GetNoise(float(x), 3.0f)));
  EXPECT_LE(fbmHi, 1.0f);
}

// More octaves than the permutation is long must still read inside it.
TEST(NoiseGeneratorTest, ManyOctavesStayInsideThePermutation) {
  NG g;
  g.noiseType = NG::ValueFractal;
  // 700 is more than the 512 entries of the doubled table, so an octave counter used directly as
  // an index would run past its end.
  g.fractalOctaves = 700;
  g.fractalGain = 0.5f;
  // A lacunarity of 1 keeps the coordinates as they are; doubling them 700 times would overflow a
  // float, whose limit is about 2^128.
  g.fractalLacunarity = 1.0f;
  g.CalculateFractalBounding();
  const float v = g.GetNoise(12.0f, 34.0f);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_LE(std::fabs(v), 1.0f);
}

} // namespace

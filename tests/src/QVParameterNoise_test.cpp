// The noise parameter: its texture, normalisation, setters and resizing.
#include "QVParameterFactory.h"
#include "QVParameterNoise.h"

#include "v/v_EventHandler.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using NG = NoiseGenerator;

// Counts how often an event is raised. Handlers hold its address, so a test reads the count
// straight from the object.
struct Counter {
  int count = 0;
  bool On(void *, v::VoidEventArg &) {
    ++count;
    return false;
  }
};

// A parameter with counters on its value and settings events, and its
// first upload done.
class NoiseParameterTest : public ::testing::Test {
protected:
  // Nothing is uploaded here: the new parameter's pixels are still pending when a test begins. A
  // test that looks for later changes has to call Flush or Update first.
  void SetUp() override {
    // The log is shared by the tests, so old messages must go before one looks for its own.
    qvtest::LogCapture::Get().Clear();
    noise.valueChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&values, &Counter::On));
    noise.settingsChanged.AddHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&settings, &Counter::On));
  }
  // Uploads whatever changed and says whether anything had.
  bool Flush() {
    // Read before the update, which clears the flag.
    const bool changed = noise.ArePixelsChanged();
    noise.Update();
    return changed;
  }

  QVParameterNoise noise{"Noise", "noise1"};
  Counter values;
  Counter settings;
};

TEST_F(NoiseParameterTest, NewParameterShowsWhiteNoiseOnASmallNearestTexture) {
  EXPECT_EQ(noise.GetKind(), 3);
  EXPECT_EQ(noise.GetUniform()->GetType(), v::ShaderParameterType::Sampler);
  EXPECT_EQ(noise.GetWidth(), 16);
  EXPECT_EQ(noise.GetHeight(), 16);

  const NG &g = noise.GetGenerator();
  EXPECT_EQ(g.noiseType, NG::WhiteNoise);
  EXPECT_FLOAT_EQ(g.frequency, 0.2f);
  EXPECT_EQ(g.GetSeed(), 1337);
  EXPECT_EQ(g.interpolation, NG::Quintic);
  EXPECT_EQ(g.fractalOctaves, 3);
  EXPECT_FALSE(noise.GetInvert());

  v::Texture2D *texture = noise.GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(noise.GetUniform()->GetTexture(), texture);
  const v::SamplerState sampler = texture->GetSamplerState();
  EXPECT_EQ(sampler.minFilter, 0);
  EXPECT_EQ(sampler.magFilter, 0);
  EXPECT_EQ(sampler.wrapS, 1);
  EXPECT_EQ(sampler.wrapT, 1);
  EXPECT_EQ(sampler.compare, 0);

  // The resource is registered under the parameter's address.
  const std::string &id = noise.GetResourceId();
  // Sixteen upper-case hex digits hold a 64-bit address padded with zeros; parsing them gives the
  // pointer back.
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(std::stoull(id, nullptr, 16), reinterpret_cast<std::uintptr_t>(&noise));
  v::TextureResource *resource = v::Resources::GetInstance().GetTextureResource(id);
  ASSERT_EQ(texture->GetResource(), resource);
  EXPECT_EQ(resource->GetFormat(), v::TextureFormat::A8);
  EXPECT_EQ(resource->GetWidth(), 16);
  EXPECT_EQ(resource->GetHeight(), 16);
  EXPECT_EQ(resource->GetDepth(), 1);
  EXPECT_EQ(resource->GetUsage(), 0);
  // The resource has to keep its bytes, because the upload tests read them back from it.
  EXPECT_TRUE(resource->GetKeepData());
  // A8 stores one byte for each pixel: 16 * 16 = 256.
  EXPECT_EQ(resource->GetSize(), 256u);
  // Construction generates the noise but leaves the upload to the first Update.
  EXPECT_TRUE(noise.ArePixelsChanged());
}

// The samples map to bytes in order: the most negative sample (white noise
// has some) becomes 0, the largest 255.
TEST_F(NoiseParameterTest, WhiteNoiseSpreadsOverTheWholeByteRange) {
  const std::vector<float> &samples = noise.GetSamples();
  const std::vector<std::uint8_t> &pixels = noise.GetPixels();
  ASSERT_EQ(samples.size(), 256u);
  ASSERT_EQ(pixels.size(), 256u);
  // Both vectors have the same order, so the distance of an iterator from the start of the samples
  // is also the index of its pixel.
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
  // The range starts at the smallest sample only when that is negative, so the test needs a sample
  // on each side of zero.
  ASSERT_LT(*lo, 0.0f);
  ASSERT_GT(*hi, 0.0f);
  EXPECT_EQ(pixels[lo - samples.begin()], 0);
  EXPECT_EQ(pixels[hi - samples.begin()], 255);
  EXPECT_EQ(*std::min_element(pixels.begin(), pixels.end()), 0);
  EXPECT_EQ(*std::max_element(pixels.begin(), pixels.end()), 255);
  // Samples are the generator's, row by row.
  EXPECT_EQ(samples[3 * 16 + 5], noise.GetGenerator().GetNoise(5.0f, 3.0f));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // With samples from -1 to 1, a sample of 0.5 becomes 1.5 / 2 * 255 = 191.25 and is stored as
    // 191. Rounding moves a value by half a level at most; the extra 0.001 covers float error.
    const float expected = (samples[i] - *lo) / (*hi - *lo) * 255.0f;
    ASSERT_NEAR(pixels[i], expected, 0.5f + 1e-3f) << i;
  }
}

// Squared distances to the second-nearest feature point are well above 0;
// the range still starts at 0, so the smallest of them does not turn black.
TEST_F(NoiseParameterTest, PositiveSamplesAreNormalisedAgainstZero) {
  noise.SetNoiseType(NG::Cellular);
  noise.SetCellularReturnType(NG::Distance2);
  const std::vector<float> &samples = noise.GetSamples();
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
  // Without this the test would prove nothing, as a negative minimum would become the start of the
  // range.
  ASSERT_GT(*lo, 0.0f);
  const std::uint8_t darkest =
      *std::min_element(noise.GetPixels().begin(), noise.GetPixels().end());
  EXPECT_GT(darkest, 0);
  // The lower end is 0, so the formula shrinks to sample / largest * 255. A smallest sample of 0.2
  // against a largest of 1 gives 51; measured from the minimum it would be 0.
  EXPECT_EQ(darkest, std::lround(*lo / *hi * 255.0f));
  EXPECT_EQ(noise.GetPixels()[hi - samples.begin()], 255);
}

TEST_F(NoiseParameterTest, InvertingMirrorsEveryPixel) {
  noise.SetNoiseType(NG::PerlinFractal);
  // A copy, not a reference: the inversion below rewrites the parameter's own pixels.
  const std::vector<std::uint8_t> plain = noise.GetPixels();
  noise.SetInvert(true);
  EXPECT_TRUE(noise.GetInvert());
  const std::vector<std::uint8_t> &inverted = noise.GetPixels();
  ASSERT_EQ(inverted.size(), plain.size());
  // One level of tolerance, because mirroring before rounding can differ from mirroring the byte.
  // A level of 100.5 rounds to 101, whose mirror is 154, while its own mirror 154.5 rounds to 155.
  for (std::size_t i = 0; i < plain.size(); ++i)
    ASSERT_NEAR(inverted[i], 255 - plain[i], 1) << i;
}

// Perlin noise is 0 on every lattice point, so at frequency 1 every sample
// is 0 and the range is empty.
TEST_F(NoiseParameterTest, AnEmptyRangeGivesBlack) {
  // At frequency 1 the pixel coordinates are whole numbers and fall on lattice points. Largest and
  // smallest sample are then equal, and dividing by their difference would be 0 / 0.
  noise.SetNoiseType(NG::Perlin);
  noise.SetFrequency(1.0f);
  for (float s : noise.GetSamples())
    ASSERT_EQ(s, 0.0f);
  for (std::uint8_t p : noise.GetPixels())
    ASSERT_EQ(p, 0);
  // Inversion still applies to an empty range and turns the black into 255.
  noise.SetInvert(true);
  for (std::uint8_t p : noise.GetPixels())
    ASSERT_EQ(p, 255);
}

TEST_F(NoiseParameterTest, UpdateUploadsChangedPixelsOnce) {
  v::TextureResource *resource = noise.GetTexture()->GetResource();
  // Uploads the pixels pending since construction and raises valueChanged once for them.
  noise.Update();
  EXPECT_EQ(values.count, 1);
  EXPECT_FALSE(noise.ArePixelsChanged());
  EXPECT_TRUE(
      std::equal(noise.GetPixels().begin(), noise.GetPixels().end(), resource->GetPixels()));
  noise.Update();
  EXPECT_EQ(values.count, 1) << "nothing changed";

  // The setter only renews the pixels and marks them changed. The resource and the listeners learn
  // of it at the next Update, so several setters in one frame cost one upload.
  noise.SetSeed(7);
  EXPECT_EQ(values.count, 1) << "the event waits for the update";
  noise.Update();
  EXPECT_EQ(values.count, 2);
  EXPECT_TRUE(
      std::equal(noise.GetPixels().begin(), noise.GetPixels().end(), resource->GetPixels()));
  // settingsChanged is a separate event, which neither the setter nor the upload raises.
  EXPECT_EQ(settings.count, 0);
}

TEST_F(NoiseParameterTest, ReseedingWithTheSameSeedDoesNothing) {
  // Takes away the pending first upload, which would otherwise make the unchanged seed look like a
  // change.
  Flush();
  const std::vector<std::uint8_t> before = noise.GetPixels();
  noise.SetSeed(1337);
  EXPECT_FALSE(Flush());
  noise.SetSeed(1338);
  EXPECT_TRUE(Flush());
  EXPECT_EQ(noise.GetGenerator().GetSeed(), 1338);
  EXPECT_NE(noise.GetPixels(), before);
  noise.SetSeed(1337);
  EXPECT_EQ(noise.GetPixels(), before) << "the same seed reproduces the same noise";
}

// Each setter: an equal value does nothing; a new one is stored and
// regenerates; none fires settingsChanged.
TEST_F(NoiseParameterTest, SettersStoreNewValuesAndRegenerate) {
  using Set = std::function<void(QVParameterNoise &)>;
  using Check = std::function<bool(const QVParameterNoise &)>;
  // For each setter: "same" passes the value a new parameter already has, "other" a different one,
  // and "stored" tells whether the different one has arrived. For the type, 7 is the default white
  // noise and 2 is Perlin. A changed default needs its "same" entry changed too.
  const struct {
    const char *name;
    Set same;
    Set other;
    Check stored;
  } cases[] = {
      {"type", [](auto &p) { p.SetNoiseType(7); }, [](auto &p) { p.SetNoiseType(2); },
       [](auto &p) { return p.GetGenerator().noiseType == NG::Perlin; }},
      {"seed", [](auto &p) { p.SetSeed(1337); }, [](auto &p) { p.SetSeed(-9); },
       [](auto &p) { return p.GetGenerator().GetSeed() == -9; }},
      {"frequency", [](auto &p) { p.SetFrequency(0.2f); }, [](auto &p) { p.SetFrequency(0.05f); },
       [](auto &p) { return p.GetGenerator().frequency == 0.05f; }},
      {"interpolation", [](auto &p) { p.SetInterpolation(2); },
       [](auto &p) { p.SetInterpolation(0); },
       [](auto &p) { return p.GetGenerator().interpolation == NG::Linear; }},
      {"fractal type", [](auto &p) { p.SetFractalType(0); }, [](auto &p) { p.SetFractalType(2); },
       [](auto &p) { return p.GetGenerator().fractalType == NG::RigidMulti; }},
      {"octaves", [](auto &p) { p.SetFractalOctaves(3); }, [](auto &p) { p.SetFractalOctaves(1); },
       [](auto &p) {
         // The bounding is derived from octaves and gain, so the setter must renew it as well. A
         // single octave has amplitude 1, and its reciprocal is 1.
         return p.GetGenerator().fractalOctaves == 1 && p.GetGenerator().GetFractalBounding() == 1;
       }},
      {"lacunarity", [](auto &p) { p.SetFractalLacunarity(2.0f); },
       [](auto &p) { p.SetFractalLacunarity(3.0f); },
       [](auto &p) { return p.GetGenerator().fractalLacunarity == 3.0f; }},
      {"gain", [](auto &p) { p.SetFractalGain(0.5f); }, [](auto &p) { p.SetFractalGain(1.0f); },
       [](auto &p) {
         // With gain 1 the three default octaves all have amplitude 1, so the bounding is 1 / (1 +
         // 1 + 1).
         return p.GetGenerator().fractalGain == 1.0f &&
                std::fabs(p.GetGenerator().GetFractalBounding() - 1 / 3.0f) < 1e-6f;
       }},
      {"cellular return type", [](auto &p) { p.SetCellularReturnType(0); },
       [](auto &p) { p.SetCellularReturnType(6); },
       [](auto &p) { return p.GetGenerator().cellularReturnType == NG::Distance2Div; }},
      {"cellular distance", [](auto &p) { p.SetCellularDistanceFunction(0); },
       [](auto &p) { p.SetCellularDistanceFunction(1); },
       [](auto &p) { return p.GetGenerator().cellularDistanceFunction == NG::Manhattan; }},
      {"invert", [](auto &p) { p.SetInvert(false); }, [](auto &p) { p.SetInvert(true); },
       [](auto &p) { return p.GetInvert(); }},
      {"resolution", [](auto &p) { p.SetResolution(16, 16); },
       [](auto &p) { p.SetResolution(16, 8); },
       [](auto &p) { return p.GetWidth() == 16 && p.GetHeight() == 8; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new parameter for every case, so that "same" meets the defaults and not the values of the
    // case before.
    QVParameterNoise p("Noise", "noise1");
    Counter settingsEvents;
    p.settingsChanged.AddHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&settingsEvents, &Counter::On));
    // Clears the changed flag that construction leaves set.
    p.Update();
    c.same(p);
    EXPECT_FALSE(p.ArePixelsChanged());
    // Also shows that the check can fail: one that held for the defaults would prove nothing after
    // "other".
    EXPECT_FALSE(c.stored(p));
    c.other(p);
    EXPECT_TRUE(p.ArePixelsChanged());
    EXPECT_TRUE(c.stored(p));
    EXPECT_EQ(settingsEvents.count, 0);
  }
}

TEST_F(NoiseParameterTest, OptionsOutsideTheirListsAreRefused) {
  // The name is also the text expected in the log after "Noise ", so it has to match the setter's
  // message. The bad numbers lie just past the end of a list, just below its start, or at the
  // lowest int.
  const struct {
    const char *name;
    std::function<void(QVParameterNoise &, int)> set;
    int bad;
  } cases[] = {
      {"type", [](auto &p, int v) { p.SetNoiseType(v); }, 10},
      {"type", [](auto &p, int v) { p.SetNoiseType(v); }, -1},
      {"interpolation", [](auto &p, int v) { p.SetInterpolation(v); }, 3},
      {"fractal type", [](auto &p, int v) { p.SetFractalType(v); }, 3},
      {"cellular return type", [](auto &p, int v) { p.SetCellularReturnType(v); }, 8},
      {"cellular distance function", [](auto &p, int v) { p.SetCellularDistanceFunction(v); },
       INT_MIN},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.bad);
    // Cleared for every case: "type" occurs twice, and the message of the first would satisfy the
    // second.
    qvtest::LogCapture::Get().Clear();
    // Uploads anything pending, so a changed flag found after the call would mean the bad value
    // had regenerated the noise.
    noise.Update();
    const NG &g = noise.GetGenerator();
    // All five options are compared, not only the one being set, so a value landing in the wrong
    // field would show too.
    const auto before = std::vector<int>{g.noiseType, g.interpolation, g.fractalType,
                                         g.cellularReturnType, g.cellularDistanceFunction};
    c.set(noise, c.bad);
    EXPECT_FALSE(noise.ArePixelsChanged());
    EXPECT_EQ(before, (std::vector<int>{g.noiseType, g.interpolation, g.fractalType,
                                        g.cellularReturnType, g.cellularDistanceFunction}));
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Noise " + std::string(c.name)));
  }
  // The lookup result has no list entry but is a result the generator knows.
  noise.SetCellularReturnType(NG::LookupNoise);
  EXPECT_EQ(noise.GetGenerator().cellularReturnType, NG::LookupNoise);
}

// NaN is unequal to itself, so it is stored each time; its samples are NaN
// and must still give defined bytes.
TEST_F(NoiseParameterTest, ANaNFrequencyRegeneratesAndGivesBlack) {
  noise.SetNoiseType(NG::Simplex);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The usual test for an equal value never holds for NaN, so the second call below regenerates
  // just like the first.
  noise.SetFrequency(nan);
  EXPECT_TRUE(Flush());
  noise.SetFrequency(nan);
  EXPECT_TRUE(Flush());
  // C++ leaves the conversion of NaN to an integer undefined, so the pixel has to be settled as 0
  // before any cast.
  for (std::uint8_t p : noise.GetPixels())
    ASSERT_EQ(p, 0);
}

TEST_F(NoiseParameterTest, ResizingKeepsTheUsersSamplerStateAndUniform) {
  // All four fields differ from the defaults 0, 0, 1 and 1, so a texture that fell back to them
  // would be noticed.
  QVSamplerState chosen;
  chosen.minFilter = 5;
  chosen.magFilter = 1;
  chosen.wrapS = 0;
  chosen.wrapT = 0;
  noise.SetSamplerState(chosen);
  // Kept as a copy to look the resource up again after the resize: the new one must be registered
  // under the same id.
  const std::string id = noise.GetResourceId();
  const v::ShaderParameter *uniform = noise.GetUniform();
  noise.GetUniform()->SetDirty(false);
  // The resize should raise exactly one event, so the count is taken just before it.
  const int valuesBefore = values.count;

  noise.SetResolution(64, 32);
  v::Texture2D *texture = noise.GetTexture();
  ASSERT_NE(texture, nullptr);
  // The size change brings a new texture, which starts with its own sampler state; the chosen one
  // has to be applied to it again.
  EXPECT_EQ(noise.GetSamplerState(), chosen);
  const v::SamplerState applied = texture->GetSamplerState();
  EXPECT_EQ(applied.minFilter, chosen.minFilter);
  EXPECT_EQ(applied.magFilter, chosen.magFilter);
  EXPECT_EQ(applied.wrapS, chosen.wrapS);
  EXPECT_EQ(applied.wrapT, chosen.wrapT);
  EXPECT_EQ(texture->GetWidth(), 64);
  EXPECT_EQ(texture->GetHeight(), 32);
  // The uniform object stays and is only pointed at the new texture, so pointers to it held
  // elsewhere remain valid.
  EXPECT_EQ(noise.GetUniform(), uniform);
  EXPECT_EQ(uniform->GetTexture(), texture);
  EXPECT_EQ(values.count, valuesBefore + 1) << "binding the new texture";
  v::TextureResource *resource = v::Resources::GetInstance().GetTextureResource(id);
  ASSERT_EQ(texture->GetResource(), resource);
  EXPECT_EQ(resource->GetSize(), 64u * 32u);
  EXPECT_EQ(noise.GetSamples().size(), 64u * 32u);
  EXPECT_EQ(noise.GetPixels().size(), 64u * 32u);
  // The last row is filled too.
  EXPECT_EQ(noise.GetSamples().back(), noise.GetGenerator().GetNoise(63.0f, 31.0f));
  // The resize does not upload the new pixels; the resource matches them only after this.
  noise.Update();
  EXPECT_TRUE(
      std::equal(noise.GetPixels().begin(), noise.GetPixels().end(), resource->GetPixels()));
}

TEST_F(NoiseParameterTest, ResolutionIsClampedToWhatATextureCanBe) {
  const int limit = QVParameterNoise::GetMaxResolution();
  ASSERT_GT(limit, 1);
  // A side of 16384 would cost seconds of generator calls and a gigabyte.
  EXPECT_LE(limit, 4096);
  // Each side is clamped on its own to 1..limit: -5 x 20 becomes 1 x 20, and the good side is left
  // alone. The extreme ints would expose arithmetic done on a side before it is clamped.
  const struct {
    int width, height, expectedWidth, expectedHeight;
  } cases[] = {
      {0, 0, 1, 1},           {-5, 20, 1, 20},          {INT_MIN, 3, 1, 3},
      {3, INT_MAX, 3, limit}, {limit + 1, 2, limit, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Otherwise the message of an earlier case would satisfy the check at the end of this one.
    qvtest::LogCapture::Get().Clear();
    noise.SetResolution(c.width, c.height);
    EXPECT_EQ(noise.GetWidth(), c.expectedWidth);
    EXPECT_EQ(noise.GetHeight(), c.expectedHeight);
    EXPECT_EQ(noise.GetTexture()->GetWidth(), c.expectedWidth);
    EXPECT_EQ(noise.GetTexture()->GetHeight(), c.expectedHeight);
    // The pixel count must follow the clamped sides, not the requested ones.
    EXPECT_EQ(noise.GetPixels().size(),
              static_cast<std::size_t>(c.expectedWidth) * c.expectedHeight);
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("clamped"));
  }
}

TEST(NoiseParameter, DestructionRemovesTheTextureResource) {
  // Made with new so the test decides when it is destroyed.
  auto *noise = new QVParameterNoise("Noise", "noise1");
  // A copy, since the parameter's own string is gone once it is deleted.
  const std::string id = noise->GetResourceId();
  EXPECT_TRUE(v::Resources::GetInstance().HasResource(id));
  delete noise;
  EXPECT_FALSE(v::Resources::GetInstance().HasResource(id));
}

TEST(NoiseParameter, TheFactoryMakesKindThree) {
  // This kind needs neither a document nor a pass, so both may be null.
  std::unique_ptr<QVParameter> parameter(
      CreateParameterOfKind(3, "Noise", "noise1", nullptr, nullptr));
  // Casting a null pointer gives null again, so this catches a missing parameter as well as one of
  // the wrong class.
  ASSERT_NE(dynamic_cast<QVParameterNoise *>(parameter.get()), nullptr);
  EXPECT_EQ(parameter->GetKind(), 3);
  EXPECT_EQ(parameter->GetUniform()->GetType(), v::ShaderParameterType::Sampler);
}

} // namespace

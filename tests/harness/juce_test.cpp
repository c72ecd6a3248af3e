// JUCE is compiled from Debian's module sources with the system codecs; these
// prove the modules link and work.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(Juce, FFTFindsSineBin) {
  constexpr int order = 9; // 512 points
  constexpr int size = 1 << order;
  constexpr int bin = 37;
  juce::dsp::FFT fft(order);
  // The transform works in place and needs room for 512 complex values, hence twice the size.
  std::vector<float> data(2 * size, 0.0f);
  for (int i = 0; i < size; ++i)
    data[i] = std::sin(2.0f * juce::MathConstants<float>::pi * bin * i / size);
  fft.performFrequencyOnlyForwardTransform(data.data());
  // A real signal's spectrum is mirrored: bin 37 appears again at 512 - 37 = 475, so only the
  // lower half is searched.
  const auto peak = std::max_element(data.begin(), data.begin() + size / 2) - data.begin();
  EXPECT_EQ(peak, bin);
  // A unit sine with whole periods puts half the point count, 256, in its bin.
  EXPECT_NEAR(data[bin], size / 2.0f, 1.0f);
}

TEST(Juce, SystemCodecsAreRegistered) {
  juce::AudioFormatManager formats;
  formats.registerBasicFormats();
  EXPECT_NE(formats.findFormatForFileExtension("flac"), nullptr);
  EXPECT_NE(formats.findFormatForFileExtension("ogg"), nullptr);
  EXPECT_NE(formats.findFormatForFileExtension("wav"), nullptr);
}

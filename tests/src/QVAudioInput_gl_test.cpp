// The "Audio Input" sample on the real driver, fed by the real audio engine
// through the device manager's fake device: a tone at the frequency of bin 5
// raises the sample's sixth bar, silence leaves it dark.

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVRenderer.h"

#include "qvtest_AudioSignals.h"
#include "qvtest_FakeAudioDevice.h"
#include "qvtest_ReadBack.h"

#include "v/v_Audio.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr double kRate = 48000.0;

class AudioInputSample : public rendertest::AppGLTest {
protected:
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    audio = std::make_unique<v::Audio>();
    juce::AudioDeviceManager &manager = *audio->deviceManager;
    manager.addAudioDeviceType(std::make_unique<qvtest::FakeAudioDeviceType>());
    ASSERT_TRUE(manager.initialise(2, 2, nullptr, false).isEmpty());
    auto setup = manager.getAudioDeviceSetup();
    setup.sampleRate = kRate;
    setup.bufferSize = 128;
    ASSERT_TRUE(manager.setAudioDeviceSetup(setup, true).isEmpty());
    device = dynamic_cast<qvtest::FakeAudioDevice *>(manager.getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    v::Audio::SetInstance(audio.get());

    // The sample as the menu opens it; the application owns it.
    app->LoadStock("QV - Audio Input.qvproj");
    document = app->GetCurrentDocument();
    ASSERT_NE(document, nullptr);
    document->SetSize(kWidth, kHeight);
    renderer = std::make_unique<QVRenderer>();
  }
  void BeforeTearDown() override { renderer.reset(); }
  // The engine outlives the application: the sample's spectrum parameter
  // leaves the engine's device event when the application deletes it.
  void TearDown() override {
    rendertest::AppGLTest::TearDown();
    audio.reset();
  }
  // Four 128-sample blocks of the input through the device, then a frame.
  std::vector<std::uint8_t> Frame(const std::vector<float> &input) {
    for (std::size_t b = 0; b < 4; ++b)
      device->RunBlock(std::vector<float>(input.begin() + static_cast<std::ptrdiff_t>(b * 128),
                                          input.begin() + static_cast<std::ptrdiff_t>((b + 1) * 128)));
    renderer->Render(*context, *document);
    return qvtest::ReadTextureRGBA(*context, document->GetMasterTexture()->GetResource());
  }
  // Red + green + blue of the pixel at (x, y), y counted from the bottom.
  static int Brightness(const std::vector<std::uint8_t> &rgba, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return rgba[i] + rgba[i + 1] + rgba[i + 2];
  }

  std::unique_ptr<v::Audio> audio;
  qvtest::FakeAudioDevice *device = nullptr;
  QVDocument *document = nullptr;
  std::unique_ptr<QVRenderer> renderer;
};

TEST_F(AudioInputSample, AToneThroughTheDeviceRaisesItsBarAndSilenceDoesNot) {
  const std::vector<std::uint8_t> silent = Frame(std::vector<float>(512, 0.0f));
  ASSERT_EQ(silent.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
  const std::vector<std::uint8_t> tone = Frame(qvtest::Sine(512, 468.75, kRate));
  ASSERT_EQ(tone.size(), silent.size());

  // Bar 5 of 64 covers columns 10 and 11; probe its middle, a third up.
  const int x = 5 * kWidth / 64 + 1;
  const int y = kHeight / 3;
  EXPECT_LT(Brightness(silent, x, y), 30) << "dark without sound";
  EXPECT_GT(Brightness(tone, x, y), 150) << "the tone's bar is lit";
  int differing = 0;
  for (std::size_t i = 0; i < tone.size(); ++i)
    differing += tone[i] != silent[i] ? 1 : 0;
  EXPECT_GT(differing, 0);
}

} // namespace

// The spectrum view drawn for real: the grey spectrum line over black, the
// translucent yellow band bars, the split markers; without an audio engine
// only the black background.

#include "gallery_Support.h"

#include "QVParameterAudioSpectrumSplit.h"
#include "QVSpectrumView.h"
#include "Quorvane.h"

#include "qvtest_DeviceDoubles.h"

#include "v/v_Preferences.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using gallery::kBlack;
using gallery::Over;

constexpr float kViewHeight = 100.0f;

std::string Show(const glm::vec4 &c) {
  return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

bool Near(const glm::vec4 &a, const glm::vec4 &b, float tolerance = 0.03f) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

class SpectrumGallery : public gallery::GalleryTest {
protected:
  void SetUp() override {
    gallery::GalleryTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    app = std::make_unique<Quorvane>();
  }
  void TearDown() override {
    app.reset();
    gallery::GalleryTest::TearDown();
  }
  QVSpectrumView *PlaceView(QVParameter &parameter) {
    auto *view = new QVSpectrumView(&parameter);
    view->backgroundColor = kBlack;
    return Place(view, {0, 0, kWidth, kViewHeight});
  }
  // Whether any pixel of the column is near the colour.
  static bool ColumnHas(const qvtest::ViewSnapshot &shot, float x, const glm::vec4 &color) {
    for (float y = 0.5f; y < kViewHeight; y += 1.0f)
      if (Near(shot.At(x, y), color))
        return true;
    return false;
  }

  std::unique_ptr<Quorvane> app;
};

TEST_F(SpectrumGallery, ARampShowsTheLineTheBarsAndTheMarkers) {
  qvtest::FakeAudio audio(48000.0);
  QVParameterAudioSpectrumSplit split("Split", "split");
  // A rising ramp to 0.5: the low band stays dark, the high band (gain 20)
  // is full.
  std::vector<float> ramp(v::Audio::SPECTRUM_SIZE);
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = 0.5f * static_cast<float>(i) / static_cast<float>(ramp.size() - 1);
  audio.PublishSpectrum(ramp.data(), ramp.size());
  split.Update();
  ASSERT_FLOAT_EQ(split.GetLevels()[QVParameterAudioSpectrumSplit::HIGH], 1.0f);
  PlaceView(split);
  const qvtest::ViewSnapshot shot = Frame("spectrum_ramp");
  ASSERT_TRUE(shot.IsValid());

  const glm::vec4 grey{0.66f, 0.66f, 0.66f, 1.0f};
  const glm::vec4 yellow = Over(kBlack, {1.0f, 1.0f, 0.0f, 0.33f});
  // The line lies over the bars in the high band, over black left of the
  // first marker (whose band is nearly empty).
  const float xl = SpectrumLogPosition(split.GetSplitLow()) * kWidth;
  const float xh = SpectrumLogPosition(split.GetSplitHigh()) * kWidth;
  EXPECT_TRUE(ColumnHas(shot, xl * 0.5f, grey)) << "line in the low band";
  // At the right end the ramp is 0.5: the line at half height.
  const float x = kWidth - 20.0f;
  EXPECT_TRUE(Near(shot.At(x, kViewHeight - 5.0f), yellow)) << Show(shot.At(x, kViewHeight - 5.0f));
  EXPECT_TRUE(Near(shot.At(x, 5.0f), yellow)) << "a full bar";
  // The markers: a handle at the top, a line down to the bottom.
  EXPECT_TRUE(Near(shot.At(xh + 0.5f, 3.0f), {0.37f, 0.37f, 0.37f, 1.0f})) << Show(shot.At(xh, 3.0f));
  EXPECT_TRUE(Near(shot.At(xl + 0.5f, 3.0f), {0.37f, 0.37f, 0.37f, 1.0f})) << Show(shot.At(xl, 3.0f));
}

TEST_F(SpectrumGallery, WithoutAnEngineOnlyTheBackgroundShows) {
  app->GetConfig().SetBool(v::Pref::GeneralAudioEnable, false);
  qvtest::FakeAudio audio(48000.0);
  std::vector<float> loud(v::Audio::SPECTRUM_SIZE, 0.5f);
  audio.PublishSpectrum(loud.data(), loud.size());
  QVParameterAudioSpectrumSplit split("Split", "split");
  PlaceView(split);
  const qvtest::ViewSnapshot shot = Frame("spectrum_no_engine");
  ASSERT_TRUE(shot.IsValid());
  for (float x = 0.5f; x < kWidth; x += 7.0f)
    for (float y = 0.5f; y < kViewHeight; y += 3.0f)
      ASSERT_TRUE(Near(shot.At(x, y), kBlack)) << x << "," << y << ": " << Show(shot.At(x, y));
}

} // namespace

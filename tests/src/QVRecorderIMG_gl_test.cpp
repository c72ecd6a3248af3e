// The recorder reading real output back from the driver: the picture's top
// row is the first row of the written file, so recordings come out upright.

#include "QVRecorderIMG.h"

#include "../v/v/v_GLContextTestSupport.h"

#include "qvtest_Env.h"

#include <Poco/DirectoryIterator.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>
#include <vector>

namespace {

class RecorderGL : public gltest::GLBackendTest {};

TEST_P(RecorderGL, AnOutputRedOnTopAndBlueBelowRecordsRedAsTheFirstRow) {
  constexpr int kSize = 4;
  // The texture's first rows (t = 0) are the bottom of the picture.
  std::vector<std::uint8_t> pixels;
  for (int row = 0; row < kSize; ++row) {
    const bool top = row >= kSize / 2;
    for (int x = 0; x < kSize; ++x) {
      pixels.insert(pixels.end(),
                    {std::uint8_t(top ? 255 : 0), 0, std::uint8_t(top ? 0 : 255), 255});
    }
  }
  gltest::TestTexture output("recorded output", kSize, kSize, pixels);
  qvtest::TempHome home;
  {
    QVRecorderIMG recorder({}, home.Path());
    recorder.settings["fmt"] = 0;
    recorder.settings["max"] = 1;
    recorder.Start({kSize, kSize, 3});
    EXPECT_FALSE(recorder.AddFrame(output.Get()));
    recorder.Stop();
  }

  std::vector<std::string> files;
  for (Poco::DirectoryIterator it(home.Path()), end; it != end; ++it) {
    if (it->isFile()) {
      files.push_back(it.path().toString());
    }
  }
  ASSERT_EQ(files.size(), 1u);
  int width = 0, height = 0, channels = 0;
  stbi_uc *data = stbi_load(files[0].c_str(), &width, &height, &channels, 4);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(width, kSize);
  ASSERT_EQ(height, kSize);
  auto at = [&](int x, int y) {
    const stbi_uc *p = data + (y * kSize + x) * 4;
    return gltest::Rgba{p[0], p[1], p[2], p[3]};
  };
  for (int x = 0; x < kSize; ++x) {
    EXPECT_EQ(at(x, 0), (gltest::Rgba{255, 0, 0, 255})) << "first row, pixel " << x;
    EXPECT_EQ(at(x, kSize - 1), (gltest::Rgba{0, 0, 255, 255})) << "last row, pixel " << x;
  }
  stbi_image_free(data);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecorderGL, ::testing::Values(gltest::kGL3, gltest::kGL2),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

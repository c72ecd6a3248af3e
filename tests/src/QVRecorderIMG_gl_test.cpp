// The recorder reading real output back from the driver: the picture's top
// row is the first row of the written file, so recordings come out upright,
// both for a texture read directly and for a document's output that the
// renderer hands over.

#include "QVRecorderIMG.h"

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVPass.h"
#include "QVRenderer.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "../v/v/v_GLContextTestSupport.h"

#include "qvtest_Env.h"

#include <Poco/DirectoryIterator.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>
#include <vector>

namespace {

// The image files in the folder, decoded to four components, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  gltest::Rgba At(int x, int y) const {
    const std::uint8_t *p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
  }
};

std::vector<Image> ReadImages(const std::string &folder) {
  std::vector<Image> images;
  for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
    if (!it->isFile()) {
      continue;
    }
    Image image;
    int channels = 0;
    stbi_uc *data =
        stbi_load(it.path().toString().c_str(), &image.width, &image.height, &channels, 4);
    if (data == nullptr) {
      ADD_FAILURE() << "cannot decode " << it.path().toString();
      continue;
    }
    image.pixels.assign(data, data + image.width * image.height * 4);
    stbi_image_free(data);
    images.push_back(std::move(image));
  }
  return images;
}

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

  const std::vector<Image> images = ReadImages(home.Path());
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].width, kSize);
  ASSERT_EQ(images[0].height, kSize);
  for (int x = 0; x < kSize; ++x) {
    EXPECT_EQ(images[0].At(x, 0), (gltest::Rgba{255, 0, 0, 255})) << "first row, pixel " << x;
    EXPECT_EQ(images[0].At(x, kSize - 1), (gltest::Rgba{0, 0, 255, 255}))
        << "last row, pixel " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecorderGL, ::testing::Values(gltest::kGL3, gltest::kGL2),
                         [](const auto &info) { return std::string(info.param.name); });

// The application's own renderer and snapshot recorder, as the recording
// action uses them, over a document drawn red above and blue below.
class RendererRecordingGL : public gltest::GLContextTest {
protected:
  RendererRecordingGL() : gltest::GLContextTest(gltest::kGL3) {}
  void SetUp() override {
    gltest::GLContextTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    app = std::make_unique<Quorvane>();
    QVBuiltInResources::Load();
    renderer = std::make_unique<QVRenderer>();
  }
  void TearDown() override {
    renderer.reset();
    app.reset();
    gltest::GLContextTest::TearDown();
  }

  std::unique_ptr<Quorvane> app;
  std::unique_ptr<QVRenderer> renderer;
};

TEST_F(RendererRecordingGL, ASnapshotOfTheOutputIsUpright) {
  qvtest::TempHome home;
  QVDocument *document = QVDocument::CreateDefault();
  app->AddDocument(document); // owned by the application from here
  document->SetSize(8, 6);
  QVPass *pass = document->GetPass(0);
  ASSERT_NE(pass, nullptr);
  const std::string id = pass->GetShaderStage(v::ShaderStage::Fragment)->GetShaderId();
  // Window coordinates count up from the bottom row.
  v::Resources::GetInstance().SetShaderSource(
      id,
      "#version 150\n"
      "out vec4 fragColor;\n"
      "void main(void) {\n"
      "  fragColor = gl_FragCoord.y > 3.0 ? vec4(1, 0, 0, 1) : vec4(0, 0, 1, 1);\n"
      "}\n",
      "GL3");

  QVRecorderIMG recorder({}, home.Path());
  recorder.settings["fmt"] = 0;
  recorder.settings["max"] = 1;
  renderer->SetRecorder(&recorder);
  renderer->SetRecording(true);
  ASSERT_TRUE(renderer->IsRecording());
  renderer->Render(*context_, *document);
  EXPECT_FALSE(renderer->IsRecording()) << "one frame ends a snapshot";
  renderer->Render(*context_, *document);
  renderer->SetRecorder(nullptr);

  const std::vector<Image> images = ReadImages(home.Path());
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(images[0].width, 8);
  ASSERT_EQ(images[0].height, 6);
  for (int x = 0; x < 8; ++x) {
    EXPECT_TRUE(gltest::Near(images[0].At(x, 0), {255, 0, 0, 255})) << images[0].At(x, 0);
    EXPECT_TRUE(gltest::Near(images[0].At(x, 5), {0, 0, 255, 255})) << images[0].At(x, 5);
  }
}

} // namespace

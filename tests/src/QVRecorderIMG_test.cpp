// The image-sequence recorder with a render context that hands back chosen
// bytes: what is written, when a frame is taken, and which frames are
// dropped or end the recording.

#include "QVRecorderIMG.h"

#include "../v/v/v_RenderTestSupport.h"

#include "v/v_Log.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Hands out a copy of `pixels` for every read-back, or nothing when unset.
class ReadBackContext : public rdtest::FakeContext {
public:
  Poco::Buffer<std::uint8_t> *ReadPixels(v::TextureResource *) override {
    ++reads;
    if (!pixels) {
      return nullptr;
    }
    auto *buffer = new Poco::Buffer<std::uint8_t>(pixels->size());
    std::memcpy(buffer->begin(), pixels->data(), pixels->size());
    return buffer;
  }
  std::optional<std::vector<std::uint8_t>> pixels;
  int reads = 0;
};

// A texture of a size, with no pixels of its own.
struct FakeTexture {
  FakeTexture(int width, int height)
      : resource("frame", v::TextureFormat::RGBA8, width, height, 4, false, 0, false, 0, true),
        texture(&resource) {}
  v::TextureResource resource;
  v::Texture2D texture;
};

// A real output frame: the default document at 1280 × 720 with its code
// drawn over it, as the program shows it; RGBA.
std::vector<std::uint8_t> RealFrame() {
  int width = 0, height = 0, channels = 0;
  const std::string path = qvtest::DataDir() + "recorder/default-document-1280x720.png";
  stbi_uc *data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (data == nullptr || width != 1280 || height != 720) {
    ADD_FAILURE() << "cannot read " << path;
    stbi_image_free(data);
    return std::vector<std::uint8_t>(std::size_t(1280) * 720 * 4);
  }
  std::vector<std::uint8_t> pixels(data, data + std::size_t(1280) * 720 * 4);
  stbi_image_free(data);
  return pixels;
}

// Frame i of a changing picture: the real frame with a band of rows of its
// own inverted, so that no two frames of a recording are alike.
std::vector<std::uint8_t> ChangingFrame(const std::vector<std::uint8_t> &real, int i) {
  std::vector<std::uint8_t> frame = real;
  const std::size_t row = std::size_t(1280) * 4;
  const std::size_t first = static_cast<std::size_t>(i % 90) * 8 * row;
  for (std::size_t b = first; b < first + 8 * row && b < frame.size(); ++b) {
    frame[b] = static_cast<std::uint8_t>(~frame[b] | ((b & 3) == 3 ? 0xFF : 0));
  }
  return frame;
}

std::vector<std::uint8_t> Pattern(int width, int height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  return bytes;
}

class RecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    v::Log::SetDebugLogging(true);
    qvtest::LogCapture::Get().Clear();
  }
  void TearDown() override {
    recorder.reset();
    v::Log::SetDebugLogging(false);
  }

  QVRecorderIMG &Make(std::optional<int> fmt, std::optional<int> max) {
    recorder = std::make_unique<QVRecorderIMG>([this] { return now; }, home.Path());
    if (fmt) {
      recorder->settings["fmt"] = *fmt;
    }
    if (max) {
      recorder->settings["max"] = *max;
    }
    return *recorder;
  }

  std::vector<std::string> Files() const {
    // The writers rename files while this lists them: a name that is gone by
    // the time it is looked at is skipped, never an error.
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(home.Path(), error), end; !error && it != end;
         it.increment(error)) {
      std::error_code typeError;
      if (it->is_regular_file(typeError)) {
        names.push_back(it->path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The decoded pixels of a written file, four components each.
  std::vector<std::uint8_t> Decode(const std::string &name, int &width, int &height) {
    int channels = 0;
    stbi_uc *data = stbi_load((home.Path() + name).c_str(), &width, &height, &channels, 4);
    if (data == nullptr) {
      ADD_FAILURE() << "cannot decode " << name;
      return {};
    }
    std::vector<std::uint8_t> pixels(data, data + width * height * 4);
    stbi_image_free(data);
    return pixels;
  }

  // Files "<prefix>0000.png" .. numbered without gaps, and nothing else.
  void ExpectNumberedFiles(std::size_t count) {
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(home.Path() + files[k], QVRecorderIMG::FileName(recorder->GetFilePrefix(),
                                                                static_cast<std::int32_t>(k), 0));
    }
  }

  qvtest::TempHome home;
  ReadBackContext context;
  rdtest::CurrentContext current{&context};
  double now = 1000.0;
  std::unique_ptr<QVRecorderIMG> recorder;
};

TEST_F(RecorderTest, ASnapshotRecordingWritesOneFileWithTheFramePixels) {
  QVRecorderIMG &r = Make(0, 1);
  FakeTexture frame(5, 3);
  context.pixels = Pattern(5, 3);
  r.Start({5, 3, 3});
  EXPECT_FALSE(r.AddFrame(&frame.texture)) << "the first frame is the last";
  r.Stop();

  const std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      files[0], std::regex(R"(Quorvane \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d 0000\.png)")))
      << files[0];
  EXPECT_EQ(home.Path() + files[0], QVRecorderIMG::FileName(r.GetFilePrefix(), 0, 0));
  int width = 0, height = 0;
  EXPECT_EQ(Decode(files[0], width, height), Pattern(5, 3));
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(r.GetPendingBytes(), 0u);
}

// Rows read back bottom row first are turned: the file's first row is the
// frame's last, whatever the number of rows (the middle one of an odd
// count stays).
TEST_F(RecorderTest, FramesReadBackBottomRowFirstAreWrittenTurned) {
  for (const int height : {2, 3}) {
    SCOPED_TRACE(height);
    QVRecorderIMG &r = Make(0, 1);
    FakeTexture frame(5, height);
    context.pixels = Pattern(5, height);
    r.Start({5, height, 4, true});
    EXPECT_FALSE(r.AddFrame(&frame.texture));
    r.Stop();
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    int width = 0, rows = 0;
    const std::vector<std::uint8_t> written = Decode(files[0], width, rows);
    ASSERT_EQ(rows, height);
    const std::vector<std::uint8_t> read = Pattern(5, height);
    const std::size_t row = 5 * 4;
    for (int y = 0; y < height; ++y)
      EXPECT_TRUE(std::equal(written.begin() + y * row, written.begin() + (y + 1) * row,
                             read.begin() + (height - 1 - y) * row))
          << "row " << y;
    Poco::File(home.Path() + files[0]).remove();
  }
}

TEST_F(RecorderTest, TheFormatSettingChoosesTheFileType) {
  struct Case {
    std::optional<int> fmt;
    const char *extension;
  } cases[] = {{1, ".tga"}, {2, ".bmp"}, {0, ".png"}, {3, ".png"}, {std::nullopt, ".png"}};
  FakeTexture frame(4, 2);
  context.pixels = Pattern(4, 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.extension + std::to_string(c.fmt.value_or(-1)));
    for (const std::string &name : Files()) {
      Poco::File(home.Path() + name).remove();
    }
    QVRecorderIMG &r = Make(c.fmt, 1);
    r.Start({4, 2, 4});
    r.AddFrame(&frame.texture);
    r.Stop();
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0], ::testing::EndsWith(std::string("0000") + c.extension));
    int width = 0, height = 0;
    EXPECT_EQ(Decode(files[0], width, height), Pattern(4, 2));
  }
}

TEST_F(RecorderTest, FileNumbersHaveAtLeastFourDigits) {
  struct Case {
    int k;
    const char *name;
  } cases[] = {{0, "p 0000.png"}, {7, "p 0007.png"}, {9999, "p 9999.png"}, {12345, "p 12345.png"}};
  for (const Case &c : cases) {
    EXPECT_EQ(QVRecorderIMG::FileName("p ", c.k, 0), c.name);
  }
}

TEST_F(RecorderTest, FloatComponentsAreScaledAndSaturated) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int byte;
  } cases[] = {{0.0f, 0},  {0.5f, 127}, {1.0f, 255}, {1.5f, 255},
               {-0.2f, 0}, {nan, 0},    {inf, 255},  {-inf, 0}};
  std::vector<float> floats;
  std::vector<std::uint8_t> expected;
  for (const Case &c : cases) {
    EXPECT_EQ(QVRecorderIMG::FloatToByte(c.value), c.byte) << c.value;
    floats.push_back(c.value);
    expected.push_back(static_cast<std::uint8_t>(c.byte));
  }

  // The same values through a read-back that returns floats: 2 × 1 pixels.
  QVRecorderIMG &r = Make(0, 1);
  FakeTexture frame(2, 1);
  context.pixels.emplace(floats.size() * sizeof(float));
  std::memcpy(context.pixels->data(), floats.data(), context.pixels->size());
  r.Start({2, 1, 4});
  r.AddFrame(&frame.texture);
  r.Stop();
  const std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 1u);
  int width = 0, height = 0;
  EXPECT_EQ(Decode(files[0], width, height), expected);
}

TEST_F(RecorderTest, AFrameIsTakenAtMostEvery33Milliseconds) {
  QVRecorderIMG &r = Make(0, std::nullopt);
  FakeTexture frame(2, 2);
  context.pixels = Pattern(2, 2);
  now = 0.0; // the clock's first reading: the first frame is taken all the same
  r.Start({2, 2, 4});
  EXPECT_TRUE(r.AddFrame(&frame.texture));
  now += 20.0;
  EXPECT_TRUE(r.AddFrame(&frame.texture)) << "too soon: nothing taken, recording goes on";
  EXPECT_EQ(r.GetFrameCount(), 1);
  EXPECT_EQ(context.reads, 1) << "nothing read back either";
  now += 13.34; // 33.34 ms after the first frame
  EXPECT_TRUE(r.AddFrame(&frame.texture));
  EXPECT_EQ(r.GetFrameCount(), 2);
  r.Stop();
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(RecorderTest, StartWhileRecordingAndStopWhileIdleChangeNothing) {
  QVRecorderIMG &r = Make(0, std::nullopt);
  r.Stop();
  EXPECT_FALSE(qvtest::LogCapture::Get().Contains("Stopping..."));

  FakeTexture frame(2, 2);
  context.pixels = Pattern(2, 2);
  r.Start({2, 2, 4});
  EXPECT_TRUE(r.AddFrame(&frame.texture));
  r.Start({8, 8, 4});
  EXPECT_EQ(r.GetFrameCount(), 1) << "the count was not reset";
  now += 40.0;
  EXPECT_TRUE(r.AddFrame(&frame.texture)) << "still 2 x 2";
  EXPECT_EQ(r.GetFrameCount(), 2);
  r.Stop();
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Stopping..."));
  EXPECT_EQ(Files().size(), 2u);
  EXPECT_FALSE(r.AddFrame(&frame.texture)) << "not recording";
}

// A frame the context cannot give back (a back-end without read-back) or
// gives back in a size that fits no frame ends the recording with nothing
// written: that is said in a warning, not only at debug level, since the
// user who asked for the picture sees nothing else.
TEST_F(RecorderTest, FramesThatDoNotFitTheRecordingAreNeverWritten) {
  FakeTexture frame(4, 4);
  FakeTexture resized(5, 4);
  struct Case {
    const char *name;
    v::Texture2D *texture;
    std::optional<std::vector<std::uint8_t>> pixels;
    bool goesOn;
    const char *warning;
  } cases[] = {
      {"no texture", nullptr, Pattern(4, 4), false, nullptr},
      {"nothing read back", &frame.texture, std::nullopt, false, "cannot be read back"},
      {"a byte short", &frame.texture, std::vector<std::uint8_t>(4 * 4 * 4 - 1), false,
       "63 bytes read back for a 4 x 4 frame"},
      {"three components", &frame.texture, std::vector<std::uint8_t>(4 * 4 * 3), false,
       "48 bytes read back for a 4 x 4 frame"},
      {"another size than at the start", &resized.texture, Pattern(5, 4), true,
       "Dropping frames of 5 x 4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::LogCapture::Get().Clear();
    QVRecorderIMG &r = Make(0, std::nullopt);
    context.pixels = c.pixels;
    r.Start({4, 4, 4});
    EXPECT_EQ(r.AddFrame(c.texture), c.goesOn);
    EXPECT_EQ(r.GetFrameCount(), 0);
    r.Stop();
    EXPECT_TRUE(Files().empty());
    int warnings = 0;
    for (const std::string &line : qvtest::LogCapture::Get().Lines()) {
      warnings += c.warning != nullptr && line.find("][W][") != std::string::npos &&
                          line.find(c.warning) != std::string::npos
                      ? 1
                      : 0;
    }
    EXPECT_EQ(warnings, c.warning != nullptr ? 1 : 0);
  }
}

TEST_F(RecorderTest, FramesBeyondTheQueueLimitAreDroppedWithOneLogLine) {
  QVRecorderIMG &r = Make(0, std::nullopt);
  r.SetQueueLimit(4 * 4 * 4 - 1); // less than one frame
  FakeTexture frame(4, 4);
  context.pixels = Pattern(4, 4);
  r.Start({4, 4, 4});
  for (int i = 0; i < 3; ++i, now += 40.0) {
    EXPECT_TRUE(r.AddFrame(&frame.texture));
  }
  EXPECT_EQ(r.GetFrameCount(), 0);
  EXPECT_EQ(context.reads, 0) << "dropped before the read-back";
  r.Stop();
  EXPECT_TRUE(Files().empty());
  int lines = 0;
  for (const std::string &line : qvtest::LogCapture::Get().Lines()) {
    lines += line.find("Dropping frames:") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(lines, 1);
}

TEST_F(RecorderTest, ThreeSecondsOfRealFramesAt30FpsAreAllWrittenInOrder) {
  constexpr int kFrames = 90;
  const std::vector<std::uint8_t> real = RealFrame();
  QVRecorderIMG &r = Make(0, std::nullopt);
  FakeTexture frame(1280, 720);
  r.Start({1280, 720, 4});
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    context.pixels = ChangingFrame(real, i);
    EXPECT_TRUE(r.AddFrame(&frame.texture));
    now += 33.34;
    next += std::chrono::microseconds(33340);
    std::this_thread::sleep_until(next);
  }
  EXPECT_EQ(r.GetFrameCount(), kFrames);
  r.Stop();
  EXPECT_FALSE(qvtest::LogCapture::Get().Contains("Dropping frames")) << "the writers fell behind";

  ExpectNumberedFiles(kFrames);
  const std::vector<std::string> files = Files();
  for (int i = 0; i < kFrames && i < static_cast<int>(files.size()); ++i) {
    int width = 0, height = 0;
    EXPECT_TRUE(Decode(files[static_cast<std::size_t>(i)], width, height) == ChangingFrame(real, i))
        << files[static_cast<std::size_t>(i)] << " is not frame " << i;
  }
}

TEST_F(RecorderTest, AFileUnderItsFinalNameIsAlwaysComplete) {
  constexpr int kFrames = 24;
  const std::vector<std::uint8_t> real = RealFrame();
  QVRecorderIMG &r = Make(0, std::nullopt);
  FakeTexture frame(1280, 720);
  context.pixels = real;

  // Looks at the folder while the writers write: every ".png" it finds must
  // decode whole.
  std::atomic<bool> done{false};
  std::atomic<int> seen{0};
  std::atomic<int> broken{0};
  std::thread watcher([&] {
    std::set<std::string> checked;
    while (!done.load()) {
      for (const std::string &name : Files()) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0 ||
            !checked.insert(name).second) {
          continue;
        }
        int width = 0, height = 0, channels = 0;
        stbi_uc *data = stbi_load((home.Path() + name).c_str(), &width, &height, &channels, 4);
        ++(data != nullptr && width == 1280 && height == 720 ? seen : broken);
        stbi_image_free(data);
      }
    }
  });
  r.Start({1280, 720, 4});
  for (int i = 0; i < kFrames; ++i, now += 40.0) {
    r.AddFrame(&frame.texture);
  }
  r.Stop(); // while the writers are busy with the queue
  done.store(true);
  watcher.join();

  EXPECT_EQ(broken.load(), 0) << "a file appeared before it was whole";
  EXPECT_GT(seen.load(), 0) << "the watcher saw no file at all";
  ExpectNumberedFiles(kFrames); // nothing left under a temporary name
}

TEST_F(RecorderTest, OneWriterBehindAFullQueueDropsFramesWithOneLogLine) {
  const std::vector<std::uint8_t> real = RealFrame();
  QVRecorderIMG &r = Make(0, std::nullopt);
  r.SetWriterCount(1);
  r.SetQueueLimit(std::size_t(64) * 1024 * 1024); // 18 frames of 1280 × 720
  FakeTexture frame(1280, 720);
  context.pixels = real;
  r.Start({1280, 720, 4});
  // Offered faster than one writer writes, as a rule; on a machine where
  // the writer gets ahead for a while, more frames are offered until one is
  // dropped (at most kMostOffered).
  constexpr int kMostOffered = 600;
  int offered = 0;
  for (; offered < kMostOffered && (offered < 60 || r.GetFrameCount() == offered);
       ++offered, now += 40.0) {
    EXPECT_TRUE(r.AddFrame(&frame.texture)) << "a drop does not end the recording";
  }
  const int queued = r.GetFrameCount();
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer slows the frame's copy, which it instruments, many
  // times more than the writer's compression, which runs in libraries it
  // does not: the writer may keep up with every frame offered.
  if (queued == offered) {
    r.Stop();
    GTEST_SKIP() << "under AddressSanitizer the writer kept up with all " << offered
                 << " frames offered: the full queue was not reached";
  }
#endif
  EXPECT_GE(queued, 18);
  EXPECT_LT(queued, offered);
  r.Stop();

  int lines = 0;
  for (const std::string &line : qvtest::LogCapture::Get().Lines()) {
    lines += line.find("Dropping frames:") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(lines, 1);
  ExpectNumberedFiles(static_cast<std::size_t>(queued));
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenLeavesNothingAndOneLogLine) {
  recorder =
      std::make_unique<QVRecorderIMG>([this] { return now; }, home.Path() + "missing folder/");
  FakeTexture frame(4, 4);
  context.pixels = Pattern(4, 4);
  recorder->Start({4, 4, 4});
  for (int i = 0; i < 3; ++i, now += 40.0) {
    EXPECT_TRUE(recorder->AddFrame(&frame.texture));
  }
  recorder->Stop();
  EXPECT_TRUE(Files().empty()) << "no temporary file is left behind";
  int lines = 0;
  for (const std::string &line : qvtest::LogCapture::Get().Lines()) {
    lines += line.find("Cannot write") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(lines, 1);
}

TEST(RecorderPNG, EncodingFailsCleanlyOnABadSizeOrARefusingOutput) {
  const std::vector<std::uint8_t> pixels = Pattern(16, 16);
  std::size_t bytes = 0;
  auto count = [](void *context, const void *, std::size_t size) {
    *static_cast<std::size_t *>(context) += size;
    return true;
  };
  auto refuse = [](void *, const void *, std::size_t) { return false; };
  EXPECT_TRUE(QVRecorderIMG::EncodePNG(pixels.data(), 16, 16, count, &bytes));
  EXPECT_GT(bytes, 8u);
  EXPECT_FALSE(QVRecorderIMG::EncodePNG(pixels.data(), 16, 16, refuse, nullptr));
  EXPECT_FALSE(QVRecorderIMG::EncodePNG(pixels.data(), 0, 16, count, &bytes));
  EXPECT_FALSE(QVRecorderIMG::EncodePNG(pixels.data(), 16, -1, count, &bytes));
}

TEST_F(RecorderTest, TheWriterSleepsWhileThereIsNothingToWrite) {
  QVRecorderIMG &r = Make(0, std::nullopt);
  r.Start({4, 4, 4});
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  r.Stop();
  // A polling writer would burn about the whole 300 ms.
  EXPECT_LT(cpuMs, 100.0);
}

} // namespace

// FFmpeg's functions opened at run time: the libraries the program was built
// against give a working table; a library that is missing, is no library or
// lacks a function gives an empty table and a reason that names it.

#include "v/native/v_FFmpegFunctions_FFMPEG.h"

#include "qvtest_Env.h"

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using v::native::FFmpegFunctions;

#define ONE(library, name) +1
constexpr int kFunctions = 0 V_FFMPEG_FUNCTIONS(ONE);
#undef ONE

// How many of the table's functions are set.
int CountSet(const FFmpegFunctions &table) {
  int set = 0;
#define COUNT(library, name) set += table.name != nullptr ? 1 : 0;
  V_FFMPEG_FUNCTIONS(COUNT)
#undef COUNT
  return set;
}

TEST(FFmpegFunctions, TheBuiltAgainstLibrariesGiveEveryFunctionAndTheyWork) {
  FFmpegFunctions table;
  std::string error = "unset";
  ASSERT_TRUE(FFmpegFunctions::Load(FFmpegFunctions::kLibraries, table, error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(CountSet(table), kFunctions);
  // Calls that reach the libraries' code.
  EXPECT_EQ(table.av_rescale_q(3, AVRational{1, 2}, AVRational{1, 10}), 15);
  EXPECT_EQ(table.av_image_get_linesize(AV_PIX_FMT_YUYV422, 64, 0), 128);
  EXPECT_NE(table.avcodec_find_decoder(AV_CODEC_ID_MJPEG), nullptr);

  // The process-wide table is the same set of functions.
  const FFmpegFunctions *loaded = FFmpegFunctions::Get();
  ASSERT_NE(loaded, nullptr) << FFmpegFunctions::GetError();
  EXPECT_EQ(FFmpegFunctions::GetError(), "");
  EXPECT_EQ(loaded->avformat_open_input, table.avformat_open_input);
  EXPECT_EQ(loaded->sws_scale, table.sws_scale);
}

TEST(FFmpegFunctions, ALibraryThatCannotServeGivesAnEmptyTableAndTheReason) {
  Poco::TemporaryFile folder;
  folder.createDirectories();
  // A file of the library's name that is no library, as a broken install
  // leaves it.
  const std::string broken = folder.path() + "/" + FFmpegFunctions::kLibraries[2];
  qvtest::WriteFile(broken, "");
  const std::string missing = folder.path() + "/libavcodec.so.0";

  struct Case {
    const char *what;
    int replaced; // which of the four names
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {"missing", 1, missing, missing},
      {"not a library", 2, broken, broken},
      // A real library without FFmpeg's functions in avutil's place.
      {"lacks a function", 0, "libz.so.1", "libz.so.1 has no av_malloc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const char *names[4] = {FFmpegFunctions::kLibraries[0], FFmpegFunctions::kLibraries[1],
                            FFmpegFunctions::kLibraries[2], FFmpegFunctions::kLibraries[3]};
    names[c.replaced] = c.name.c_str();
    // A table that was filled before is emptied by the failure.
    FFmpegFunctions table;
    std::string error;
    ASSERT_TRUE(FFmpegFunctions::Load(FFmpegFunctions::kLibraries, table, error));
    EXPECT_FALSE(FFmpegFunctions::Load(names, table, error));
    EXPECT_THAT(error, HasSubstr(c.reason));
    EXPECT_EQ(CountSet(table), 0);
  }
}

} // namespace

// Files from data/ are embedded byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

extern const unsigned char qv_data_icon_png[];
extern const std::size_t qv_data_icon_png_size;

TEST(Embed, IconIsThePngFile) {
  ASSERT_GT(qv_data_icon_png_size, 8u);
  EXPECT_EQ(std::memcmp(qv_data_icon_png, "\x89PNG\r\n\x1a\n", 8), 0);
  // A terminating zero follows the data so text files can be read as C strings.
  EXPECT_EQ(qv_data_icon_png[qv_data_icon_png_size], 0);
}

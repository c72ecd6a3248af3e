// File types and the dialog filters made from them.
#include "QVUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(QVUtilTest, ProjectFilterListsItsExtensionsInOrder) {
  const v::FileDialogFilter filter = QVUtil::GetFileDialogFilter(QVUtil::FILE_PROJECT);
  EXPECT_EQ(filter.types, (Pairs{{"qvproj", "Quorvane Project"}, {"xml", "Quorvane XML Project"}}));
  EXPECT_TRUE(filter.defaultFileName.empty());
  EXPECT_TRUE(filter.defaultFolder.empty());
  EXPECT_TRUE(filter.chooseFiles);
  EXPECT_FALSE(filter.chooseFolders);
}

TEST(QVUtilTest, EveryTypeHasItsFirstExtensionAndCount) {
  const struct {
    QVFileType type;
    std::size_t count;
    const char *first;
    const char *last;
  } cases[] = {
      {QVUtil::FILE_SHADER, 10, "txt", "vert"}, {QVUtil::FILE_PROJECT, 2, "qvproj", "xml"},
      {QVUtil::FILE_IMAGE, 9, "jpg", "pic"},    {QVUtil::FILE_VIDEO, 6, "avi", "mpeg"},
      {QVUtil::FILE_MODEL, 7, "fbx", "x"},      {QVUtil::FILE_AUDIO, 6, "wav", "mp3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    const Pairs types = QVUtil::GetFileDialogFilter(c.type).types;
    ASSERT_EQ(types.size(), c.count);
    EXPECT_EQ(types.front().first, c.first);
    EXPECT_EQ(types.back().first, c.last);
    for (const auto &[extension, description] : types) {
      EXPECT_EQ(extension.find('.'), std::string::npos);
      for (char ch : extension) {
        EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << extension;
      }
      if (c.type != QVUtil::FILE_PROJECT) {
        EXPECT_EQ(description, "");
      }
    }
  }
}

TEST(QVUtilTest, UnknownTypesGiveAnEmptyList) {
  for (QVFileType type : {0, 7, -1, 1000}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(QVUtil::GetFileDialogFilter(type).types.empty());
  }
}

} // namespace

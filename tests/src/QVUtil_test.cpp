// File types and the dialog filters made from them.
#include "QVUtil.h"

#include "Quorvane.h"

#include "qvtest_Env.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(QVUtilTest, ProjectFilterListsItsExtensionsInOrder) {
  // A filter's types are pairs of extension and description, in the order the dialog gets them.
  const v::FileDialogFilter filter = QVUtil::GetFileDialogFilter(QVUtil::FILE_PROJECT);
  EXPECT_EQ(filter.types, (Pairs{{"qvproj", "Quorvane Project"}, {"xml", "Quorvane XML Project"}}));
  EXPECT_TRUE(filter.defaultFileName.empty());
  EXPECT_TRUE(filter.defaultFolder.empty());
  EXPECT_TRUE(filter.chooseFiles);
  EXPECT_FALSE(filter.chooseFolders);
}

// Pins the two ends and the length of each list. An extension added in the middle changes the
// count, one added at an end also changes first or last.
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
    // Fatal, because front and back of an empty list are undefined.
    ASSERT_EQ(types.size(), c.count);
    EXPECT_EQ(types.front().first, c.first);
    EXPECT_EQ(types.back().first, c.last);
    // Extensions are stored without a dot and in lower case, so code that compares a file's suffix
    // has to bring it to that form.
    for (const auto &[extension, description] : types) {
      EXPECT_EQ(extension.find('.'), std::string::npos);
      for (char ch : extension) {
        EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << extension;
      }
      // Project types carry descriptions; the others leave them empty.
      if (c.type != QVUtil::FILE_PROJECT) {
        EXPECT_EQ(description, "");
      }
    }
  }
}

// Zero, negative and large values give an empty list, so the type mustn't be used as an index
// without a range check.
TEST(QVUtilTest, UnknownTypesGiveAnEmptyList) {
  for (QVFileType type : {0, 7, -1, 1000}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(QVUtil::GetFileDialogFilter(type).types.empty());
  }
}

// The name is looked up at the time of the call, so switching the language takes effect at once.
// Stages outside 0 to 5 give an empty name in both languages.
TEST(QVUtilTest, StageNamesFollowTheInterfaceLanguage) {
  const struct {
    std::int32_t stage;
    const char *english;
    const char *japanese;
  } cases[] = {
      {0, "Vertex", "頂点"},
      {1, "Tess.Control", "テッセ‥制御"},
      {2, "Tess.Eval", "テッセ‥評価"},
      {3, "Geometry", "ジオメトリー"},
      {4, "Fragment", "フラグメント"},
      {5, "Compute", "コンピュート"},
      {6, "", ""},
      {-1, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stage);
    Quorvane::SetLanguage(0);
    EXPECT_EQ(QVUtil::GetShaderStageName(c.stage), c.english);
    Quorvane::SetLanguage(1);
    EXPECT_EQ(QVUtil::GetShaderStageName(c.stage), c.japanese);
  }
  // The language is a setting of the whole process. It goes back to English for the tests that
  // follow.
  Quorvane::SetLanguage(0);
}

// A project folder, a documents folder and a folder elsewhere, with files
// placed where each case needs them.
class PathTransform : public ::testing::Test {
protected:
  void SetUp() override {
    // Poco only makes up a free name here. makeDirectory adds the final slash, so the paths below
    // can be joined by plain concatenation.
    root_ = Poco::Path(Poco::TemporaryFile::tempName()).makeDirectory().toString();
    project = root_ + "project/";
    documents = root_ + "documents/";
    qvtest::WriteFile(project + "scene.qvproj", "");
    qvtest::WriteFile(project + "near.png", "");
    // The same relative path also exists under documents, which shows which of the two folders is
    // tried first.
    qvtest::WriteFile(project + "textures/rel.png", "");
    qvtest::WriteFile(project + "home/user/deep.png", "");
    qvtest::WriteFile(documents + "textures/rel.png", "");
    qvtest::WriteFile(documents + "docs.png", "");
    qvtest::WriteFile(documents + "tex/win.png", "");
    qvtest::WriteFile(root_ + "elsewhere/here.png", "");
    // A directory, to show that the search accepts a folder as well as a file.
    Poco::File(project + "folder").createDirectories();
  }
  // Removes the folder with its contents.
  void TearDown() override { Poco::File(root_).remove(true); }

  std::string root_;
  std::string project;
  std::string documents;
};

TEST_F(PathTransform, OpenPathTriesTheStoredPathThenTheProjectThenTheDocumentsFolder) {
  const std::string projectFile = project + "scene.qvproj";
  // A stored path that doesn't exist is tried under the project's folder, then under documents, by
  // its path without root or drive and by its bare file name. So /home/user/deep.png is found as
  // project/home/user/deep.png, near.png by its name alone, and C:\tex\win.png as
  // documents/tex/win.png with its separators turned. An empty project path skips the project's
  // folder. If nothing is found, the stored text comes back unchanged.
  const struct {
    std::string stored;
    std::string projectPath;
    std::string found;
  } cases[] = {
      {root_ + "elsewhere/here.png", projectFile, root_ + "elsewhere/here.png"},
      {"/on/another/machine/near.png", projectFile, project + "near.png"},
      {"C:\\Users\\me\\near.png", projectFile, project + "near.png"},
      {"textures/rel.png", projectFile, project + "textures/rel.png"},
      {"/home/user/deep.png", projectFile, project + "home/user/deep.png"},
      {"/on/another/machine/docs.png", projectFile, documents + "docs.png"},
      {"textures/rel.png", "", documents + "textures/rel.png"},
      {"C:\\tex\\win.png", "", documents + "tex/win.png"},
      {"/on/another/machine/none.png", projectFile, "/on/another/machine/none.png"},
      {"folder", projectFile, project + "folder"},
      {"", projectFile, ""},
      {"/trailing/", projectFile, "/trailing/"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored + " in " + c.projectPath);
    EXPECT_EQ(QVUtil::TransformFileOpenPath(c.stored, c.projectPath, documents), c.found);
  }
  // The table finds this same stored path in the documents folder, so the empty folder is the one
  // difference.
  EXPECT_EQ(QVUtil::TransformFileOpenPath("/on/another/machine/docs.png", projectFile, ""),
            "/on/another/machine/docs.png")
      << "without a documents folder its candidates are skipped";
}

// Nothing is searched or converted when saving: empty, relative, absolute and Windows paths come
// back as they are, whether or not the file exists.
TEST(QVUtilTest, SavePathIsTheGivenPath) {
  for (const std::string path : {"", "a.png", "/x/y.obj", "C:\\z.png"}) {
    EXPECT_EQ(QVUtil::TransformFileSavePath(path), path);
  }
}

} // namespace

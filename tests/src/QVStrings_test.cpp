// The interface string table: its rows in order, the rows that share an
// English text but not a Japanese one, and the language switch.
#include "QVStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Puts the interface language back to index 0 when the scope ends, also when a failed assertion
// leaves the test early. The index is global, so a test that changes it would otherwise pass its
// language on to the tests run after it.
struct LanguageGuard {
  ~LanguageGuard() { QVLanguage.store(0); }
};

// A row's id is also its index in QVStrings, so inserting or removing one row shifts the ids of
// all rows after it. The checks on texts and fixed ids show near which group a shift began.
TEST(QVStrings, HasEveryRowInTableOrder) {
  EXPECT_EQ(static_cast<std::size_t>(kStringCount), 328u);
  // The first and last row of each group.
  const struct {
    QVStringId id;
    const char *english;
  } rows[] = {
      {kLanguage, "Language"},
      {kRenderer, "Renderer"},
      {kName, "Name"},
      {kWatchFile, "Watch File"},
      {kInternalDisplay, "Internal Display"},
      {kToggleFullScreen, "Toggle Full Screen"},
      {kSettings, "Settings"},
      {kShowLogs, "Show logs"},
      {kProjectModifiedQuestion,
       "The project has been modified!\nDo you want to save your changes?"},
      {kImport, "Import"},
      {kGain, "Gain"},
      {kHighGain, "High Gain"},
      {kYear, "Year"},
      {kDefault, "Default"},
      {kNoMIDIInputs, "No MIDI inputs"},
      {kNoFilesIn, "No files in '%s'"},
      {kNoUsageStatisticsSent, "This build sends no usage statistics."},
  };
  // Column 0 of a row is the English text, column 1 the Japanese one.
  for (const auto &row : rows)
    EXPECT_STREQ(QVStrings[row.id][0], row.english) << row.id;
  // Renderer at 64 and Name at 65 are neighbours, the end of one group and the start of the next,
  // so a row added before either breaks the check.
  EXPECT_EQ(kRenderer, 64u);
  EXPECT_EQ(kName, 65u);
  EXPECT_EQ(kInternalDisplay, 135u);
  EXPECT_EQ(kSettings, 152u);
  EXPECT_EQ(kProjectModifiedQuestion, 229u);
  EXPECT_EQ(kGain, 239u);
  EXPECT_EQ(kYear, 246u);
}

// Two of the pairs, Save and the second Output pair, agree in both languages and still need
// separate rows. Output has three rows in all, with kOutputPage compared against both others.
TEST(QVStrings, RowsSharingAnEnglishTextKeepTheirOwnJapanese) {
  const struct {
    QVStringId a, b;
    const char *english;
    const char *japaneseA, *japaneseB;
  } pairs[] = {
      {kSave, kSaveButton, "Save", "保存", "保存"},
      {kFormat, kTextureFormat, "Format", "フォーマット", "形式"},
      {kView, kViewMatrix, "View", "表示", "ビュー"},
      {kCenter, kCenterScaling, "Center", "中心", "センター"},
      {kType, kPrimitiveType, "Type", "型", "プリミティブ型"},
      {kOutputImage, kOutputPage, "Output", "最終画像", "出力"},
      {kOutputPage, kAudioOutput, "Output", "出力", "出力"},
      {kEditorImage, kEditorPage, "Editor", "エディター画像", "エディター"},
      {kStart, kStartPoint, "Start", "開始", "始点"},
  };
  for (const auto &p : pairs) {
    SCOPED_TRACE(p.english);
    // The ids are compared too, because where both texts agree, one id used twice would pass the
    // string checks.
    EXPECT_NE(p.a, p.b);
    EXPECT_STREQ(QVStrings[p.a][0], p.english);
    EXPECT_STREQ(QVStrings[p.b][0], p.english);
    EXPECT_STREQ(QVStrings[p.a][1], p.japaneseA);
    EXPECT_STREQ(QVStrings[p.b][1], p.japaneseB);
  }
}

TEST(QVStrings, TextFollowsTheInterfaceLanguage) {
  LanguageGuard guard;
  const struct {
    QVStringId id;
    const char *english, *japanese;
  } rows[] = {
      {kAddPass, "Add Pass", "パースを追加"},
      {kRender, "Render", "レンダ"},
      {kCompute, "Compute", "コンピュート"},
      {kOK, "OK", "OK"},
      {kProjectModifiedQuestion,
       "The project has been modified!\nDo you want to save your changes?",
       "プロジェクトが変更されました。\nこのプロジェクトを保存しますか？"},
      // Rows of the panels and parameter views.
      {kSource, "Source", "音源"},
      {kDefaultInput, "Default Input", "デフォルトの入力"},
      {kFilePlayer, "File Player", "ファイルプレーヤー"},
      {kPosition, "Position", "位置"},
      {kServer, "Server", "サーバー"},
      {kNone, "None", "なし"},
      {kEnabled, "Enabled", "オン"},
      {kClearColor, "Clear Color", "クリア色"},
      {kAddParameter, "Add Parameter", "パラメーターを追加"},
      {kVertex, "Vertex", "頂点"},
      // A row without a Japanese wording of its own.
      {kOverwrite, "Overwrite", "Overwrite"},
  };
  // The index is stored anew before each lookup, so every row shows that QVText reads the language
  // at the time of the call.
  for (const auto &row : rows) {
    QVLanguage.store(0);
    EXPECT_STREQ(QVText(row.id), row.english);
    QVLanguage.store(1);
    EXPECT_STREQ(QVText(row.id), row.japanese);
  }
  // Any other index reads as English.
  QVLanguage.store(2);
  EXPECT_STREQ(QVText(kAddPass), "Add Pass");
  // kStringCount is one past the last row, and QVText answers it with an empty string instead of
  // reading beyond the table.
  EXPECT_STREQ(QVText(kStringCount), "");
}

// These rows are read straight from column 0, so the current language has no influence here.
TEST(QVStrings, SharingRowsNameThisProgramsOwnSharing) {
  EXPECT_STREQ(QVStrings[kLocalSharing][0], "Local Sharing");
  EXPECT_STREQ(QVStrings[kEnableSharingServer][0], "Enable Sharing Server");
  EXPECT_STREQ(QVStrings[kEnableTextureSharingOpenGLOnly][0],
               "Enable texture sharing (OpenGL only)");
}

} // namespace

// The Dialbay panel's document and audio pages drawn for real: row labels,
// the chosen values and the button texts read against their backgrounds.

#include "gallery_Support.h"

#include "QVAudioPlayerView.h"
#include "QVDocument.h"
#include "QVDocumentPropertiesView.h"
#include "QVStrings.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUITextField.h"
#include "v/v_Graphics2D.h"

#include <memory>

namespace {

using gallery::LumaSpread;
using gallery::RootRect;

class ProjectPagesGallery : public gallery::GalleryTest {};

// The caption of the row named by the text.
const v::GUIView &Caption(v::GUIView &page, QVStringId row) {
  return *page.FindView(QVText(row))->FindView("label");
}

TEST_F(ProjectPagesGallery, TheDocumentPageReadsItsRowsAndValues) {
  auto document = std::make_unique<QVDocument>();
  document->SetSize(1920, 1080);
  document->comment = "a note";
  auto *page = Place(new QVDocumentPropertiesView, {0, 0, kWidth, 0});
  page->SetDocument(document.get());
  const qvtest::ViewSnapshot shot = Frame("document_properties");
  ASSERT_TRUE(shot.IsValid());
  for (QVStringId row : {kRenderer, kEnabled, kResolution, kTextureFormat, kClearColor, kComments}) {
    SCOPED_TRACE(QVText(row));
    EXPECT_GT(LumaSpread(shot, RootRect(Caption(*page, row))), 0.4f);
  }
  EXPECT_GT(LumaSpread(shot, RootRect(*page->widthField)), 0.5f) << "1920";
  EXPECT_GT(LumaSpread(shot, RootRect(*page->heightField)), 0.5f) << "1080";
  EXPECT_GT(LumaSpread(shot, RootRect(*page->formatPopup->titleLabel)), 0.5f) << "RGBA32F";
  EXPECT_GT(LumaSpread(shot, RootRect(*page->commentsButton->label)), 0.5f) << "Show";
  page->SetDocument(nullptr);
}

TEST_F(ProjectPagesGallery, TheAudioPageReadsItsSourceAndFileRows) {
  auto document = std::make_unique<QVDocument>();
  document->SetAudioSourceType(1);
  document->SetAudioFilePath("/music/loop.wav");
  auto *page = Place(new QVAudioPlayerView, {0, 0, kWidth, 0});
  page->SetDocument(document.get());
  const qvtest::ViewSnapshot shot = Frame("audio_player");
  ASSERT_TRUE(shot.IsValid());
  for (QVStringId row : {kSource, kFile, kControl, kPosition}) {
    SCOPED_TRACE(QVText(row));
    EXPECT_GT(LumaSpread(shot, RootRect(Caption(*page, row))), 0.4f);
  }
  EXPECT_GT(LumaSpread(shot, RootRect(*page->sourcePopup->titleLabel)), 0.5f) << "File Player";
  EXPECT_GT(LumaSpread(shot, RootRect(*page->pathField)), 0.5f) << "the path";
  EXPECT_GT(LumaSpread(shot, RootRect(*page->elapsedLabel)), 0.3f) << "00:00, dimmed";
  EXPECT_GT(LumaSpread(shot, RootRect(*page->browseButton->label)), 0.5f) << "...";
  page->SetDocument(nullptr);
}

// A path too long for the file row keeps its end: the file name shows
// behind the ellipsis, not the folders in front of it.
TEST_F(ProjectPagesGallery, TheAudioPageShowsTheFileNameOfALongPath) {
  const std::string path =
      "/home/someone/Music/sessions/twenty twenty-six/december/rehearsal take.wav";
  auto document = std::make_unique<QVDocument>();
  document->SetAudioSourceType(1);
  document->SetAudioFilePath(path);
  auto *page = Place(new QVAudioPlayerView, {0, 0, kWidth, 0});
  page->SetDocument(document.get());
  const qvtest::ViewSnapshot shot = Frame("audio_player_long_path");
  ASSERT_TRUE(shot.IsValid());
  const v::GUITextField &field = *page->pathField;
  ASSERT_GT(GUI().GetGraphics()->MeasureText(field.mFontSize, path, field.mFontId), field.frame.z)
      << "the path must be too long for the row";
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string name = "rehearsal take.wav";
  const std::string &shown = field.mShortText;
  EXPECT_EQ(shown.rfind(ellipsis, 0), 0u) << shown;
  ASSERT_GE(shown.size(), name.size());
  EXPECT_EQ(shown.substr(shown.size() - name.size()), name) << shown;
  EXPECT_GT(LumaSpread(shot, RootRect(field)), 0.5f) << shown;
  page->SetDocument(nullptr);
}

// At interface scale 1.5 in the panel's width at that scale (a quarter of a
// 1280 wide window), a chosen value too long for its popup ends in "…"
// rather than in a cut letter that could read as another value.
TEST_F(ProjectPagesGallery, APopupValueTooWideAtScaleOneAndAHalfEndsInAnEllipsis) {
  GUI().SetScale(1.5f);
  auto document = std::make_unique<QVDocument>();
  auto *page = Place(new QVAudioPlayerView, {0, 0, 205, 0});
  page->SetDocument(document.get());
  const qvtest::ViewSnapshot shot = Frame("audio_player_scale_1_5");
  ASSERT_TRUE(shot.IsValid());
  const v::GUILabel &value = *page->sourcePopup->titleLabel;
  ASSERT_EQ(value.text, QVText(kDefaultInput));
  ASSERT_GT(GUI().GetGraphics()->MeasureText(value.textSize, value.text, value.font),
            value.frame.z - value.padding.left - value.padding.right)
      << "the value must be too wide for its popup";
  const glm::vec4 frame = RootRect(*page->sourcePopup);
  EXPECT_TRUE(gallery::EndsInEllipsis(shot, value, shot.At(frame.x + 1, frame.y + frame.w / 2)))
      << shot.GetArtifactPath();
  page->SetDocument(nullptr);
}

} // namespace

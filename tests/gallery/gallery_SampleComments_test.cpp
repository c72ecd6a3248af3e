// The comments dialog over each sample project's comment: the dialog shows
// a sample's comment when the sample opens and its area does not wrap, so
// every line has to fit the area's width, and the lines its height, to be
// read without scrolling.

#include "gallery_Support.h"

#include "QVDialogComments.h"
#include "qvtest_StockSamples.h"

#include "v/v_GUITextArea.h"
#include "v/v_Graphics2D.h"

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SampleCommentsGallery : public gallery::GalleryTest {};

TEST_F(SampleCommentsGallery, EachSampleCommentFitsTheDialogWithoutScrolling) {
  auto *dialog = new QVDialogComments;
  GUI().PresentModal(dialog, false, true);
  dialog->Release();
  ASSERT_TRUE(Frame("sample_comments_empty").IsValid());
  v::GUITextArea &area = *dialog->commentArea;
  const float visible = area.mTextRect.z;
  ASSERT_GT(visible, 100.0f) << "the comment area is laid out";

  const std::regex comment("<comment><!\\[CDATA\\[([^\\]]*)\\]\\]></comment>");
  const std::vector<qvtest::StockSample> samples = qvtest::StockSamples();
  for (const qvtest::StockSample &sample : samples) {
    SCOPED_TRACE(sample.file);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(sample.text, found, comment));
    const std::string shown = found[1];
    ASSERT_FALSE(shown.empty());
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
      const float width = GUI().GetGraphics()->MeasureText(area.mFontSize, line, area.mFontId);
      EXPECT_LE(width, visible) << "'" << line << "'";
    }
    // Drawn, the area needs no scrolling either way.
    area.SetText(shown);
    ASSERT_TRUE(Frame("sample_comments").IsValid());
    EXPECT_LE(area.mContentSize.x, visible) << shown;
    EXPECT_LE(area.mContentSize.y, area.mTextRect.w) << shown;
  }
  EXPECT_GT(samples.size(), 0u);
}

} // namespace

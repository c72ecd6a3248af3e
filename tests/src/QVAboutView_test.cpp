// The About dialog: name and version in the header, three read-only text
// pages with the privacy policy as tab 2.
#include "QVAboutView.h"

#include "QVStrings.h"
#include "qv_Version.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUILabel.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextAreaHTML.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AboutView : public dialogtest::DialogTest {};

TEST_F(AboutView, HeaderNamesTheVersionAndThePagesAreAboutLicenceAndPrivacy) {
  widgettest::Held<QVAboutView> view(new QVAboutView);
  v::GUIView *left = view->FindView("root")->FindView("header")->FindView("headerContent")->FindView(
      "headerContentLeft");
  ASSERT_NE(left, nullptr);
  auto *version = dynamic_cast<v::GUILabel *>(left->FindView("version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text, std::string(QV_PRODUCT_NAME) + " " + QV_VERSION_STRING);

  ASSERT_NE(view->tabPanel, nullptr);
  EXPECT_EQ(view->tabPanel->parent, view->FindView("root")->FindView("content"));
  ASSERT_EQ(view->tabPanel->GetTabCount(), 3u);
  EXPECT_EQ(view->tabPanel->selectedIndex, 0);
  EXPECT_EQ(view->tabPanel->tabBar->GetTabTitle(1), QVText(kLicenseAgreement));
  EXPECT_EQ(view->tabPanel->tabBar->GetTabTitle(2), QVText(kPrivacyPolicy));
  const char *expected[] = {QV_PRODUCT_NAME, "licence", "no usage statistics"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    v::GUITextAreaHTML *page = view->pages[i];
    ASSERT_EQ(view->tabPanel->GetTabView(static_cast<std::size_t>(i)), page);
    EXPECT_TRUE(page->mPreserveLineBreaks);
    EXPECT_FALSE(page->IsEditable());
    // The markup is gone, the words are there.
    const std::string text = page->GetText();
    EXPECT_NE(text.find(expected[i]), std::string::npos) << text;
    EXPECT_EQ(text.find("<h"), std::string::npos) << text;
  }
  view->tabPanel->SelectTab(QVAboutView::PRIVACY);
  Draw();
  EXPECT_EQ(view->tabPanel->selectedIndex, 2);
}

} // namespace

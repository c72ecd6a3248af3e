// The About dialog without an application: its pictures uploaded from the
// embedded PNGs, its four pages from the embedded texts in both interface
// languages, the pulse of the header picture and the build line.
#include "QVAboutView.h"

#include "QVStrings.h"

#include "../v/v/v_GUIDialogTestSupport.h"
#include "../v/v/v_GUIWidgetTestSupport.h"

#include "v/v_GUIButton.h"
#include "v/v_GUIHyperlink.h"
#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUITabPanel.h"
#include "v/v_GUITextAreaHTML.h"
#include "v/v_Resource.h"
#include "v/v_TextureResource.h"

#include "qvtest_FakeClock.h"
#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

class AboutView : public dialogtest::DialogTest {
protected:
  void TearDown() override {
    QVLanguage.store(0);
    dialogtest::DialogTest::TearDown();
  }
};

TEST_F(AboutView, TheHeaderPictureIsUploadedAsOpaqueRGBAAndTheIconWithItsOwnAlpha) {
  widgettest::Held<QVAboutView> view(new QVAboutView);
  v::TextureResource *header = v::Resources::GetInstance().GetTextureResource("about_header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetFormat(), v::TextureFormat::RGBA8);
  EXPECT_EQ(header->GetWidth(), 619);
  EXPECT_EQ(header->GetHeight(), 131);
  ASSERT_EQ(header->GetSize(), 619u * 131u * 4u);
  ASSERT_NE(header->GetPixels(), nullptr);
  int opaque = 0;
  for (std::uint64_t i = 3; i < header->GetSize(); i += 4)
    opaque += header->GetPixels()[i] == 255 ? 1 : 0;
  EXPECT_EQ(opaque, 619 * 131) << "the RGB picture gets alpha 255";

  v::TextureResource *icon = v::Resources::GetInstance().GetTextureResource("about_icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 25);
  EXPECT_EQ(icon->GetHeight(), 25);
  ASSERT_EQ(icon->GetSize(), 25u * 25u * 4u);
  EXPECT_LT(icon->GetPixels()[3], 16) << "the icon's corner is transparent";

  v::GUIView *headerView = view->FindView("root")->FindView("header");
  EXPECT_EQ(headerView->children.front(), view->headerImage) << "under everything else";
  EXPECT_EQ(view->headerImage->scaleMode, v::SCALE_FILL);
}

TEST_F(AboutView, FourPagesInOrderWithTheirTitlesInBothLanguages) {
  const struct {
    int language;
    const char *titles[4];
  } cases[] = {
      {0, {"Credits", "License Agreement", "Privacy Policy", "Acknowledgements"}},
      {1, {"チーム", "許諾契約", "プライバシーポリシー", "謝辞"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    QVLanguage.store(c.language);
    widgettest::Held<QVAboutView> view(new QVAboutView);
    ASSERT_EQ(view->tabPanel->GetTabCount(), 4u);
    EXPECT_EQ(view->tabPanel->selectedIndex, QVAboutView::CREDITS);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(view->tabPanel->tabBar->GetTabTitle(i), c.titles[i]) << i;
  }
}

TEST_F(AboutView, PagesHoldTheCreditsTheLicenceNoticePrivacyAndAcknowledgements) {
  widgettest::Held<QVAboutView> view(new QVAboutView);
  const struct {
    QVAboutView::Page page;
    const char *phrase;
    bool markupMode;
  } cases[] = {
      {QVAboutView::LICENSE, "either version 3 of the License, or (at your option) any later",
       false},
      {QVAboutView::PRIVACY, "sends nothing", false},
      {QVAboutView::ACKNOWLEDGEMENTS, "DejaVu Sans and DejaVu Sans Mono", true},
      {QVAboutView::ACKNOWLEDGEMENTS, "JUCE modules (juce-modules-source): GPL-3", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.phrase);
    auto *page = dynamic_cast<v::GUITextAreaHTML *>(view->pages[c.page]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view->tabPanel->GetTabView(static_cast<std::size_t>(c.page)), page);
    EXPECT_EQ(page->mPreserveLineBreaks, c.markupMode);
    EXPECT_FALSE(page->IsEditable());
    const std::string text = page->GetText();
    EXPECT_NE(text.find(c.phrase), std::string::npos) << text;
    EXPECT_EQ(text.find("<li>"), std::string::npos) << "the markup is gone";
  }
  // Credits: three roles, then the two dimmed headings.
  const std::string credits = view->pages[QVAboutView::CREDITS]->GetText();
  EXPECT_EQ(credits.rfind("Designed and built by ", 0), 0u) << credits;
  for (const char *line : {"\nSupport and testing by ", "\nLogo design by ",
                           "\n\n\x1b"
                           "cffffff77\x1b\xE2\x80\xA2 Additional content",
                           "\n\n\x1b"
                           "cffffff77\x1b\xE2\x80\xA2 Thank you"})
    EXPECT_NE(credits.find(line), std::string::npos) << line;
  EXPECT_FALSE(view->pages[QVAboutView::CREDITS]->IsEditable());
}

TEST_F(AboutView, TheHeaderPicturePulsesBetween75And100PercentWithTheClock) {
  qvtest::FakeClock clock(0.0);
  widgettest::Held<QVAboutView> view(new QVAboutView);
  view->Present();
  const struct {
    double milliseconds;
    float brightness;
  } cases[] = {{0.0, 0.75f}, {1000.0 * M_PI / 2.0, 1.0f}, {1000.0 * M_PI, 0.75f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.milliseconds);
    clock.Set(c.milliseconds);
    Draw();
    const glm::vec4 tint = view->headerImage->foregroundColor;
    EXPECT_NEAR(tint.r, c.brightness, 1e-5);
    EXPECT_NEAR(tint.g, c.brightness, 1e-5);
    EXPECT_NEAR(tint.b, c.brightness, 1e-5);
    EXPECT_EQ(tint.a, 1.0f);
  }
  view->Dismiss();
}

TEST_F(AboutView, TheBuildLineNamesDateTimeBitsAndConfiguration) {
  EXPECT_TRUE(std::regex_match(
      QVAboutView::BuildLine(),
      std::regex(R"([A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d  64-bit  Release)")))
      << QVAboutView::BuildLine();
  widgettest::Held<QVAboutView> view(new QVAboutView);
  auto *build = dynamic_cast<v::GUILabel *>(view->FindView("root")
                                                ->FindView("header")
                                                ->FindView("headerContent")
                                                ->FindView("headerContentRight")
                                                ->children.front()
                                                ->children.front()
                                                ->FindView("build"));
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->text, QVAboutView::BuildLine());
  auto *link = dynamic_cast<v::GUIHyperlink *>(view->FindView("root")
                                                   ->FindView("header")
                                                   ->FindView("headerContent")
                                                   ->FindView("headerContentLeft")
                                                   ->FindView("link"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text, "q u o r v a n e . o r g");
  EXPECT_EQ(link->url, "https://quorvane.org");
}

// At a large interface scale in a small window the header is narrower than
// its lines (the maker's notice, the build line): a line that does not fit
// ends in "…" rather than in a letter cut in half.
TEST_F(AboutView, AHeaderLineTooWideForTheWindowIsShortenedNotCut) {
  gui->SetScale(3.0f);
  widgettest::Held<QVAboutView> view(new QVAboutView);
  view->Present();
  Draw();
  std::vector<v::GUILabel *> labels;
  const std::function<void(v::GUIView *)> collect = [&](v::GUIView *under) {
    for (v::GUIView *child : under->children) {
      if (auto *label = dynamic_cast<v::GUILabel *>(child))
        labels.push_back(label);
      collect(child);
    }
  };
  collect(view->FindView("root")->FindView("header"));
  int tooWide = 0;
  for (const v::GUILabel *label : labels) {
    SCOPED_TRACE(label->text);
    const float room = label->frame.z - label->padding.left - label->padding.right;
    if (label->textWidth <= room)
      continue;
    ++tooWide;
    EXPECT_TRUE(label->ellipsis) << label->textWidth << " in " << room;
  }
  EXPECT_GE(tooWide, 2) << "the notice and build lines overflow at this scale";
  view->Dismiss();
}

TEST_F(AboutView, APictureThatDoesNotDecodeGivesNoTextureAndALogLine) {
  qvtest::LogCapture::Get().Clear();
  const unsigned char garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_EQ(QVAboutView::LoadPicture("about_broken", garbage, sizeof garbage, 4), nullptr);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("the picture 'about_broken' does not decode"));
  EXPECT_EQ(v::Resources::GetInstance().GetTextureResource("about_broken"), nullptr);
}

TEST(AboutViewText, ATextThatDoesNotInflateIsEmptyWithALogLine) {
  qvtest::LogCapture::Get().Clear();
  const unsigned char garbage[] = {0x78, 0x9c, 0xff, 0xff, 0x00, 0x12};
  EXPECT_EQ(QVAboutView::Inflate(garbage, sizeof garbage, "broken"), "");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("the page 'broken' does not inflate"));
  // "ok" compressed: the same reader gives it back.
  const unsigned char ok[] = {0x78, 0x9c, 0xcb, 0xcf, 0x06, 0x00, 0x01, 0x4b, 0x00, 0xdb};
  EXPECT_EQ(QVAboutView::Inflate(ok, sizeof ok, "ok"), "ok");
}

} // namespace

// The Dialbay panel's page of the document: the back-ends offered and the
// switch posted to the main loop, sizes typed or chosen, the format, the
// comments mark and the frame rate, with and without a document.

#include "QVDocumentPropertiesView.h"

#include "QVCommentsDialogNotification.h"
#include "QVDocument.h"
#include "QVRenderTestSupport.h"
#include "QVRenderersProbedNotification.h"
#include "QVSetRendererNotification.h"
#include "QVViewTestSupport.h"

#include "qvtest_LogCapture.h"

#include "v/v_Config.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_RenderDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::Held;

// Drives the document's property page as a user would, by setting a control's value and raising
// its event, then checks the document, the controls and the notifications. Requests to the
// application, for another back-end or the comments dialog, travel through its queue, so a test
// calls Dispatch before it looks at what Posted recorded. Values of the document itself are
// written at once, and the document's own events bring the controls up to date.
std::vector<std::string> Titles(const v::GUIPopup &popup) {
  std::vector<std::string> titles;
  for (int i = 0; i < popup.menu->GetItemCount(); ++i)
    titles.push_back(popup.menu->GetItemTitle(i));
  return titles;
}

// What the page posts on the application's own queue.
struct Posted {
  // Kept in order of delivery, so a repeated or unwanted request shows up as well as a missing
  // one.
  std::vector<std::string> renderers;
  int comments = 0;
  // Runs inside Dispatch and copies the name, so the record does not depend on how long the
  // notification lives.
  void OnRenderer(QVSetRendererNotification *n) { renderers.push_back(n->name); }
  void OnComments(QVCommentsDialogNotification *) { ++comments; }
};

// Holds a page and an 800 by 600 document but does not connect them: a test calls SetDocument
// itself, on this page or on one it builds later.
class DocumentPropertiesPage : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // A fatal failure or skip in the base set-up only returns from that function, so it has to be
    // checked here before app is used.
    if (HasFatalFailure() || IsSkipped())
      return;
    // The upper bound for typed sizes; the refusal message in the size test quotes it.
    app->mDeviceCaps.MAX_TEXTURE_SIZE = 16384;
    // Only a name at this point: the fixture registers no GL3 factory, so a test that expects it
    // to be selected registers one and builds a new page.
    app->mRendererName = "GL3";
    page.reset(new QVDocumentPropertiesView);
    doc = std::make_unique<QVDocument>();
    doc->SetSize(800, 600);
    v::NotificationQueue &queue = app->GetNotificationQueue();
    queue.AddObserver(v::NotificationHandler<Posted, QVSetRendererNotification>(&posted, &Posted::OnRenderer));
    queue.AddObserver(v::NotificationHandler<Posted, QVCommentsDialogNotification>(&posted, &Posted::OnComments));
  }
  void TearDown() override {
    // TearDown also runs when SetUp returned early, so app may be null. Handlers built from the
    // same target and method stand for those added in SetUp, and must be gone before posted is
    // destroyed.
    if (app) {
      v::NotificationQueue &queue = app->GetNotificationQueue();
      queue.RemoveObserver(v::NotificationHandler<Posted, QVSetRendererNotification>(&posted, &Posted::OnRenderer));
      queue.RemoveObserver(v::NotificationHandler<Posted, QVCommentsDialogNotification>(&posted, &Posted::OnComments));
    }
    // The page goes first because it may still show the document and listen to its events; the
    // application that both work with goes last.
    page.reset();
    doc.reset();
    rendertest::RenderModelTest::TearDown();
  }
  // A click arrives as two events, press (true) and release (false). Sending both lets a test see
  // that the page acts once, not twice.
  static void Click(v::GUIButton *button) {
    bool down = true, up = false;
    button->clickedEvent.Notify(button, down);
    button->clickedEvent.Notify(button, up);
  }
  // The event carries nothing but the menu, so the index has to be set before it is raised.
  void ChoosePreset(std::int32_t index) {
    page->presetsMenu->highlightedIndex = index;
    page->presetsMenu->itemChosenEvent.Notify(page->presetsMenu);
  }

  Posted posted;
  Held<QVDocumentPropertiesView> page;
  std::unique_ptr<QVDocument> doc;
};

TEST(DocumentPropertiesTables, BackEndsAreTitledForPeopleAndPresetsRunLargestFirst) {
  EXPECT_EQ(QVDocumentPropertiesView::GetRendererDisplayName("ES3"), "OpenGL ES 3");
  EXPECT_EQ(QVDocumentPropertiesView::GetRendererDisplayName("GL2"), "OpenGL Compatibility");
  EXPECT_EQ(QVDocumentPropertiesView::GetRendererDisplayName("VK"), "VK") << "no name: its own";
  const auto &presets = QVDocumentPropertiesView::GetResolutionPresets();
  // Nine entries make 8 the last index, which the size test chooses to get 640 by 360.
  ASSERT_EQ(presets.size(), 9u);
  EXPECT_EQ(presets.front(), (std::pair<std::uint32_t, std::uint32_t>{3840, 2160}));
  EXPECT_EQ(presets.back(), (std::pair<std::uint32_t, std::uint32_t>{640, 360}));
}

TEST(DocumentPropertiesTables, SizesParseAsUnsignedNumbersWithThousandsSeparators) {
  // -1 marks a text that must be refused. 4294967296 is 2^32, one more than 32 bits hold, so it
  // must fail instead of wrapping to 0. A leading space or plus sign passes, a trailing space does
  // not.
  const std::pair<const char *, long long> cases[] = {
      {"1920", 1920}, {"1,920", 1920}, {" 640", 640}, {"+12", 12},
      {"-5", -1},     {"12px", -1},    {"640 ", -1},  {"", -1}, {"4294967296", -1},
  };
  for (const auto &[text, expected] : cases) {
    std::uint32_t value = 0;
    const bool parsed = QVDocumentPropertiesView::ParseUnsigned(text, value);
    EXPECT_EQ(parsed, expected >= 0) << "'" << text << "'";
    if (parsed) {
      EXPECT_EQ(value, static_cast<std::uint32_t>(expected)) << text;
    }
  }
}

TEST_F(DocumentPropertiesPage, TheRendererPopupOffersTheRegisteredBackEndsSortedByName) {
  // Registered after the fixture's page: a new page lists them.
  rdtest::FakeFactory gl3("GL3"), gl2("GL2"), dx9("DX9");
  Held<QVDocumentPropertiesView> fresh(new QVDocumentPropertiesView);
  EXPECT_EQ(fresh->rendererNames, (std::vector<std::string>{"DX9", "FAKE", "GL2", "GL3"}));
  EXPECT_EQ(Titles(*fresh->rendererPopup),
            (std::vector<std::string>{"DirectX 9", "FAKE", "OpenGL Compatibility", "OpenGL Core"}));
  EXPECT_EQ(fresh->rendererPopup->GetSelectedTitle(), "OpenGL Core") << "the back-end in use";

  // A choice is posted, not run inside the popup's delivery.
  fresh->SetDocument(doc.get());
  viewtest::Pick(*fresh->rendererPopup, "OpenGL Compatibility");
  EXPECT_EQ(app->GetRendererName(), "GL3");
  app->GetNotificationQueue().Dispatch();
  // The popup was given a title, yet the request carries the back-end's own name.
  EXPECT_EQ(posted.renderers, (std::vector<std::string>{"GL2"}));

  // A change of "general.renderer" selects the back-end in use again.
  app->mRendererName = "DX9";
  // SetString queues the configuration notification and Dispatch delivers it. The name in use is
  // changed beforehand, so the page finds the new one when it hears of the change.
  app->GetConfig().SetString("general.renderer", "DX9");
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(fresh->rendererPopup->GetSelectedTitle(), "DirectX 9");
}

TEST_F(DocumentPropertiesPage, BackEndsStillToBeProbedJoinThePopupOnceTheirProbesRan) {
  // Start-up leaves these probes until after the first frame: a page made
  // before then must not run them, and lists what passed once they ran.
  rdtest::FakeFactory es3("ES3"), es2("ES2");
  int probes = 0;
  v::RenderDevice::RegisterFactoryToProbe("ES3", &es3, [&] { ++probes; return true; });
  v::RenderDevice::RegisterFactoryToProbe("ES2", &es2, [&] { ++probes; return false; });
  Held<QVDocumentPropertiesView> fresh(new QVDocumentPropertiesView);
  EXPECT_EQ(probes, 0);
  EXPECT_EQ(fresh->rendererNames, (std::vector<std::string>{"FAKE"}));

  // The page renews its list when the notification is delivered, so the probes must have run by
  // then.
  v::RenderDevice::ProbePendingFactories();
  app->GetNotificationQueue().Post(new QVRenderersProbedNotification);
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(probes, 2);
  EXPECT_EQ(fresh->rendererNames, (std::vector<std::string>{"ES3", "FAKE"})) << "ES2 failed its probe";
  // Titles follow the order of the names: ES3 sorts before FAKE, although "OpenGL ES 3" would sort
  // after it.
  EXPECT_EQ(Titles(*fresh->rendererPopup), (std::vector<std::string>{"OpenGL ES 3", "FAKE"}));
}

TEST_F(DocumentPropertiesPage, TypedSizesApplyOnlyWhenBothParseAndFit) {
  page->SetDocument(doc.get());
  EXPECT_EQ(page->widthField->mText, "800");
  EXPECT_EQ(page->heightField->mText, "600");
  viewtest::Commit(*page->widthField, "1,920");
  EXPECT_EQ(doc->GetWidth(), 1920);
  EXPECT_EQ(page->widthField->mText, "1920");
  // The first three do not parse; 70000 and 0 do, but lie outside 1 to 16384. Both kinds must
  // leave the document alone and restore the field.
  for (const char *bad : {"-5", "12px", "640 ", "70000", "0"}) {
    SCOPED_TRACE(bad);
    qvtest::LogCapture::Get().Clear();
    viewtest::Commit(*page->widthField, bad);
    EXPECT_EQ(doc->GetWidth(), 1920);
    EXPECT_EQ(doc->GetHeight(), 600);
    EXPECT_EQ(page->widthField->mText, "1920") << "the document's size is back";
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
        std::string("Input refused: Width of the project takes a whole number from 1 to 16384, "
                    "not '") + bad + "'; it stays 1920."))
        << "said, with the size that holds";
  }
  // The width refusals logged above have to go, or the check that no width is named would find
  // them.
  qvtest::LogCapture::Get().Clear();
  viewtest::Commit(*page->heightField, "tall");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Height of the project takes"));
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("not 'tall'; it stays 600."));
  EXPECT_FALSE(qvtest::LogCapture::Get().Contains("Width of the project"))
      << "only the refused side is named";
  ChoosePreset(8);
  EXPECT_EQ(doc->GetWidth(), 640);
  EXPECT_EQ(doc->GetHeight(), 360);
  EXPECT_EQ(page->widthField->mText, "640");
  EXPECT_EQ(page->heightField->mText, "360");
}

TEST_F(DocumentPropertiesPage, FormatEnabledAndClearColourGoToTheDocument) {
  page->SetDocument(doc.get());
  EXPECT_EQ(page->formatPopup->GetSelectedName(), "17");
  viewtest::Pick(*page->formatPopup, "RGBA16F");
  EXPECT_EQ(doc->format, v::TextureFormat::RGBA16F);

  page->enabledCheckbox->SetChecked(false);
  page->enabledCheckbox->toggledEvent.Notify(page->enabledCheckbox);
  EXPECT_FALSE(doc->IsEnabled());
  doc->SetEnabled(true); // the document's event refreshes the box
  EXPECT_TRUE(page->enabledCheckbox->isChecked);

  // All four components are taken over, alpha included. These fractions are exact in binary, so
  // comparing for equality works.
  page->clearColorChooser->backgroundColor = {0.25f, 0.5f, 0.75f, 1.0f};
  page->clearColorChooser->colorChangedEvent.Notify(page->clearColorChooser);
  EXPECT_EQ(doc->clearColor, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(DocumentPropertiesPage, CommentsShowAStarAndTheButtonAsksForTheDialog) {
  page->SetDocument(doc.get());
  EXPECT_EQ(page->commentsButton->label->text, "Show");
  doc->comment = "hello";
  // comment is a plain member and assigning it raises no event, so the test notifies by hand to
  // make the page read it again.
  doc->commentsChanged.Notify(doc.get());
  EXPECT_EQ(page->commentsButton->label->text, "Show \033cffffff77\033\xE2\x98\x85\033c\033");
  doc->comment.clear();
  doc->commentsChanged.Notify(doc.get());
  EXPECT_EQ(page->commentsButton->label->text, "Show");
  Click(page->commentsButton);
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(posted.comments, 1);
}

TEST_F(DocumentPropertiesPage, WithoutADocumentTheValuesAreInertButTheButtonsAct) {
  page->SetDocument(doc.get());
  page->SetDocument(nullptr);
  EXPECT_EQ(page->widthField->mText, "");
  EXPECT_EQ(page->formatPopup->selectedIndex, -1);
  EXPECT_FALSE(page->enabledCheckbox->isChecked);
  // Each of these would show if the page still held the document: 1024 would replace the width of
  // 800, and preset 0 would make it 3840 by 2160.
  viewtest::Commit(*page->widthField, "1024");
  ChoosePreset(0);
  viewtest::Pick(*page->rendererPopup, 0);
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(doc->GetWidth(), 800) << "the document is no longer shown";
  EXPECT_TRUE(posted.renderers.empty());
  Click(page->commentsButton);
  app->GetNotificationQueue().Dispatch();
  EXPECT_EQ(posted.comments, 1);
}

TEST_F(DocumentPropertiesPage, TheFrameRateShowsOnlyForAnEnabledDocumentThatRenders) {
  modeltest::FakeTime time;
  // Created after the fake clock, so its measuring starts on the test's time; the fixture's
  // document was made before it.
  auto rendered = std::make_unique<QVDocument>();
  page->SetDocument(rendered.get());
  page->ShowFrameRate();
  EXPECT_EQ(page->fpsLabel->text, "") << "nothing rendered yet";
  // The rate is taken over windows of at least half a second. Thirty updates span 30 * 16694 =
  // 500820 microseconds, and 30 / 0.50082 gives 59.9; the remaining ten do not fill another
  // window.
  for (int frame = 0; frame < 40; ++frame) {
    time.Advance(16694); // 59.9 frames a second
    rendered->Update();
  }
  page->ShowFrameRate();
  EXPECT_EQ(page->fpsLabel->text, "59.9 fps");
  rendered->SetEnabled(false);
  page->ShowFrameRate();
  EXPECT_EQ(page->fpsLabel->text, "");
  // rendered is destroyed when this test's body ends, before TearDown resets the page, so the page
  // has to let go of it here.
  page->SetDocument(nullptr);
}

} // namespace

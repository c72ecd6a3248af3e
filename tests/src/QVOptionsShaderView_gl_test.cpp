// The Shader and Audio preference pages in the application: the evaluation
// choice and its description (which follows the store, not the click), the
// validation switch read as a number, and the audio panel's captions in
// the interface language.
#include "QVOptionsShaderView.h"

#include "QVOptionsAudioView.h"
#include "QVOptionsTestSupport.h"

#include "v/v_GUIAudioPreferences.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

namespace P = v::Pref;

class ShaderPage : public optionstest::OptionsTest {
protected:
  QVOptionsShaderView *OpenPage() {
    // The name selects the tab and the index fetches the page object. The result is null when no
    // dialog opened or when the page at that index is of another class, so each caller asserts on
    // it before use.
    return OpenOn<QVOptionsShaderView>("shader", QVOptionsView::SHADER);
  }
};

TEST_F(ShaderPage, TheDescriptionFollowsTheStoredChoiceAtTheNextPump) {
  Config().SetInt(P::ShaderEval, 1);
  QVOptionsShaderView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mDescriptionLabel->text, "Changes trigger re-compilation immediately");

  page->mEvalPopup->SetSelectedIndex(2);
  // The handler runs inside Notify: the store holds 2 on the next line, with no pump between. The
  // label still shows the text for choice 1 until Pump delivers the store's change notification.
  page->mEvalPopup->selectionChangedEvent.Notify(page->mEvalPopup);
  EXPECT_EQ(Config().GetInt(P::ShaderEval, -1), 2);
  EXPECT_EQ(page->mDescriptionLabel->text, "Changes trigger re-compilation immediately");
  Pump();
  EXPECT_EQ(page->mDescriptionLabel->text, "Changes trigger re-compilation after 1 second");

  // Changed elsewhere: the choice and the description move together.
  Config().SetInt(P::ShaderEval, 0);
  Pump();
  EXPECT_EQ(page->mEvalPopup->GetSelectedTitle(), "Manual");
  EXPECT_EQ(page->mDescriptionLabel->text, "Ctrl+R / F5 triggers re-compilation");

  // Out of range: no choice, no description.
  Config().SetInt(P::ShaderEval, 7);
  Pump();
  // Choices run from 0 to 2, so 7 is not clamped to the last one: the index becomes -1 and the
  // text of choice 0 is cleared.
  EXPECT_EQ(page->mEvalPopup->selectedIndex, -1);
  EXPECT_EQ(page->mDescriptionLabel->text, "");
}

TEST_F(ShaderPage, AStoredEvaluationOutOfRangeShowsNothingWhenBuilt) {
  Config().SetInt(P::ShaderEval, -3);
  // Built outside the dialog and never pumped, so what it shows comes from the constructor alone.
  // The earlier test reaches the same empty state through a notification, and from above the range
  // instead of below.
  auto *page = new QVOptionsShaderView;
  EXPECT_EQ(page->mEvalPopup->selectedIndex, -1);
  EXPECT_EQ(page->mDescriptionLabel->text, "");
  page->Release();
}

TEST_F(ShaderPage, ValidationIsTickedForAnyStoredNumberButZero) {
  QVOptionsShaderView *page = OpenPage();
  ASSERT_NE(page, nullptr);
  // Controls are looked up by preference key. The cast gives null both for a missing control and
  // for one of another class.
  auto *box = dynamic_cast<v::GUICheckbox *>(page->mControls.Find(P::ShaderValidatePre));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isChecked);
  EXPECT_EQ(box->title, "Pre-driver validation \033cffffff77\033(Experimental)\033c\033");
  // 5 rather than 1 shows that the number is compared with zero and not with one.
  Config().SetInt(P::ShaderValidatePre, 5);
  Pump();
  EXPECT_TRUE(box->isChecked);
  Config().SetInt(P::ShaderValidatePre, 0);
  Pump();
  EXPECT_FALSE(box->isChecked);
  // The state is set before the event is raised, as the handler is expected to store the box's new
  // state. No pump is needed to read it back.
  box->isChecked = true;
  box->toggledEvent.Notify(box);
  EXPECT_TRUE(Config().GetBool(P::ShaderValidatePre, false));
}

TEST_F(ShaderPage, EveryPageBuiltRebuildsTheDescriptionsInItsLanguage) {
  // The language must be stored before the page is built, because the constructor fills the static
  // descriptions from it. They are shared by all pages, so the second page below replaces the
  // Japanese texts with English ones.
  QVLanguage.store(1);
  auto *page = new QVOptionsShaderView;
  EXPECT_EQ(QVOptionsShaderView::sDescriptions[0], "Ctrl+R / F5 で実行");
  EXPECT_EQ(QVOptionsShaderView::sDescriptions[1], "自動で実行");
  EXPECT_EQ(QVOptionsShaderView::sDescriptions[2], "1 秒後に実行");
  EXPECT_EQ(page->mEvalPopup->GetSelectedTitle(), "自動");
  page->Release();
  QVLanguage.store(0);
  page = new QVOptionsShaderView;
  EXPECT_EQ(QVOptionsShaderView::sDescriptions[2], "Changes trigger re-compilation after 1 second");
  page->Release();
}

// Every text shown somewhere below the view, depth first.
void CollectTexts(const v::GUIView &view, std::vector<std::string> &texts) {
  if (const auto *label = dynamic_cast<const v::GUILabel *>(&view))
    texts.push_back(label->text);
  // A popup adds its selected title and its children are still walked, so a text may be listed
  // twice. The caller only asks whether a text is present.
  if (const auto *popup = dynamic_cast<const v::GUIPopup *>(&view))
    texts.push_back(popup->GetSelectedTitle());
  for (const v::GUIView *child : view.children)
    CollectTexts(*child, texts);
}

using AudioPage = optionstest::OptionsTest;

TEST_F(AudioPage, InJapaneseThePanelShowsJapaneseCaptionsFilledByThePanel) {
  // The buffer caption pairs a size with its duration: 512 samples at 44100 Hz last 512 / 44100 =
  // 0.0116 s, shown as 11.6 ms.
  const struct {
    std::int32_t language;
    std::vector<std::string> shown;
  } cases[] = {
      {0, {"Driver:", "Output channels:", "<< none >>", "512 samples (11.6 ms)"}},
      {1, {"ドライバ:", "出力チャンネル:", "<< なし >>", "512 サンプル (11.6 ミリ秒)"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    QVLanguage.store(c.language);
    auto *page = new QVOptionsAudioView;
    ASSERT_NE(page->mAudioPreferences, nullptr);
    std::vector<std::string> texts;
    CollectTexts(*page, texts);
    for (const std::string &text : c.shown)
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    page->Release();
  }
  // The caption table is static and still holds the Japanese set from the last case. The fixture's
  // TearDown puts the English one back for later tests.
  EXPECT_EQ(v::GUIAudioPreferences::Labels().size(), 10u);
}

} // namespace

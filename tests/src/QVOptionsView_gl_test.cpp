// The preferences dialog in the application: its texts in both interface
// languages, one dialog kept for the whole run with the tab last shown, and
// building it writes nothing.
#include "QVOptionsTestSupport.h"

#include "QVOptionsGeneralView.h"
#include "QVStrings.h"

#include "v/v_GUIButton.h"
#include "v/v_GUIHyperlink.h"
#include "v/v_GUILabel.h"
#include "v/v_GUISection.h"
#include "v/v_GUITabBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using optionstest::OptionsTest;

struct Release {
  void operator()(v::GUIView *view) const { view->Release(); }
};

TEST_F(OptionsTest, TitlesFollowTheInterfaceLanguageChosenAtStart) {
  const struct {
    std::int32_t language;
    const char *title, *done, *language_section;
    std::vector<std::string> tabs;
  } cases[] = {
      {0,
       "Preferences",
       "Done",
       "Language \033cffffff77\033(Requires restart)\033c\033",
       {"General", "Editor", "Output", "Shader", "MIDI", "Audio"}},
      {1,
       "環境設定",
       "完了",
       "言語 \033cffffff77\033(要再起動)\033c\033",
       {"一般", "エディター", "出力", "シェーダー", "MIDI", "オーディオ"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.language);
    QVLanguage.store(c.language);
    std::unique_ptr<QVOptionsView, Release> view(new QVOptionsView);
    EXPECT_EQ(view->titleLabel->text, c.title);
    EXPECT_EQ(view->okButton->label->text, c.done);
    ASSERT_EQ(view->tabPanel->GetTabCount(), c.tabs.size());
    for (std::size_t i = 0; i < c.tabs.size(); ++i)
      EXPECT_EQ(view->tabPanel->tabBar->GetTabTitle(i), c.tabs[i]) << i;
    auto *general = dynamic_cast<QVOptionsGeneralView *>(view->GetPage(QVOptionsView::GENERAL));
    ASSERT_NE(general, nullptr);
    auto *section = dynamic_cast<v::GUISection *>(general->children.front());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->titleLabel->text, c.language_section);
  }
}

TEST_F(OptionsTest, OneDialogIsKeptAndReopensOnTheLastTabWithoutWritingAnything) {
  QVOptionsView *first = Open();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gui->GetModalView(), first);
  EXPECT_EQ(first->tabPanel->selectedIndex, QVOptionsView::GENERAL);
  SelectTab(QVOptionsView::SHADER);

  // Escape closes it; the next request shows the same dialog on that tab.
  display->Key(GLFW_KEY_ESCAPE);
  Pump();
  EXPECT_EQ(gui->GetModalView(), nullptr);
  EXPECT_EQ(Open(), first);
  EXPECT_EQ(first->tabPanel->selectedIndex, QVOptionsView::SHADER);

  // A request naming a page selects it; the audio action selects tab 5.
  Open("editor");
  EXPECT_EQ(first->tabPanel->selectedIndex, QVOptionsView::EDITOR);
  Open("no such page");
  EXPECT_EQ(first->tabPanel->selectedIndex, QVOptionsView::EDITOR);
  app->ShowAudioPreferences();
  EXPECT_EQ(app->mOptionsView, first);
  EXPECT_EQ(first->tabPanel->selectedIndex, QVOptionsView::AUDIO);

  Pump();
  EXPECT_EQ(changes->Total(), 0) << "showing the pages stored nothing";
}

// The labels of a view's tree that show in the rectangle (root
// coordinates): visible, with text, and not the deliberately faint links.
void VisibleLabels(v::GUIView &view, const glm::vec4 &area, std::vector<v::GUILabel *> &out) {
  if (!view.GetFlag(v::GUIViewFlag::Visible))
    return;
  auto *label = dynamic_cast<v::GUILabel *>(&view);
  if (label != nullptr && !label->text.empty() &&
      dynamic_cast<v::GUIHyperlink *>(&view) == nullptr) {
    const glm::vec2 p = view.ConvertPointToRoot({view.frame.x, view.frame.y});
    if (p.x >= area.x && p.y >= area.y && p.x + view.frame.z <= area.x + area.z &&
        p.y + view.frame.w <= area.y + area.w)
      out.push_back(label);
  }
  for (v::GUIView *child : view.children)
    VisibleLabels(*child, area, out);
}

// Every label a page shows where the page can be seen is drawn as text: its
// rectangle holds pixels well lighter than its darkest ones.
TEST_F(OptionsTest, EveryPageDrawsItsLabelsReadably) {
  QVOptionsView *dialog = Open();
  ASSERT_NE(dialog, nullptr);
  for (std::int32_t tab = 0; tab < QVOptionsView::PAGE_COUNT; ++tab) {
    SCOPED_TRACE(tab);
    SelectTab(tab);
    const qvtest::ViewSnapshot shot = Draw("page_" + std::to_string(tab));
    v::GUIView *viewport = dialog->GetPage(tab)->parent;
    ASSERT_NE(viewport, nullptr);
    const glm::vec2 origin = viewport->ConvertPointToRoot({viewport->frame.x, viewport->frame.y});
    std::vector<v::GUILabel *> labels;
    VisibleLabels(*dialog->GetPage(tab), {origin.x, origin.y, viewport->frame.z, viewport->frame.w},
                  labels);
    EXPECT_GE(labels.size(), 2u);
    for (const v::GUILabel *label : labels) {
      const glm::vec2 p = label->ConvertPointToRoot({label->frame.x, label->frame.y});
      float darkest = 1.0f, lightest = 0.0f;
      for (float y = p.y; y < p.y + label->frame.w; y += 1.0f)
        for (float x = p.x; x < p.x + label->frame.z; x += 1.0f) {
          const glm::vec4 c = shot.At(x, y);
          const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
          darkest = std::min(darkest, luma);
          lightest = std::max(lightest, luma);
        }
      EXPECT_GT(lightest - darkest, 0.3f) << label->text;
    }
  }
}

} // namespace

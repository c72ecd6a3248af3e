/*
 * Reshapes the base dialog into a fixed-size window of tabbed pages. The constructor reuses the
 * base's header, buttons and content holder, and puts a separator and the tab panel into the
 * content. AddPage wraps each page in a scroll panel before making its tab, and SelectPage and
 * GetPage undo that wrapping to reach the page itself.
 */
#include "v/v_GUIDialogPreferences.h"

#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIScrollPanel.h"
#include "v/v_GUITabPanel.h"

namespace v {

namespace {
const glm::vec4 kDarkGrey{0.17f, 0.17f, 0.17f, 1.0f};
} // namespace

GUIDialogPreferences::GUIDialogPreferences() {
  // Fixed size, whatever the parent's layout says.
  SetSize({550.0f, 500.0f});
  SetSizeMode({GUISizeMode::NONE, GUISizeMode::NONE, 1.0f, 1.0f});
  SetTitle("Preferences");

  // The title centred in the header.
  auto *headerStack = new GUILayoutStack;
  headerStack->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  headerStack->SetDefaultAlignment({GUIAlignment::CENTER, GUIAlignment::MIDDLE});
  // Takes the place of the left-aligned row layout that the base constructor gave the header.
  headerView->SetLayout(headerStack);

  // One button.
  cancelButton->SetVisible(false);
  otherButton->SetVisible(false);
  SetButtonTitle(GUIDialogButton::OK, "Done");

  // The content starts right under the header: its top margin takes back
  // the spacing the dialog's column puts between them.
  contentView->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  // Here layout is the base's column, whose spacing of 20 gives a margin of -20. Reading the value
  // keeps the two in step if the base's spacing changes.
  contentView->SetMargins({-layout->spacing.y, 0.0f, 0.0f, 0.0f});

  // A separator line over the tab panel.
  auto *pages = new GUIView;
  auto *column = new GUILayoutVertical;
  pages->SetLayout(column);
  pages->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  SetContentView(pages);
  pages->Release();

  auto *separator = new GUIView;
  separator->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
  separator->SetHeight(scale);
  separator->backgroundColor = kDarkGrey;
  pages->AddView(separator);
  separator->Release();

  tabPanel = new GUITabPanel;
  tabPanel->name = "tabPanel";
  tabPanel->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  tabPanel->SetTabPosition(GUITabPosition::LEFT);
  tabPanel->tabBar->backgroundColor = kDarkGrey;
  pages->AddView(tabPanel);
  tabPanel->Release();
}

GUIDialogPreferences::~GUIDialogPreferences() = default;

// The scroll panels all share one name, so SelectPage goes by the name of the page inside; set
// that on the page, since the title is not compared.
void GUIDialogPreferences::AddPage(const std::string &title, GUIView *page) {
  auto *scroll = new GUIScrollPanel;
  scroll->name = "scrollView";
  scroll->SetContentView(page);
  tabPanel->AddTab(title, scroll);
  scroll->Release();
}

void GUIDialogPreferences::SelectPage(const std::string &name) {
  if (name.empty())
    return;
  for (std::size_t i = 0; i < tabPanel->GetTabCount(); ++i) {
    auto *scroll = dynamic_cast<GUIScrollPanel *>(tabPanel->GetTabView(i));
    // A tab whose view is not a scroll panel, or whose panel is empty, is passed over. With pages
    // named a, b and b, asking for b selects index 1.
    if (scroll && scroll->contentView && scroll->contentView->name == name) {
      tabPanel->SelectTab(static_cast<std::int32_t>(i));
      return;
    }
  }
}

GUIView *GUIDialogPreferences::GetPage(std::int32_t index) const {
  // With three tabs, 2 is the last valid index; 3 and -1 both give null.
  if (index < 0 || static_cast<std::size_t>(index) >= tabPanel->GetTabCount())
    return nullptr;
  auto *scroll =
      dynamic_cast<GUIScrollPanel *>(tabPanel->GetTabView(static_cast<std::size_t>(index)));
  // The tree keeps its ownership of the page, so a caller that stores the pointer needs its own
  // reference. A tab without a scroll panel gives null.
  return scroll ? scroll->contentView : nullptr;
}

} // namespace v

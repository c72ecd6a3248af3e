/*
 * Lets the user walk a catalogue of samples and links as a list of buttons, one folder deep, and
 * pick one entry. Rebuild empties the list and refills it through AddEntry from whatever
 * mCatalogue returns for mCategory. The list buttons and Cancel all report to OnButton, which
 * either changes mCategory and rebuilds, or passes the choice to mChoose and closes. A list
 * button's view name carries its meaning from one step to the other: empty for a folder, otherwise
 * the entry's own name.
 */
#include "QVStockBrowserView.h"

#include "QVRootView.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIScrollPanel.h"

#include <algorithm>

namespace {

constexpr v::GUISizeMode kFillBoth{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};

bool IsWebLink(const std::string &name) {
  return name.size() >= 4 && name.compare(0, 4, "http") == 0;
}

} // namespace

QVStockBrowserView::QVStockBrowserView() {
  name = "stockBrowser";
  backgroundColor = {0.21f, 0.21f, 0.21f, 1.0f};
  SetSizeMode(kFillBoth);
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  column->SetPadding({0.0f, 0.0f, 1.0f, 0.0f});
  SetLayout(column);

  auto *scroll = new v::GUIScrollPanel;
  scroll->SetSizeMode(kFillBoth);
  mEntries = new v::GUIView;
  mEntries->name = "entries";
  mEntries->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *list = new v::GUILayoutVertical;
  list->SetSpacing({0.0f, 1.0f});
  list->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  mEntries->SetLayout(list);
  scroll->SetContentView(mEntries);
  // The scroll panel holds its own reference after SetContentView, so the creator's reference is
  // given up here; mEntries stays usable only as long as the panel keeps the view.
  mEntries->Release();
  AddView(scroll);
  scroll->Release();

  mCancelButton = new v::GUIButton;
  mCancelButton->name = "cancel";
  mCancelButton->label->SetText(QVText(kCancel));
  mCancelButton->offBackgroundColor = {0.25f, 0.25f, 0.25f, 1.0f};
  mCancelButton->UpdateColors();
  mCancelButton->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  mCancelButton->SetHeight(28.0f);
  mCancelButton->clickedEvent.AddHandler(
      v::EventHandler<QVStockBrowserView, bool>(this, &QVStockBrowserView::OnButton));
  AddView(mCancelButton);
  mCancelButton->Release();

  // mCatalogue is still unset here, so this first pass leaves the list empty; the owner has to
  // call Rebuild after setting it.
  Rebuild();
}

QVStockBrowserView::~QVStockBrowserView() = default;

void QVStockBrowserView::Rebuild() {
  mEntries->RemoveAllViews();
  if (!mCategory.empty())
    AddEntry("..", "");
  const std::vector<Entry> catalogue = mCatalogue ? mCatalogue() : std::vector<Entry>{};
  std::vector<std::string> folders;
  // At the top level, rows with the categories "", "A", "A", "B" give one entry, folder A and
  // folder B: the third row finds A already in folders. Inside "A" only the two A rows are added.
  for (const Entry &entry : catalogue) {
    if (entry.category == mCategory) {
      if (entry.name != "separator")
        AddEntry(entry.title, entry.name);
    } else if (mCategory.empty() &&
               std::find(folders.begin(), folders.end(), entry.category) == folders.end()) {
      folders.push_back(entry.category);
      AddEntry(entry.category, "");
    }
  }
}

void QVStockBrowserView::AddEntry(const std::string &title, const std::string &entryName) {
  auto *button = new v::GUIButton;
  auto *row = new v::GUILayoutHorizontal;
  row->SetDefaultSizeMode(kFillBoth);
  button->SetLayout(row);
  button->SetHeight(28.0f);
  button->label->textAlignment = {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE};
  button->label->SetText(title);
  button->name = entryName;
  button->clickedEvent.AddHandler(
      v::EventHandler<QVStockBrowserView, bool>(this, &QVStockBrowserView::OnButton));
  mEntries->AddView(button);

  auto *icon = new v::GUILabel;
  icon->name = "icon";
  // Without an application or a valid icon font index the label keeps its default font.
  if (Quorvane *app = Quorvane::GetInstance())
    if (app->mFontIcons >= 0)
      icon->font = app->mFontIcons;
  icon->textAlignment = {v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE};
  icon->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  icon->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  icon->SetWidth(28.0f);
  icon->SetText(entryName.empty()       ? "\xEE\xA4\xAF"  // U+E92F folder
                : IsWebLink(entryName) ? "\xE2\x86\x97"  // U+2197 arrow
                                       : "\xEE\xA4\xA4"); // U+E924 sample
  button->AddViewFirst(icon);
  icon->Release();
  button->Release();
}

bool QVStockBrowserView::OnButton(void *sender, bool &pressed) {
  if (pressed)
    return true;
  auto *button = static_cast<v::GUIButton *>(sender);
  if (button == mCancelButton) {
    Close();
  } else if (button->name.empty()) {
    // A folder's title doubles as its category key, and ".." leads back to the top level. The text
    // is copied before Rebuild, which removes this button from the list.
    mCategory = button->label->text == ".." ? std::string() : button->label->text;
    Rebuild();
  } else {
    const std::string chosen = button->name; // the rebuild below may drop the button
    if (mChoose)
      mChoose(chosen);
    Close();
  }
  return true;
}

void QVStockBrowserView::Close() {
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr && app->mRootView != nullptr)
    app->mRootView->ShowStockBrowser(false);
  else
    SetVisible(false);
}

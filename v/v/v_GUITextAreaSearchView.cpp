#include "v/v_GUITextAreaSearchView.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextAreaSearchViewTextField.h"
#include "v/v_GUITheme.h"

#include <initializer_list>

namespace v {

namespace {

using RequestHandler = EventHandler<GUITextAreaSearchView, bool>;
using BarHandler = EventHandler<GUITextAreaSearchView, VoidEventArg>;

constexpr GUIInsets kOne{1.0f, 1.0f, 1.0f, 1.0f};

// Appends a child and hands the creation reference to the parent.
template <class View> View *Add(GUIView &parent, View *child) {
  parent.AddView(child);
  child->Release();
  return child;
}

// A row of the bar: 25 high, its children side by side filling it.
GUIView *MakeRow() {
  auto *row = new GUIView;
  row->SetHeight(25.0f);
  auto *layout = new GUILayoutHorizontal;
  layout->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 1.0f, 1.0f});
  layout->SetSpacing({3.0f, 0.0f});
  layout->SetPadding(kOne);
  row->SetLayout(layout);
  return row;
}

// The buttons' group: three times the field's share of the row; its
// children keep their widths and fill its height.
GUIView *MakeGroup() {
  auto *group = new GUIView;
  group->SetSizeMode({GUISizeMode::FILL, GUISizeMode::FILL, 3.0f, 1.0f});
  auto *layout = new GUILayoutHorizontal;
  layout->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  layout->SetSpacing({2.0f, 0.0f});
  group->SetLayout(layout);
  return group;
}

GUIButton *MakeIconButton(std::int32_t icon, float width, const glm::vec2 &iconSize) {
  auto *button = new GUIButton;
  button->SetWidth(width);
  auto *mark = new GUIStandardIcon(icon);
  mark->name = "icon";
  mark->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FIXED, 1.0f, 1.0f});
  mark->SetSize(iconSize);
  Add(*button, mark);
  return button;
}

GUIButton *MakeTextButton(const std::string &title, float width) {
  auto *button = new GUIButton;
  button->SetWidth(width);
  button->label->SetText(title);
  return button;
}

} // namespace

GUITextAreaSearchView::GUITextAreaSearchView(GUITextArea *area) : mTextArea(area) {
  // The bar: hidden, its rows stacked, filling the owner's width.
  glm::vec4 background = GUITheme::Instance().GetColor("panelList.header.background");
  background.a = 1.0f;
  backgroundColor = background;
  SetFlag(GUIViewFlag::Focusable, true);
  SetVisible(false);
  auto *layout = new GUILayoutVertical;
  layout->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::FIXED, 1.0f, 1.0f});
  layout->SetPadding(kOne);
  SetLayout(layout);
  SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});

  // The find row: field, buttons and check box, close button.
  mFindRow = Add(*this, MakeRow());
  mFindRow->name = "findRow";
  mFindField = Add(*mFindRow, new GUITextAreaSearchViewTextField(area, true));
  mFindField->name = "findField";
  GUIView *findGroup = Add(*mFindRow, MakeGroup());
  mNextButton = Add(*findGroup, MakeIconButton(GUIStandardIcon::TRIANGLE_DOWN, 20.0f, {4, 3}));
  mNextButton->name = "next";
  mPreviousButton =
      Add(*findGroup, MakeIconButton(GUIStandardIcon::TRIANGLE_UP, 20.0f, {4, 3}));
  mPreviousButton->name = "previous";
  auto *separator = Add(*findGroup, new GUIView);
  separator->SetWidth(1.0f);
  separator->SetMargins({0.0f, 0.0f, 5.0f, 5.0f});
  separator->backgroundColor = {1.0f, 1.0f, 1.0f, 0.5f};
  mMatchCaseCheckbox = Add(*findGroup, new GUICheckbox(area && area->mSearchMatchCase));
  mMatchCaseCheckbox->name = "matchCase";
  mMatchCaseCheckbox->title = "Match Case";
  mMatchCaseCheckbox->SetMargins({3.0f, 3.0f, 0.0f, 0.0f});
  mMatchCaseCheckbox->SetWidth(100.0f);
  mCloseButton = Add(*mFindRow, MakeIconButton(GUIStandardIcon::CROSS, 17.0f, {4, 4}));
  mCloseButton->name = "close";
  mCloseButton->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});

  // The replace row, ending where the find row ends.
  mReplaceRow = Add(*this, MakeRow());
  mReplaceRow->name = "replaceRow";
  mReplaceField = Add(*mReplaceRow, new GUITextAreaSearchViewTextField(area, false));
  mReplaceField->name = "replaceField";
  GUIView *replaceGroup = Add(*mReplaceRow, MakeGroup());
  mReplaceButton = Add(*replaceGroup, MakeTextButton("Replace", 80.0f));
  mReplaceButton->name = "replace";
  mReplaceAllButton = Add(*replaceGroup, MakeTextButton("Replace All", 80.0f));
  mReplaceAllButton->name = "replaceAll";
  auto *spacer = Add(*mReplaceRow, new GUIView);
  spacer->SetSizeMode({GUISizeMode::FIXED, GUISizeMode::FILL, 1.0f, 1.0f});
  spacer->SetWidth(17.0f);

  // Subscriptions.
  if (area) {
    mAreaAlive = &area->mSearchDismissedEvent;
    area->mSearchRequestedEvent.AddHandler(
        RequestHandler(this, &GUITextAreaSearchView::OnSearchRequested));
    area->mSearchDismissedEvent.AddHandler(
        BarHandler(this, &GUITextAreaSearchView::OnSearchDismissed));
  }
  for (GUITextAreaSearchViewTextField *field : {mFindField, mReplaceField})
    field->mEditEndedEvent.AddHandler(BarHandler(this, &GUITextAreaSearchView::OnFieldCommitted));
  for (GUIButton *button :
       {mNextButton, mPreviousButton, mCloseButton, mReplaceButton, mReplaceAllButton})
    button->clickedEvent.AddHandler(RequestHandler(this, &GUITextAreaSearchView::OnButton));
  // A press on a button or the check box leaves the keys where they were:
  // a button cannot take them, so as the focus they would go nowhere (no
  // typing, Enter, F3, Escape or undo after "Next" or "Replace All"), and
  // the close button's dismissal, finding the focus outside the bar, would
  // not give it back to the area.
  for (GUIView *control : std::initializer_list<GUIView *>{
           mNextButton, mPreviousButton, mMatchCaseCheckbox, mCloseButton, mReplaceButton,
           mReplaceAllButton})
    control->SetFlag(GUIViewFlag::Focusable, false);
  mMatchCaseCheckbox->toggledEvent.AddHandler(
      BarHandler(this, &GUITextAreaSearchView::OnMatchCaseToggled));
}

GUITextAreaSearchView::~GUITextAreaSearchView() {
  // The children die with the bar; the area may outlive it.
  if (GUITextArea *area = GetTextArea()) {
    area->mSearchRequestedEvent.RemoveHandler(
        RequestHandler(this, &GUITextAreaSearchView::OnSearchRequested));
    area->mSearchDismissedEvent.RemoveHandler(
        BarHandler(this, &GUITextAreaSearchView::OnSearchDismissed));
  }
}

GUITextArea *GUITextAreaSearchView::GetTextArea() const {
  return mAreaAlive.Get() ? mTextArea : nullptr;
}

bool GUITextAreaSearchView::OnSearchRequested(void *, bool &replace) {
  GUITextArea *area = GetTextArea();
  if (!area)
    return false;
  SetVisible(true);
  mReplaceRow->SetVisible(replace);
  area->mSearchAnchor = area->GetCursorOffset();
  if (area->HasSelection()) {
    const std::string selected = area->GetSelectedText();
    mFindField->SetText(selected);
    area->SetSearchText(selected);
  }
  // The GUI root that holds the bar: the editor's window.
  if (GUI *gui = GetGUI())
    gui->SetFocus(mFindField);
  mFindField->SelectAll();
  return false;
}

bool GUITextAreaSearchView::OnSearchDismissed(void *, VoidEventArg &) {
  SetVisible(false);
  GUI *gui = GetGUI();
  GUITextArea *area = GetTextArea();
  if (gui && area) {
    GUIView *focus = gui->GetFocus();
    if (focus == this || focus == mFindField || focus == mReplaceField)
      gui->SetFocus(area);
  }
  return false;
}

bool GUITextAreaSearchView::OnButton(void *sender, bool &pressed) {
  GUITextArea *area = GetTextArea();
  if (!pressed || !area)
    return true;
  if (sender == mNextButton) {
    area->FindNext();
  } else if (sender == mPreviousButton) {
    area->FindPrevious();
  } else if (sender == mCloseButton) {
    area->mSearchDismissedEvent.Notify(area);
  } else if (sender == mReplaceButton) {
    area->Replace(mFindField->GetText(), mReplaceField->GetText());
  } else if (sender == mReplaceAllButton) {
    area->ReplaceAll(mFindField->GetText(), mReplaceField->GetText());
  }
  return true;
}

bool GUITextAreaSearchView::OnMatchCaseToggled(void *sender, VoidEventArg &) {
  GUITextArea *area = GetTextArea();
  if (sender != mMatchCaseCheckbox || !area)
    return true;
  // An empty search text makes the next search a new one under the new rule.
  area->mSearchText.clear();
  area->mSearchMatchCase = mMatchCaseCheckbox->isChecked;
  area->Search(mFindField->GetText());
  return true;
}

bool GUITextAreaSearchView::OnFieldCommitted(void *sender, VoidEventArg &) {
  GUITextArea *area = GetTextArea();
  if (!area)
    return true;
  if (sender == mFindField)
    area->Search(mFindField->GetText());
  else if (sender == mReplaceField)
    area->Replace(mFindField->GetText(), mReplaceField->GetText());
  return true;
}

} // namespace v

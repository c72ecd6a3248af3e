/*
 * Builds the two panes of a mapping page, table above and log below, and carries what the user
 * does there to the engine through virtual methods that derived pages supply. Derived constructors
 * call SetMonitor to fill the lower pane and subscribe OnMappingsChanged to their own change
 * event. From there an update either runs UpdateList straight away or marks the table stale until
 * the event queue delivers OnDeferredUpdate. User edits are wrapped in Deferring to take the
 * second way, so that the table is not rebuilt under the view that is reporting the edit.
 */
#include "QVMappingPage.h"

#include "QVMapping.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutRows.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIList.h"
#include "v/v_GUIListModelSorter.h"
#include "v/v_GUILogView.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextField.h"
#include "v/v_NaturalCompare.h"

#include <Poco/Format.h>
#include <Poco/Timestamp.h>

#include <algorithm>

namespace {

using Page = QVMappingPage;

constexpr v::GUISizeMode kFillBoth{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f};
constexpr glm::vec4 kToolbarColor{0.22f, 0.22f, 0.22f, 1.0f};
constexpr glm::vec4 kLearnOnColor{1.0f, 1.0f, 0.0f, 1.0f};
constexpr glm::vec4 kLearnOnTextColor{0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kKeyBackspace = 259;
constexpr int kKeyDelete = 261;

// The text a cell shows: a label's text, a text field's, a pop-up's
// selected title, or the shown texts of a composite cell's parts.
std::string ShownText(const v::GUIView *cell) {
  if (cell == nullptr)
    return {};
  if (const auto *label = dynamic_cast<const v::GUILabel *>(cell))
    return label->text;
  if (const auto *field = dynamic_cast<const v::GUITextField *>(cell))
    return field->GetText();
  if (const auto *popup = dynamic_cast<const v::GUIPopup *>(cell))
    return popup->GetSelectedTitle();
  // A composite cell joins its parts with one space, and an empty part adds none: parts "A", "1"
  // and "60" give "A 1 60", while an empty last part gives "A 1".
  std::string text;
  for (const v::GUIView *part : cell->children) {
    const std::string shown = ShownText(part);
    if (!text.empty() && !shown.empty())
      text += ' ';
    text += shown;
  }
  return text;
}

// Orders rows by the text the sort column shows, in natural order: the
// label columns as the text sorter does, the MESSAGE cell by type name,
// channel and number, the MODE pop-up by its title.
class ShownTextSorter : public v::GUIListModelSorter {
public:
  void Sort(std::vector<v::GUIView *> &rows, std::int32_t column, bool ascending) override {
    const auto key = [column](const v::GUIView *row) {
      return column >= 0 && static_cast<std::size_t>(column) < row->children.size()
                 ? ShownText(row->children[static_cast<std::size_t>(column)])
                 : std::string();
    };
    std::sort(rows.begin(), rows.end(), [&key](v::GUIView *a, v::GUIView *b) {
      return v::NaturalCompare(key(a), key(b)) < 0;
    });
    // Descending order reverses the sorted rows instead of negating the comparison, which would
    // call equal rows less than each other and break the strict ordering std::sort needs.
    if (!ascending)
      std::reverse(rows.begin(), rows.end());
  }
};

v::GUICheckbox *NewCheckbox(const char *title, bool checked, const glm::vec2 &size) {
  auto *box = new v::GUICheckbox(checked);
  box->title = title;
  box->checkMark->insets = {1.5f, 1.5f, 1.5f, 1.5f};
  box->SetSize(size);
  return box;
}

v::GUIButton *NewButton(const char *text, const glm::vec2 &size) {
  auto *button = new v::GUIButton;
  button->label->SetText(text);
  button->SetSize(size);
  return button;
}

// Adds the view to the parent, which keeps the only reference.
template <class View> View *AddOwned(v::GUIView *parent, View *view) {
  // The view arrives with the reference from new and AddView takes another; Release gives up the
  // first. The returned pointer is borrowed and lives as long as the parent keeps the view.
  parent->AddView(view);
  view->Release();
  return view;
}

} // namespace

QVMappingPage::QVMappingPage(bool enabled, bool sortable, const char *sourceTitle,
                             const char *inputTitle) {
  // Stacked panes, the table above the monitor.
  SetFlag(v::GUIViewFlag::ClipChildren, true);
  SetVertical(1);
  SetSplitPosition(0.65f);
  SetSizeMode(kFillBoth);

  // The list pane: toolbar over the table.
  mListPane = new v::GUIView;
  auto *column = new v::GUILayoutVertical;
  column->SetDefaultSizeMode(kFillBoth);
  mListPane->SetLayout(column);
  AddOwned(mListPane, NewToolbar(enabled));

  mList = new v::GUIList;
  mList->SetSorter(new ShownTextSorter);
  mList->sortEnabled = sortable;
  std::int32_t index = 0;
  for (const auto &[title, width] : {std::pair{sourceTitle, 200.0f}, std::pair{inputTitle, 200.0f},
                                     std::pair{"TARGET", 150.0f}, std::pair{"MODE", 100.0f}}) {
    mList->AddColumn(title, true);
    mList->SetColumnWidth(index++, width);
  }
  // The panel is narrower than the four preferred widths: every column
  // stays in view, shrunk alike, its texts shortened with "…" (the user
  // can still drag a column wider).
  mList->SetFitColumns(true);
  mList->Sort();
  mList->keyEvent.AddHandler(
      v::EventHandler<Page, v::Display::KeyEventData>(this, &Page::OnListKey));
  AddOwned(mListPane, mList);

  firstPane->RemoveAllViews();
  AddOwned(firstPane, mListPane);

  // The monitor pane: its toolbar; the monitor follows (SetMonitor).
  monitorPane_ = new v::GUIView;
  auto *stack = new v::GUILayoutVertical;
  stack->SetDefaultSizeMode(kFillBoth);
  monitorPane_->SetLayout(stack);
  AddOwned(monitorPane_, NewMonitorToolbar());

  secondPane->RemoveAllViews();
  AddOwned(secondPane, monitorPane_);

  if (Quorvane *app = Quorvane::GetInstance())
    deferredUpdate_.SetEventQueue(&app->GetEventQueue());
  deferredUpdate_.AddHandler(
      v::EventHandler<Page, v::VoidEventArg>(this, &Page::OnDeferredUpdate));

  // Learn mode is the engine's, switched from any page.
  if (QVMapping *engine = GetEngine()) {
    // The button was made in NewToolbar above, so it can take the engine's present state; later
    // switches arrive through the event.
    mLearnButton->SetOn(engine->IsLearnMode());
    engine->LearnModeChanged.AddHandler(
        v::EventHandler<Page, bool>(this, &Page::OnLearnModeChanged));
  }
}

QVMappingPage::~QVMappingPage() {
  if (QVMapping *engine = GetEngine())
    engine->LearnModeChanged.RemoveHandler(
        v::EventHandler<Page, bool>(this, &Page::OnLearnModeChanged));
  deferredUpdate_.RemoveAllHandlers();
}

v::GUIView *QVMappingPage::NewToolbar(bool enabled) {
  auto *toolbar = new v::GUIView;
  toolbar->name = "toolbar";
  toolbar->backgroundColor = kToolbarColor;
  toolbar->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  toolbar->SetHeight(30.0f);
  auto *row = new v::GUILayoutHorizontal;
  row->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetDefaultAlignment({v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
  row->SetPadding({4.0f, 3.0f, 10.0f, 10.0f});
  row->SetSpacing({10.0f, 0.0f});
  toolbar->SetLayout(row);

  mEnabledBox = AddOwned(toolbar, NewCheckbox("Enabled", enabled, {80.0f, 23.0f}));
  mActivityBox = AddOwned(toolbar, NewCheckbox("Show Activity", false, {110.0f, 23.0f}));
  // A transparent filler takes the free width, which pushes the Learn button to the right end.
  auto *spacer = AddOwned(toolbar, new v::GUIView);
  spacer->SetSizeMode(kFillBoth);
  spacer->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  mLearnButton = AddOwned(toolbar, NewButton("Learn", {75.0f, 23.0f}));
  // The on state is set through SetOn, from the engine's learn mode, not by the click itself.
  mLearnButton->manualState = true;
  mLearnButton->onBackgroundColor = kLearnOnColor;
  // White would not read on yellow.
  mLearnButton->onTextColor = kLearnOnTextColor;
  mLearnButton->UpdateColors();

  for (v::GUICheckbox *box : {mEnabledBox, mActivityBox})
    box->toggledEvent.AddHandler(
        v::EventHandler<Page, v::VoidEventArg>(this, &Page::OnCheckboxToggled));
  mLearnButton->clickedEvent.AddHandler(
      v::EventHandler<Page, bool>(this, &Page::OnButtonClicked));
  return toolbar;
}

v::GUIView *QVMappingPage::NewMonitorToolbar() {
  auto *toolbar = new v::GUIView;
  toolbar->name = "monitorToolbar";
  toolbar->backgroundColor = kToolbarColor;
  toolbar->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *rows = new v::GUILayoutRows;
  rows->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  rows->SetPadding({4.0f, 4.0f, 10.0f, 10.0f});
  rows->SetSpacing({10.0f, 5.0f});
  toolbar->SetLayout(rows);

  auto *label = AddOwned(toolbar, new v::GUILabel("LOG"));
  label->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  label->SetSize({40.0f, 23.0f});
  mMonitorBox = AddOwned(toolbar, NewCheckbox("Enabled", false, {90.0f, 23.0f}));
  mMonitorBox->toggledEvent.AddHandler(
      v::EventHandler<Page, v::VoidEventArg>(this, &Page::OnCheckboxToggled));
  mMarkerButton = AddOwned(toolbar, NewButton("Marker", {90.0f, 23.0f}));
  mClearButton = AddOwned(toolbar, NewButton("Clear", {90.0f, 23.0f}));
  for (v::GUIButton *button : {mMarkerButton, mClearButton})
    button->clickedEvent.AddHandler(v::EventHandler<Page, bool>(this, &Page::OnButtonClicked));
  return toolbar;
}

// Called from derived constructors, once the base constructor has made monitorPane_. The caller
// keeps its own reference and releases it afterwards. A negative font index leaves the log's font
// as it was.
void QVMappingPage::SetMonitor(v::GUIView *monitor, v::GUILogView *log) {
  log_ = log;
  Quorvane *app = Quorvane::GetInstance();
  if (log_ != nullptr && app != nullptr && app->mFontMono >= 0)
    log_->SetFont(app->mFontMono);
  monitor->SetSizeMode(kFillBoth);
  monitorPane_->AddView(monitor);
}

QVMapping *QVMappingPage::GetEngine() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->GetMapping() : nullptr;
}

// The fallback for a record without a target equals the format below with two empty names:
// nothing, " / ", nothing, and a closing space.
std::string QVMappingPage::TargetText(const QVMappingTarget &record) {
  if (record.target == nullptr)
    return " /  ";
  return Poco::format("%s / %s ", record.target->GetMappableName(),
                      record.target->GetMappableFunctionName(record.function));
}

v::GUIPopup *QVMappingPage::NewModePopup(std::int32_t mode) {
  auto *popup = new v::GUIPopup;
  popup->AddItem("DIRECT", "");
  popup->AddItem("TOGGLE", "");
  // Any mode other than TOGGLE shows as DIRECT. The selection is made before the handler is
  // attached, so building a row does not count as a mode change by the user.
  popup->SetSelectedIndex(mode == QVMappingMode::TOGGLE ? 1 : 0);
  popup->selectionChangedEvent.AddHandler(
      v::EventHandler<Page, v::VoidEventArg>(this, &Page::OnModeChanged));
  return popup;
}

// --- handlers ----------------------------------------------------------------------------

bool QVMappingPage::OnCheckboxToggled(void *sender, v::VoidEventArg &) {
  // One handler serves the three boxes and tells them apart by the sender's address. The work is
  // done by virtual calls, so each page decides what its boxes do.
  if (sender == mEnabledBox)
    SetSourceEnabled(mEnabledBox->isChecked);
  else if (sender == mActivityBox)
    SetActivityShown(mActivityBox->isChecked);
  else if (sender == mMonitorBox)
    SetMonitorActive(mMonitorBox->isChecked);
  return true;
}

bool QVMappingPage::OnButtonClicked(void *sender, bool &pressed) {
  // The event carries a flag; acting only when it is false keeps a click that reports both values
  // from toggling learn mode twice.
  if (pressed)
    return true;
  if (sender == mLearnButton) {
    // Every page's button follows through OnLearnModeChanged.
    if (QVMapping *engine = GetEngine())
      engine->SetLearnMode(!engine->IsLearnMode());
  } else if (sender == mMarkerButton) {
    if (log_ != nullptr)
      log_->AddLine("MARKER", Poco::Timestamp());
  } else if (sender == mClearButton) {
    if (log_ != nullptr)
      log_->Clear();
  }
  return true;
}

// While operation runs, a change event that comes back from the engine meets deferUpdate_ set and,
// given a queue, only marks the table stale. Rebuilding right there would remove the row, or the
// pop-up in it, whose own event is still being handled.
template <class Operation> void QVMappingPage::Deferring(Operation operation) {
  deferUpdate_ = true;
  operation();
  deferUpdate_ = false;
}

bool QVMappingPage::OnListKey(void *, v::Display::KeyEventData &key) {
  if ((key.key != kKeyBackspace && key.key != kKeyDelete) || key.action != 0)
    return true;
  const v::GUIView *row = mList->GetRow(mList->selectedIndex);
  if (row == nullptr)
    return true;
  const std::uint64_t id = row->tags.GetUInt64("hash", 0);
  Deferring([&] { RemoveMapping(id); });
  return true;
}

bool QVMappingPage::OnModeChanged(void *sender, v::VoidEventArg &) {
  auto *popup = static_cast<v::GUIPopup *>(sender);
  // UpdateList puts the pop-up directly into the row, so its parent is the row that carries the
  // id.
  const v::GUIView *row = popup != nullptr ? popup->parent : nullptr;
  if (row == nullptr)
    return true;
  const std::uint64_t id = row->tags.GetUInt64("hash", 0);
  // The item index is passed on as the mode without conversion, so the order of the items in
  // NewModePopup matters: 0 is DIRECT, 1 is TOGGLE.
  const std::int32_t mode = popup->selectedIndex;
  Deferring([&] { SetMappingMode(id, mode); });
  return true;
}

bool QVMappingPage::OnMappingsChanged(void *, v::VoidEventArg &) {
  if (deferredUpdate_.GetEventQueue() == nullptr) {
    UpdateList();
    return false;
  }
  // The next delivery ends the run of changes.
  if (!updatePending_) {
    // Queued before the choice below, so a table marked stale has a delivery coming that will
    // rebuild it. The flag keeps it to one delivery per run of changes.
    updatePending_ = true;
    deferredUpdate_.Notify(this);
  }
  // With kImmediateUpdates equal to n, the first n counted changes after a delivery rebuild the
  // table at once, and change n + 1 onward only marks it stale. A change made under Deferring is
  // marked stale without being counted, since the left side already decides.
  if (deferUpdate_ || ++changesSinceDelivery_ > kImmediateUpdates) {
    stale_ = true;
    return false;
  }
  UpdateList();
  return false;
}

bool QVMappingPage::OnLearnModeChanged(void *, bool &on) {
  mLearnButton->SetOn(on);
  return false;
}

bool QVMappingPage::OnDeferredUpdate(void *, v::VoidEventArg &) {
  // The state is reset before UpdateList runs, so a change reported during the rebuild starts a
  // new run and queues a delivery of its own. If nothing was marked stale, the table is current
  // already and is left alone.
  updatePending_ = false;
  changesSinceDelivery_ = 0;
  if (stale_) {
    stale_ = false;
    UpdateList();
  }
  return true;
}

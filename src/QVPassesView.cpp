/*
 * Lists the document's passes as rows and turns clicks into calls on the document or on a pass.
 * Handlers do not repaint what they change: the model's events lead back to Refresh, which
 * rewrites the rows from the document. SetDocument links the view, and FollowDocument and
 * AttachPasses add or remove its handlers in step with that link. Clicked controls are told apart
 * by name and find their pass by the index tag that Refresh writes. Deletion takes two steps, with
 * the application's shared confirmation menu carrying the index and address of the pass between
 * them.
 */
#include "QVPassesView.h"

#include "QVParameterView.h"
#include "QVPass.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_Log.h"

#include <Poco/Types.h>

#include <cstdint>
#include <string>

namespace {

using Self = QVPassesView;
using VoidHandler = v::EventHandler<Self, v::VoidEventArg>;
using PassHandler = v::EventHandler<Self, QVPass *>;
using PairHandler = v::EventHandler<Self, QVDocument::PassPair>;
using ButtonHandler = v::EventHandler<Self, bool>;

// Tag key for a position in the document's pass list, used on the row controls and on the
// confirmation menu.
const char *const kIndex = "index";
// The pass the confirmation menu asks about, by address.
const char *const kAskedPass = "pass";

const glm::vec4 kOnColor{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kOffColor{0.35f, 0.35f, 0.35f, 1.0f};
// Also the width of the marks, the kind label and the delete button, which makes them square; the
// arrows take three quarters of it, 18.
constexpr float kRowHeight = 24.0f;

// Mapping functions of a pass.
constexpr std::int8_t kEnabledFunction = 1;
constexpr std::int8_t kSelectedFunction = 2;

// The menu belongs to the application, not to this view, and is null without an application, so
// callers test the result.
v::GUIMenu *ConfirmMenu() {
  Quorvane *app = Quorvane::GetInstance();
  return app != nullptr ? app->mConfirmMenu : nullptr;
}

// Hands the child over to the row: after Release the row's reference keeps it alive, and the
// returned pointer is not owned. A width of 0 makes the child stretch. The name matters later,
// since FindView and the click handlers go by it.
template <class View> View *Append(v::GUIView &row, View *child, const char *name, float width) {
  child->name = name;
  if (width > 0.0f) {
    child->SetWidth(width);
    child->SetSizeMode({v::GUISizeMode::FIXED, v::GUISizeMode::FILL, 1.0f, 1.0f});
  } else {
    child->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  }
  row.AddView(child);
  child->Release();
  return child;
}

// Starts in the off colour; Refresh sets the real one through SetMarkColor.
v::GUICheckbox *Mark(v::GUIView &row, const char *name) {
  auto *box = Append(row, new v::GUICheckbox(true), name, kRowHeight);
  box->manualState = true;
  box->checkMark->foregroundColor = kOffColor;
  return box;
}

v::GUIButton *Button(v::GUIView &row, const char *name, float width, const std::string &title,
                     std::int32_t textSize) {
  auto *button = Append(row, new v::GUIButton, name, width);
  button->label->SetText(title);
  button->label->textSize = textSize;
  return button;
}

// The tag holds a bare address, so it is right only for the pass the row shows now; Refresh writes
// it again whenever rows may have moved. The cast to QVMappable comes first because that base may
// lie at another address than the pass itself.
void TagForMapping(v::GUIView &control, const QVPass *pass, std::int8_t function) {
  control.tags["tag_map_target"] =
      static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(static_cast<const QVMappable *>(pass)));
  control.tags["tag_map_function"] = static_cast<Poco::Int8>(function);
  control.tags["tag_map_mode"] = 1;
}

void SetMarkColor(v::GUIView &row, const char *name, bool on) {
  if (auto *box = dynamic_cast<v::GUICheckbox *>(row.FindView(name)))
    box->checkMark->foregroundColor = on ? kOnColor : kOffColor;
}

} // namespace

// Makes no rows: Refresh creates them when a document has more passes than there are rows.
QVPassesView::QVPassesView() {
  name = "passes";
  SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *column = new v::GUILayoutVertical;
  column->SetSpacing({0.0f, 1.0f});
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  SetLayout(column);
}

QVPassesView::~QVPassesView() {
  // A focused field or a captured button can outlive the page.
  QVDetachControls(*this);
  // Removes the handlers on the document and its passes, which point at this view.
  SetDocument(nullptr);
  // The menu is the application's and can outlive this view, perhaps with a question still open;
  // an answer must not reach a deleted object.
  if (v::GUIMenu *menu = ConfirmMenu())
    menu->itemChosenEvent.RemoveHandler(VoidHandler(this, &Self::OnRemoveConfirmed));
}

// Builds a row without any pass data, which Refresh fills in. The children are appended from left
// to right, and their names are the keys used by Refresh, OnCheckboxToggled and OnRowButton, so a
// rename has to be made there too.
v::GUIView *QVPassesView::MakeRow() {
  auto *row = new v::GUIView;
  row->SetHeight(kRowHeight);
  auto *layout = new v::GUILayoutHorizontal;
  layout->SetSpacing({1.0f, 0.0f});
  layout->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetLayout(layout);

  const VoidHandler toggled(this, &Self::OnCheckboxToggled);
  const ButtonHandler clicked(this, &Self::OnRowButton);

  v::GUICheckbox *select = Mark(*row, "select");
  select->checkMark->kind = v::GUIStandardIcon::TRIANGLE_RIGHT;
  select->checkMark->insets = {2.0f, 2.0f, 2.0f, 2.0f};
  select->toggledEvent.AddHandler(toggled);

  auto *type = Append(*row, new v::GUILabel, "type", kRowHeight);
  type->textSize = 10;
  type->textAlignment = {v::GUIAlignment::CENTER, v::GUIAlignment::MIDDLE};
  type->SetEnabledRecursive(false);

  v::GUICheckbox *enabled = Mark(*row, "enabled");
  enabled->checkMark->insets = {1.5f, 1.5f, 1.5f, 1.5f};
  enabled->toggledEvent.AddHandler(toggled);

  // Width 0 lets the name take what the fixed controls leave: these use 24 + 24 + 24 + 18 + 18 +
  // 24 = 132, spacing aside.
  v::GUIButton *nameButton = Button(*row, "name", 0.0f, "", 11);
  nameButton->label->textAlignment = {v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE};
  nameButton->label->padding = {0.0f, 0.0f, 4.0f, 4.0f};
  // Cut at the arrows, a long name could read as another pass's.
  nameButton->label->ellipsis = true;
  // U+25BC and U+25B2: the arrows down and up.
  Button(*row, "move_down", kRowHeight * 0.75f, "\xE2\x96\xBC", 7);
  Button(*row, "move_up", kRowHeight * 0.75f, "\xE2\x96\xB2", 7);
  v::GUIButton *remove = Button(*row, "delete", kRowHeight, "x", 11);
  remove->offBackgroundColor = {0.2f, 0.1f, 0.1f, 1.0f};
  remove->hoverColor = {0.3f, 0.15f, 0.15f, 1.0f};
  remove->UpdateColors();
  for (const char *button : {"name", "move_down", "move_up", "delete"})
    static_cast<v::GUIButton *>(row->FindView(button))->clickedEvent.AddHandler(clicked);

  // Appending keeps the rule Refresh relies on, that the row of pass i is children[i].
  AddView(row);
  row->Release();
  return row;
}

void QVPassesView::AttachPasses(const QVDocument &document, bool attach) {
  // The passes attached before go first, also those of a document that was
  // deleted while linked.
  const VoidHandler changed(this, &Self::OnPassChanged);
  for (v::Link<QVPass> &link : passes_) {
    if (QVPass *pass = link.Get())
      v::SetHandler({&pass->enabledChanged, &pass->nameChanged}, changed, false);
  }
  // Emptied on both paths, so a pass is not detached twice.
  passes_.clear();
  if (!attach)
    return;
  passes_.reserve(document.GetPasses().size());
  for (QVPass *pass : document.GetPasses()) {
    v::SetHandler({&pass->enabledChanged, &pass->nameChanged}, changed, true);
    // Remembers exactly the passes that got a handler, so detaching does not depend on the
    // document's list, which may have changed by then.
    passes_.emplace_back(pass);
  }
}

// Adding and removing run through the same lines, so an event added here is also removed.
void QVPassesView::FollowDocument(QVDocument &document, bool follow) {
  v::SetHandler({&document.passAdded}, PassHandler(this, &Self::OnPassAdded), follow);
  v::SetHandler({&document.passRemoved}, PassHandler(this, &Self::OnPassRemoved), follow);
  v::SetHandler({&document.passesSwapped}, PairHandler(this, &Self::OnPassOrderChanged), follow);
  v::SetHandler({&document.selectedPassChanged}, VoidHandler(this, &Self::OnSelectedPassChanged),
                follow);
  AttachPasses(document, follow);
}

void QVPassesView::SetDocument(QVDocument *document) {
  if (v::Relink(mDocument, document, &Self::FollowDocument, this))
    Refresh();
}

// Makes the rows match the document; without one the count is 0 and every row is hidden. With 3
// rows and 5 passes, steps 3 and 4 each make a row; with 3 rows and 2 passes, children[2] is
// hidden and kept for later use.
void QVPassesView::Refresh() {
  const QVDocument *document = mDocument.Get();
  const std::size_t count = document != nullptr ? document->GetPasses().size() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The size is read at each step because MakeRow adds to children.
    v::GUIView *row = i < children.size() ? children[i] : MakeRow();
    row->SetVisible(true);
    const QVPass *pass = document->GetPasses()[i];
    // The kind label has no handler that would read an index.
    for (v::GUIView *control : row->children)
      if (control->name != "type")
        control->tags[kIndex] = static_cast<Poco::UInt64>(i);
    for (const char *target : {"select", "name"})
      TagForMapping(*row->FindView(target), pass, kSelectedFunction);
    TagForMapping(*row->FindView("enabled"), pass, kEnabledFunction);
    SetMarkColor(*row, "select", pass == document->GetSelectedPass());
    SetMarkColor(*row, "enabled", pass->IsEnabled());
    static_cast<v::GUILabel *>(row->FindView("type"))
        ->SetText(pass->GetType() == QVPass::COMPUTE ? "C" : "R");
    static_cast<v::GUIButton *>(row->FindView("name"))->label->SetText(pass->GetName());
    // With three passes, row 0 cannot move up and row 2 cannot move down.
    row->FindView("move_down")->SetEnabledRecursive(i + 1 < count);
    row->FindView("move_up")->SetEnabledRecursive(i != 0);
    // The delete button is off while the document has a single pass.
    row->FindView("delete")->SetEnabledRecursive(count >= 2);
  }
  for (std::size_t i = count; i < children.size(); ++i)
    children[i]->SetVisible(false);
}

// The pointer is saved first because unlinking clears mDocument. Linking the same document
// directly would do nothing, so the detour through null is what rebuilds passes_ and the handlers.
bool QVPassesView::OnPassAdded(void *, QVPass *&) {
  QVDocument *document = mDocument.Get();
  SetDocument(nullptr);
  SetDocument(document);
  return false;
}

// The removed pass is detached as well, since AttachPasses works from passes_ and not from the
// document's list.
bool QVPassesView::OnPassRemoved(void *sender, QVPass *&pass) {
  return OnPassAdded(sender, pass);
}

// A swap leaves the set of passes as it was, so the handlers stay and only the rows are rewritten.
bool QVPassesView::OnPassOrderChanged(void *, QVDocument::PassPair &) {
  Refresh();
  return false;
}

bool QVPassesView::OnSelectedPassChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}

bool QVPassesView::OnPassChanged(void *, v::VoidEventArg &) {
  Refresh();
  return false;
}

// The tick is restored before the document is checked, so the mark stays drawn even without a
// document.
bool QVPassesView::OnCheckboxToggled(void *sender, v::VoidEventArg &) {
  auto *box = static_cast<v::GUICheckbox *>(sender);
  // The mark stays drawn: its colour shows the state.
  box->SetChecked(true);
  QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return true;
  const std::size_t index = static_cast<std::size_t>(box->tags.GetUInt64(kIndex, 0));
  if (box->name == "enabled") {
    // The new state comes from the pass's own flag, as the box is kept ticked and cannot tell it.
    if (QVPass *pass = document->GetPass(index))
      pass->SetEnabled(!pass->IsEnabled());
  } else if (box->name == "select") {
    document->SelectPass(index);
  }
  return true;
}

// Calls with the flag still true are ignored. The bounds are tested here again, whatever state the
// buttons are in.
bool QVPassesView::OnRowButton(void *sender, bool &pressed) {
  QVDocument *document = mDocument.Get();
  if (pressed || document == nullptr)
    return true;
  auto *button = static_cast<v::GUIButton *>(sender);
  const std::size_t index = static_cast<std::size_t>(button->tags.GetUInt64(kIndex, 0));
  const std::size_t count = document->GetPasses().size();
  if (button->name == "name") {
    document->SelectPass(index);
  } else if (button->name == "move_down") {
    if (index + 1 < count)
      document->SwapPasses(index, index + 1);
  } else if (button->name == "move_up") {
    // Index 0 is ruled out first: the index is unsigned, and 0 - 1 would wrap to the largest
    // value.
    if (index != 0 && index < count)
      document->SwapPasses(index, index - 1);
  } else if (button->name == "delete") {
    v::GUIMenu *menu = ConfirmMenu();
    if (menu == nullptr)
      return true;
    menu->SetItemTitle(0, std::string(QVText(kRemovePass)) + "...");
    // Marks the shared menu as asking this question; OnRemoveConfirmed ignores the answer under
    // another name.
    menu->name = button->name;
    menu->tags[kIndex] = static_cast<Poco::UInt64>(index);
    // The answer must reach the pass the row showed, not whichever pass
    // holds its index by then.
    menu->tags[kAskedPass] =
        static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(document->GetPass(index)));
    // Drops the handlers of earlier questions, so asking twice does not handle one answer twice.
    menu->itemChosenEvent.RemoveAllHandlers();
    menu->itemChosenEvent.AddHandler(VoidHandler(this, &Self::OnRemoveConfirmed));
    if (v::GUI *gui = GetGUI()) {
      const glm::vec2 origin = button->ConvertPointToRoot({button->frame.x, button->frame.y});
      gui->ShowPopup(menu, button, {origin.x, origin.y, button->frame.z, button->frame.w},
                     v::GUI::kPlaceBeside, false);
    }
  }
  return true;
}

// Removes the pass only if the tagged index still holds the pass that was asked about. With passes
// A, B, C and the question put for B at index 1, removing A meanwhile puts C at index 1; the
// addresses differ and nothing is removed. The stored address is only compared, not turned back
// into a pointer.
bool QVPassesView::OnRemoveConfirmed(void *sender, v::VoidEventArg &) {
  auto *menu = static_cast<v::GUIMenu *>(sender);
  QVDocument *document = mDocument.Get();
  if (menu->name != "delete" || document == nullptr)
    return true;
  const std::size_t index = static_cast<std::size_t>(menu->tags.GetUInt64(kIndex, 0));
  const QVPass *pass = document->GetPass(index);
  if (pass == nullptr ||
      reinterpret_cast<std::intptr_t>(pass) != menu->tags.GetInt64(kAskedPass, 0)) {
    poco_warning(v::Log::GetLogger("qv"),
                 "QVPassesView: removal dropped, the passes changed while it was asked");
    return true;
  }
  document->RemovePass(index);
  return true;
}

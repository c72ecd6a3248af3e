/*
 * Shows a document as a row of tabs, one per pass, and keeps the two in step. The constructor
 * builds the tabs and then subscribes; after that the document's events add, remove, swap and
 * select tabs, while events of the passes update titles and boxes. User actions run the other way:
 * a tab, a box or the "+" menu changes the document, and the view follows through the resulting
 * events. Tab i has to show pass i, because the handlers use one index for both. The "+" sits in
 * the strip after the tabs but is not counted among them.
 */
#include "QVEditorDocumentView.h"

#include "QVDocument.h"
#include "QVEditorPassView.h"
#include "QVEditorShaderStageView.h"
#include "QVEditorTabs.h"
#include "QVPass.h"
#include "Quorvane.h"

#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITabBarButton.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

namespace {

using ConfigHandler = v::NotificationHandler<QVEditorDocumentView, v::ConfigNotification>;
using VoidHandler = v::EventHandler<QVEditorDocumentView, v::VoidEventArg>;
using PassHandler = v::EventHandler<QVEditorDocumentView, QVPass *>;
using PairHandler = v::EventHandler<QVEditorDocumentView, QVDocument::PassPair>;
using PressHandler = v::EventHandler<QVEditorDocumentView, bool>;

// The pass's mappable function that switches it on and off.
constexpr std::int8_t kEnabledFunction = 1;

Quorvane *App() {
  return Quorvane::GetInstance();
}

// The application's add-pass menu; none before start-up made it.
v::GUIMenu *AddPassMenu() {
  // Looked up on each use rather than stored, so a view made before the menu exists still finds it
  // later.
  const Quorvane *app = App();
  return app != nullptr ? app->mAddPassMenu : nullptr;
}

} // namespace

// --- construction ----------------------------------------------------------------------------

QVEditorDocumentView::QVEditorDocumentView(QVDocument *document) : mDocument(document) {
  name = "documentEditor";
  QVEditorTabs::Style(*this);
  // Without a document the view stays empty and subscribes to nothing, the preferences included.
  if (document == nullptr)
    return;

  // A tab per pass, the selected pass's selected.
  for (QVPass *pass : document->GetPasses()) {
    // Tabs are made in the document's order, which establishes the shared index of tabs and
    // passes.
    AddPassTab(pass);
    SubscribePass(*pass, true);
  }
  SelectTab(static_cast<std::int32_t>(document->GetSelectedPassIndex()));

  SubscribeDocument(*document, true);
  // Attached after the first SelectTab, so that building the view is not reported to the document
  // as the user's selection.
  tabChangedEvent.AddHandler(VoidHandler(this, &QVEditorDocumentView::OnTabChanged));
  if (Quorvane *app = App())
    app->GetNotificationQueue().AddObserver(
        ConfigHandler(this, &QVEditorDocumentView::OnConfigNotification));
}

QVEditorDocumentView::~QVEditorDocumentView() {
  // Undoes the constructor's subscriptions. The application and the document are each checked,
  // since either may no longer be available by now.
  if (Quorvane *app = App())
    app->GetNotificationQueue().RemoveObserver(
        ConfigHandler(this, &QVEditorDocumentView::OnConfigNotification));
  if (QVDocument *document = mDocument.Get()) {
    SubscribeDocument(*document, false);
    for (QVPass *pass : document->GetPasses())
      SubscribePass(*pass, false);
  }
  // OnAddButton leaves its handler on the application's menu. Without this removal, a later choice
  // could call into a destroyed view.
  if (v::GUIMenu *menu = AddPassMenu())
    menu->itemChosenEvent.RemoveHandler(VoidHandler(this, &QVEditorDocumentView::OnAddPassMenu));
}

// Adds or removes the same four handlers depending on the flag. Keeping both directions in one
// place means that a newly added event is also detached.
void QVEditorDocumentView::SubscribeDocument(QVDocument &document, bool add) {
  const PassHandler added(this, &QVEditorDocumentView::OnPassAdded);
  const PassHandler removed(this, &QVEditorDocumentView::OnPassRemoved);
  const PairHandler swapped(this, &QVEditorDocumentView::OnPassesSwapped);
  const VoidHandler selected(this, &QVEditorDocumentView::OnSelectedPassChanged);
  QVEditorTabs::Attach(document.passAdded, added, add);
  QVEditorTabs::Attach(document.passRemoved, removed, add);
  QVEditorTabs::Attach(document.passesSwapped, swapped, add);
  QVEditorTabs::Attach(document.selectedPassChanged, selected, add);
}

// The counterpart for a single pass, used at construction and destruction and whenever a pass
// joins or leaves the document.
void QVEditorDocumentView::SubscribePass(QVPass &pass, bool add) {
  const VoidHandler enabled(this, &QVEditorDocumentView::OnPassEnabledChanged);
  const VoidHandler named(this, &QVEditorDocumentView::OnPassNameChanged);
  QVEditorTabs::Attach(pass.enabledChanged, enabled, add);
  QVEditorTabs::Attach(pass.nameChanged, named, add);
}

void QVEditorDocumentView::AddPassTab(QVPass *pass) {
  if (pass == nullptr)
    return;
  // The "+" of the previous call goes; the new tab takes its place.
  if (mAddButton != nullptr) {
    // The strip holds the button, since the reference from new was released when it was made. The
    // pointer is therefore cleared as soon as the button is taken out.
    tabBar->tabStrip->RemoveView(mAddButton);
    mAddButton = nullptr;
  }

  auto *page = new QVEditorPassView(pass);
  AddTab(pass->GetName(), page);
  // The tab view holds the page from here on, so the creating reference is dropped.
  page->Release();

  // The pass's enabled box in its tab, a target of the learn mode.
  v::GUICheckbox *box = QVEditorTabs::MakeBox("check", pass, kEnabledFunction);
  // The initial state is set before the handler is attached, so it cannot come back through
  // OnPassCheckbox as a change by the user.
  box->SetChecked(pass->IsEnabled());
  // Copies the pass's address, as MakeBox stored it, to the entry that OnPassCheckbox reads.
  box->tags["pass"] = box->tags["tag_map_target"];
  box->toggledEvent.AddHandler(VoidHandler(this, &QVEditorDocumentView::OnPassCheckbox));
  // The last tab button is the one AddTab has just made; the "+" is put into the strip directly
  // and is not in this list.
  tabBar->GetTabButtons().back()->AddView(box);
  box->Release();
  // The name keeps clear of the box, on both sides so that it stays
  // centred, and a name too long for the tab ends in an ellipsis rather than
  // running under the box and past both edges.
  if (v::GUILabel *label = tabBar->GetTabButton(tabBar->GetTabButtons().size() - 1)->label) {
    // The box: 13 wide after a margin of 5 (QVEditorTabs::MakeBox).
    label->padding.left = label->padding.right = 20.0f;
    label->ellipsis = true;
  }

  // A new "+" at the end of the row: a button of the bar's kind, so the
  // bar can style every button in its row alike, but no tab of its own.
  auto *add = new v::GUITabBarButton;
  add->name = "addPass";
  add->SetWidth(40.0f);
  if (add->label != nullptr) {
    add->label->SetText("+");
    add->label->textSize = 15;
    // The size was assigned as a plain field, so the label has to be told to measure its text
    // again.
    add->label->metricsDirty = true;
  }
  add->offBackgroundColor = tabBar->tabBackgroundColor;
  add->foregroundColor = tabBar->tabTextColor;
  // Follows the two colour assignments, which it brings into effect.
  add->UpdateColors();
  add->clickedEvent.AddHandler(PressHandler(this, &QVEditorDocumentView::OnAddButton));
  tabBar->tabStrip->AddView(add);
  add->Release();
  // A borrowed pointer: it serves to remove the button on the next call and to place the menu in
  // OnAddButton.
  mAddButton = add;
}

// --- look-ups ----------------------------------------------------------------------------------

QVEditorPassView *QVEditorDocumentView::GetPassView(std::size_t index) const {
  // Gives null for a page that is not a pass view, so callers check the result.
  return dynamic_cast<QVEditorPassView *>(GetTabView(index));
}

QVEditorShaderStageView *QVEditorDocumentView::GetSelectedStageView() const {
  // A negative index means that no tab is selected. It is tested before the cast, which would turn
  // -1 into a huge unsigned index.
  const QVEditorPassView *pass =
      selectedIndex >= 0 ? GetPassView(static_cast<std::size_t>(selectedIndex)) : nullptr;
  return pass != nullptr ? pass->GetSelectedStageView() : nullptr;
}

QVEditorShaderStageView *QVEditorDocumentView::GetStageView(std::size_t passIndex,
                                                            std::int32_t type) const {
  const QVEditorPassView *pass = GetPassView(passIndex);
  return pass != nullptr ? pass->GetStageView(type) : nullptr;
}

// Takes an untyped pointer because event senders arrive that way. It only compares addresses, so a
// pointer to something else is harmless and gives -1.
std::int32_t QVEditorDocumentView::IndexOfPass(const void *pass) const {
  const QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return -1;
  const std::vector<QVPass *> &passes = document->GetPasses();
  for (std::size_t i = 0; i < passes.size(); ++i)
    if (passes[i] == pass)
      return static_cast<std::int32_t>(i);
  return -1;
}

// --- reactions ---------------------------------------------------------------------------------

bool QVEditorDocumentView::OnTabChanged(void *sender, v::VoidEventArg &) {
  // Carries the tab selection to the document; OnSelectedPassChanged is the opposite direction.
  if (sender == this && selectedIndex >= 0)
    if (QVDocument *document = mDocument.Get())
      document->SelectPass(static_cast<std::size_t>(selectedIndex));
  return false;
}

bool QVEditorDocumentView::OnPassCheckbox(void *sender, v::VoidEventArg &) {
  const auto *box = static_cast<v::GUICheckbox *>(sender);
  const QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return false;
  Poco::Int64 address = 0;
  try {
    // The conversion can throw when the tag does not hold a number; the click is then logged and
    // dropped. An absent tag gives 0, which matches no pass.
    address = box->tags.GetInt64("pass", 0);
  } catch (const Poco::Exception &e) {
    poco_warning(
        v::Log::GetLogger("qv"),
        Poco::format("QVEditorDocumentView: a pass box without a pass: %s", e.displayText()));
    return false;
  }
  // The address is only compared: a pass that left the document is no
  // longer touched.
  for (QVPass *pass : document->GetPasses()) {
    // The cast to QVMappable comes first because a base class part can have a different address
    // from the QVPass that contains it, and the tag holds the address of the mappable.
    if (static_cast<Poco::Int64>(
            reinterpret_cast<std::intptr_t>(static_cast<QVMappable *>(pass))) == address) {
      pass->SetEnabled(box->isChecked);
      break;
    }
  }
  return false;
}

// Reads the state from the pass itself, so the box also follows a change that did not start with a
// click on it.
bool QVEditorDocumentView::OnPassEnabledChanged(void *sender, v::VoidEventArg &) {
  const std::int32_t index = IndexOfPass(sender);
  if (index < 0)
    return false;
  v::GUIView *button = tabBar->GetTabButton(static_cast<std::size_t>(index));
  // "check" is the name AddPassTab gave the box, and the two have to stay the same.
  if (auto *box =
          button != nullptr ? dynamic_cast<v::GUICheckbox *>(button->FindView("check")) : nullptr)
    box->SetChecked(mDocument->GetPasses()[static_cast<std::size_t>(index)]->IsEnabled());
  return false;
}

bool QVEditorDocumentView::OnPassNameChanged(void *sender, v::VoidEventArg &) {
  const std::int32_t index = IndexOfPass(sender);
  if (index >= 0)
    tabBar->SetTabTitle(static_cast<std::size_t>(index),
                        mDocument->GetPasses()[static_cast<std::size_t>(index)]->GetName());
  return false;
}

bool QVEditorDocumentView::OnPassAdded(void *, QVPass *&pass) {
  if (pass == nullptr)
    return false;
  // Pairs with the removal in OnPassRemoved. AddPassTab puts the tab at the end, so the index rule
  // relies on the document adding its new pass at the end as well.
  SubscribePass(*pass, true);
  AddPassTab(pass);
  return false;
}

bool QVEditorDocumentView::OnPassRemoved(void *, QVPass *&pass) {
  if (pass == nullptr)
    return false;
  // The pass is still a valid object during this event, so its handlers can be taken off here; the
  // destructor reaches only the passes still in the list.
  SubscribePass(*pass, false);
  // By the page: the list no longer holds the pass, and its index is gone.
  const std::size_t pages = pageContainer->children.size();
  for (std::size_t i = 0; i < pages; ++i) {
    const QVEditorPassView *view = GetPassView(i);
    if (view != nullptr && view->mPass.Get() == pass) {
      RemoveTab(i);
      // Stops at once, because removing the page shifts the later ones and the page count taken
      // before the loop no longer holds.
      break;
    }
  }
  return false;
}

bool QVEditorDocumentView::OnPassesSwapped(void *, QVDocument::PassPair &pair) {
  // Mirrors the document's swap so that tab i goes on showing pass i.
  SwapTabs(pair.first, pair.second);
  return false;
}

bool QVEditorDocumentView::OnSelectedPassChanged(void *, v::VoidEventArg &) {
  if (const QVDocument *document = mDocument.Get())
    SelectTab(static_cast<std::int32_t>(document->GetSelectedPassIndex()));
  return false;
}

bool QVEditorDocumentView::OnAddButton(void *, bool &pressed) {
  // The press is ignored; the release inside the button shows the menu.
  if (pressed)
    return true;
  v::GUIMenu *menu = AddPassMenu();
  const Quorvane *app = App();
  if (menu == nullptr || app == nullptr || app->mGUI == nullptr || mAddButton == nullptr)
    return true;
  // The menu is shared through the application. Clearing its handlers drops those of whichever
  // view opened it before, and those of earlier clicks here, so one choice adds one pass to this
  // document alone.
  menu->itemChosenEvent.RemoveAllHandlers();
  menu->itemChosenEvent.AddHandler(VoidHandler(this, &QVEditorDocumentView::OnAddPassMenu));
  // The frame is x, y, width, height. Only the corner is converted to root coordinates; the size
  // is passed on as it is.
  const glm::vec4 &frame = mAddButton->frame;
  const glm::vec2 origin = mAddButton->ConvertPointToRoot({frame.x, frame.y});
  app->mGUI->ShowPopup(menu, mAddButton, {origin.x, origin.y, frame.z, frame.w},
                       v::GUI::kPlaceBelow, false);
  return true;
}

bool QVEditorDocumentView::OnAddPassMenu(void *sender, v::VoidEventArg &) {
  const auto *menu = static_cast<v::GUIMenu *>(sender);
  QVDocument *document = mDocument.Get();
  if (document == nullptr)
    return false;
  // The document's pass-added event adds the tab.
  Quorvane::AddChosenPass(*menu, *document);
  return false;
}

void QVEditorDocumentView::OnConfigNotification(v::ConfigNotification *notification) {
  // The tab bar is the one preference handled here; other keys are ignored.
  if (notification->GetKey() == v::Pref::EditorTabbar)
    QVEditorTabs::ApplyTabbar(*this);
}

/*
 * Builds the application's menus and turns menu choices and keyboard shortcuts into queued
 * notifications, preference writes or direct calls on the application. Entries are told apart by
 * the name given to them when the menus are built, while check marks and a few choices go by
 * position, so both names and order matter. A choice that changes a checked preference only writes
 * the preference; the mark moves when the resulting notification reaches the bar, which also
 * covers changes made elsewhere. Shortcut codes must be built first, since both the display
 * handlers and the menu texts use them, and the menus must be complete before their marks are set.
 */
#include "QVMenubar.h"

#include "QVExportImageNotification.h"
#include "QVExportProjectXMLNotification.h"
#include "QVFileMenuNotification.h"
#include "QVFileNotification.h"
#include "QVFindNotification.h"
#include "QVRootView.h"
#include "QVStockMenuNotification.h"
#include "QVStockProjects.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "qv_Version.h"

#include "v/v_Display.h"
#include "v/v_EventHandler.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <map>
#include <string>

namespace {

using Handler = v::EventHandler<QVMenubar, v::VoidEventArg>;
using ShortcutHandler = v::EventHandler<QVMenubar, v::Shortcut>;
using ConfigHandler = v::NotificationHandler<QVMenubar, v::ConfigNotification>;

std::string Text(QVStringId id) {
  return QVText(id);
}

std::string Dots(QVStringId id) {
  return std::string(QVText(id)) + "...";
}

// The shortcut column's text; code 0 has no key and shows nothing.
std::string KeyText(v::Shortcut code) {
  return code.GetCode() == 0 ? std::string() : v::Shortcut::GetText(code);
}

// Typed reads of a preference that fall back to the default when the
// stored value cannot be converted: a hand-edited file must not stop the
// menus.
int ReadInt(const std::string &key, int fallback) {
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return fallback;
  try {
    // The catch below covers a read that throws, apart from the fallback argument; either way the
    // caller gets a usable number.
    return app->GetConfig().GetInt(key, fallback);
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVMenubar: '%s' reads as %d: %s", key, fallback, e.displayText()));
    return fallback;
  }
}

bool ReadBool(const std::string &key, bool fallback) {
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return fallback;
  try {
    return app->GetConfig().GetBool(key, fallback);
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVMenubar: '%s' reads as %b: %s", key, fallback, e.displayText()));
    return fallback;
  }
}

// Posts on the application's own queue.
void PostOwn(v::Notification *notification) {
  // Takes over the caller's reference: the queue gets it, or, without an application, it is
  // released here so that it does not leak. Callers must not use the pointer after this call.
  if (Quorvane *app = Quorvane::GetInstance())
    app->GetNotificationQueue().Post(notification);
  else
    notification->Release();
}

// Posts an edit command on the application's own queue, aimed at the view
// that has the keys now: the queue hands it on a frame later, after clicks
// that came in the same frame may have moved the keys elsewhere.
void PostEdit(v::EditNotification *notification) {
  // The aim is set before PostOwn, which gives the notification away. Without an application or a
  // GUI it stays unaimed, and PostOwn decides what becomes of it.
  Quorvane *app = Quorvane::GetInstance();
  if (app != nullptr && app->mGUI != nullptr)
    notification->AimAt(app->mGUI->GetFocus());
  PostOwn(notification);
}

// Posts on the platform request queue, where a file dialog answers.
void PostRequest(v::Notification *notification) {
  // Ownership passes as in PostOwn; only the route differs, through the application's
  // PostNotification instead of its GetNotificationQueue().
  if (Quorvane *app = Quorvane::GetInstance())
    app->PostNotification(notification);
  else
    notification->Release();
}

} // namespace

// --- construction -------------------------------------------------------------------

QVMenubar::QVMenubar() {
  name = "menubar";
  // Shortcut codes.
  BuildShortcuts();
  Quorvane *app = Quorvane::GetInstance();
  // Check marks follow the preferences.
  if (app != nullptr)
    app->GetNotificationQueue().AddObserver(ConfigHandler(this, &QVMenubar::OnConfig));
  // Shortcuts on the main display.
  if (app != nullptr && app->mMainDisplay != nullptr) {
    // The display is remembered so that the destructor removes the handlers from the one that got
    // them, even if the application's field has changed since.
    mShortcutDisplay = app->mMainDisplay;
    for (v::Shortcut code : RegisteredShortcuts())
      mShortcutDisplay->AddShortcutHandler(code, ShortcutHandler(this, &QVMenubar::OnShortcut));
  }
  // The menus, their check marks, the bar's titles.
  BuildMenus();
  // Marks are set by position, so this works only on finished menus.
  SetInitialCheckMarks();
  AddMenu(Text(kFile), mFileMenu);
  AddMenu(Text(kEdit), mEditMenu);
  AddMenu(Text(kFormat), mFormatMenu);
  AddMenu(Text(kView), mViewMenu);
  AddMenu(Text(kHelp), mHelpMenu);
  // A filler pushes the update button to the right end.
  auto *filler = new v::GUIView;
  filler->name = "filler";
  filler->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  AddView(filler);
  // The bar holds the filler from AddView on, so the constructor's own reference goes.
  filler->Release();
  AddUpdateButton();
}

QVMenubar::~QVMenubar() {
  if (Quorvane *app = Quorvane::GetInstance()) {
    // A handler is named for removal by building it again from the same object and method, so this
    // pair must stay equal to the one used in the constructor.
    app->GetNotificationQueue().RemoveObserver(ConfigHandler(this, &QVMenubar::OnConfig));
    // The display may have gone before the bar (the application ends it
    // first only at process exit, when nothing is destroyed).
    if (mShortcutDisplay != nullptr && mShortcutDisplay == app->mMainDisplay)
      for (v::Shortcut code : RegisteredShortcuts())
        mShortcutDisplay->RemoveShortcutHandler(code,
                                                ShortcutHandler(this, &QVMenubar::OnShortcut));
    // The pointer is compared before it is used: if the application has another output display by
    // now, or none, the remembered one may be gone and is left alone.
    if (mFullscreenDisplay != nullptr && mFullscreenDisplay == app->mOutputDisplay)
      RemoveFullscreenShortcut(mFullscreenDisplay);
  }
  // The base class, which got the button through AddView, is destroyed only after this body, so
  // the button can still be used here.
  if (mUpdateButton != nullptr)
    mUpdateButton->clickedEvent.RemoveHandler(
        v::EventHandler<QVMenubar, bool>(this, &QVMenubar::OnUpdateButton));
  // These are the menus whose NewMenu reference the bar kept. The group submenus of Examples are
  // not listed, because BuildExamplesMenu gave up its reference to them. A null field is skipped.
  for (v::GUIMenu *menu :
       {mFileMenu, mRecentMenu, mExportMenu, mEditMenu, mFindMenu, mFormatMenu, mFontMenu,
        mViewMenu, mEditorMenu, mWindowLayoutMenu, mExternalDisplayMenu, mHelpMenu, mExamplesMenu})
    if (menu != nullptr) {
      menu->itemChosenEvent.RemoveHandler(Handler(this, &QVMenubar::OnMenuItem));
      menu->Release();
    }
}

void QVMenubar::BuildShortcuts() {
  // The key is looked up by name; the number passed along as the fallback is the ASCII code of the
  // capital letter, such as 78 for N.
  const auto letter = [](const char *name, int fallback) {
    return v::GetKeyForName(name, fallback);
  };
  //                              ctrl   alt    shift  key
  mNewShortcut = v::Shortcut(true, false, false, letter("n", 78));
  mOpenShortcut = v::Shortcut(true, false, false, letter("o", 79));
  // Three commands share S and differ only in their modifiers: Ctrl saves, Ctrl+Shift saves as,
  // Ctrl+Alt exports the image. A change to one must not make two of them equal, as OnShortcut
  // would then run only the first it tests.
  mSaveShortcut = v::Shortcut(true, false, false, letter("s", 83));
  mSaveAsShortcut = v::Shortcut(true, false, true, letter("s", 83));
  mExportImageShortcut = v::Shortcut(true, true, false, letter("s", 83));
  mQuitShortcut = v::Shortcut(false, true, false, 293); // F4
  mUndoShortcut = v::Shortcut(true, false, false, letter("z", 90));
  mRedoShortcut = v::Shortcut(true, false, false, letter("y", 89));
  mCutShortcut = v::Shortcut(true, false, false, letter("x", 88));
  mCopyShortcut = v::Shortcut(true, false, false, letter("c", 67));
  mPasteShortcut = v::Shortcut(true, false, false, letter("v", 86));
  mSelectAllShortcut = v::Shortcut(true, false, false, letter("a", 65));
  mFindShortcut = v::Shortcut(true, false, false, letter("f", 70));
  mReplaceShortcut = v::Shortcut(true, false, false, letter("h", 72));
  mFindNextShortcut = v::Shortcut(false, false, false, 292); // F3
  mFindPrevShortcut = v::Shortcut(true, false, true, 292);
  // Code 0 means no key: KeyText shows nothing for it, and it is not among the registered
  // shortcuts.
  mPreferencesShortcut = v::Shortcut::FromCode(0);
  mBiggerShortcut = v::Shortcut(true, false, false, 61);       // =
  mSmallerShortcut = v::Shortcut(true, false, false, 45);      // -
  mToggleEditorShortcut = v::Shortcut(true, false, false, 48); // 0
  mToggleDialbayPanelShortcut = v::Shortcut(true, false, true, letter("k", 75));
  mToggleInterfaceShortcut = v::Shortcut(true, false, true, letter("i", 73));
  mToggleFullscreenShortcut = v::Shortcut(false, false, false, 300); // F11
}

// The codes that get a handler on the main display. Find, replace, find next, find previous and
// preferences are left out, although the menus are given their key texts. The constructor adds and
// the destructor removes by this same list, so the fields must keep their values in between.
std::vector<v::Shortcut> QVMenubar::RegisteredShortcuts() const {
  return {mNewShortcut,
          mOpenShortcut,
          mSaveShortcut,
          mSaveAsShortcut,
          mExportImageShortcut,
          mQuitShortcut,
          mUndoShortcut,
          mRedoShortcut,
          mCutShortcut,
          mCopyShortcut,
          mPasteShortcut,
          mSelectAllShortcut,
          mBiggerShortcut,
          mSmallerShortcut,
          mToggleEditorShortcut,
          mToggleDialbayPanelShortcut,
          mToggleInterfaceShortcut,
          mToggleFullscreenShortcut};
}

// Returns a menu with one reference that belongs to the caller. Those kept in fields are released
// by the destructor; BuildExamplesMenu releases its group menus itself. With `chooses` false the
// menu never reaches OnMenuItem.
v::GUIMenu *QVMenubar::NewMenu(float width, bool chooses) {
  auto *menu = new v::GUIMenu;
  menu->SetWidth(width);
  // The width suits the English titles; a longer title (the Japanese ones
  // beside their shortcuts) widens the menu instead of running into the
  // shortcut column.
  menu->FitWidthToItems(width);
  if (chooses)
    menu->itemChosenEvent.AddHandler(Handler(this, &QVMenubar::OnMenuItem));
  return menu;
}

// The last argument of each AddItem call is the name that OnMenuItem compares, so a name changed
// here must be changed there too. Titles are only shown and may differ by language without
// affecting the dispatch.
void QVMenubar::BuildMenus() {
  // Submenus first: each is complete before the item that opens it.
  // Titled by file names: widened to fit them.
  mRecentMenu = NewMenu(170.0f);
  UpdateRecentMenu();

  mExportMenu = NewMenu(170.0f);
  mExportMenu->AddItem(std::string(QVText(kProject)) + " XML", "", "export_xml");
  mExportMenu->AddItem(Text(kImage), KeyText(mExportImageShortcut), "export_image");

  mFileMenu = NewMenu(195.0f);
  mFileMenu->AddItem(Text(kNew), KeyText(mNewShortcut), "new");
  mFileMenu->AddItem(Dots(kOpen), KeyText(mOpenShortcut), "open");
  mFileMenu->AddSubmenuItem(Text(kOpenRecent), mRecentMenu, "");
  mFileMenu->AddSeparator("");
  mFileMenu->AddItem(Dots(kSave), KeyText(mSaveShortcut), "save");
  mFileMenu->AddItem(Dots(kSaveAs), KeyText(mSaveAsShortcut), "save_as");
  mFileMenu->AddSeparator("");
  mFileMenu->AddItem(Dots(kLoadBuffer), "", "load_buffer");
  mFileMenu->AddItem(Dots(kSaveBuffer), "", "save_buffer");
  mFileMenu->AddSeparator("");
  mFileMenu->AddSubmenuItem(Text(kExport), mExportMenu, "");
  mFileMenu->AddSeparator("");
  mFileMenu->AddItem(Text(kQuitQuorvane), KeyText(mQuitShortcut), "quit");

  mFindMenu = NewMenu(185.0f);
  mFindMenu->AddItem(Dots(kFind), KeyText(mFindShortcut), "find");
  mFindMenu->AddItem(Dots(kFindAndReplace), KeyText(mReplaceShortcut), "replace");
  mFindMenu->AddItem(Text(kFindNext), KeyText(mFindNextShortcut), "find_next");
  mFindMenu->AddItem(Text(kFindPrevious), KeyText(mFindPrevShortcut), "find_prev");

  mEditMenu = NewMenu(170.0f);
  mEditMenu->AddItem(Text(kUndo), KeyText(mUndoShortcut), "undo");
  mEditMenu->AddItem(Text(kRedo), KeyText(mRedoShortcut), "redo");
  mEditMenu->AddSeparator("");
  mEditMenu->AddItem(Text(kCut), KeyText(mCutShortcut), "cut");
  mEditMenu->AddItem(Text(kCopy), KeyText(mCopyShortcut), "copy");
  mEditMenu->AddItem(Text(kPaste), KeyText(mPasteShortcut), "paste");
  mEditMenu->AddItem(Text(kDelete), "", "delete");
  mEditMenu->AddItem(Text(kSelectAll), KeyText(mSelectAllShortcut), "select_all");
  mEditMenu->AddSeparator("");
  mEditMenu->AddSubmenuItem(Text(kFind), mFindMenu, "");
  mEditMenu->AddSeparator("");
  mEditMenu->AddItem(Text(kPreferences), KeyText(mPreferencesShortcut), "preferences");

  mFontMenu = NewMenu(150.0f);
  mFontMenu->AddItem(Text(kBigger), KeyText(mBiggerShortcut), "bigger");
  mFontMenu->AddItem(Text(kSmaller), KeyText(mSmallerShortcut), "smaller");

  // Its only entry opens a submenu, so it never fires.
  mFormatMenu = NewMenu(120.0f, false);
  mFormatMenu->AddSubmenuItem(Text(kFont), mFontMenu, "");

  // Positions count here: SetInitialCheckMarks and OnConfig mark entry 0 for the tab bar and entry
  // 1 for the message panel.
  mEditorMenu = NewMenu(160.0f);
  mEditorMenu->AddItem(Text(kShowTabBar), "", "show_tab_bar");
  mEditorMenu->AddItem(Text(kShowMessagePanel), "", "show_message_panel");

  // The order equals the stored layout mode, since CheckOnly takes the preference's value as a
  // position: Stack is 0, vertical split 1, horizontal split 2. OnMenuItem maps the names to the
  // same numbers.
  mWindowLayoutMenu = NewMenu(150.0f);
  mWindowLayoutMenu->AddItem(Text(kStack), "", "stack");
  mWindowLayoutMenu->AddItem(Text(kSplitVertical), "", "split_v");
  mWindowLayoutMenu->AddItem(Text(kSplitHorizontal), "", "split_h");

  // The position itself is what gets stored: choosing Combined, the fourth entry, writes 3, and
  // the mark then goes to entry 3. Moving or inserting an entry would give values already stored
  // another meaning.
  mExternalDisplayMenu = NewMenu(150.0f);
  mExternalDisplayMenu->AddItem(Text(kDisabled), "", "disabled");
  mExternalDisplayMenu->AddItem(Text(kOutputImage), "", "output");
  mExternalDisplayMenu->AddItem(Text(kEditorImage), "", "editor");
  mExternalDisplayMenu->AddItem(Text(kCombined), "", "combined");

  mViewMenu = NewMenu(245.0f);
  mViewMenu->AddSubmenuItem(Text(kEditorPage), mEditorMenu, "");
  mViewMenu->AddSubmenuItem(Text(kWindowLayout), mWindowLayoutMenu, "");
  mViewMenu->AddSeparator("");
  // This entry is enabled and disabled through kToggleEditorIndex, so adding or moving rows above
  // it means adjusting that constant.
  mViewMenu->AddItem(Text(kToggleEditor), KeyText(mToggleEditorShortcut), "toggle_editor");
  mViewMenu->AddItem(Text(kToggleDialbayPanel), KeyText(mToggleDialbayPanelShortcut),
                     "toggle_dialbay_panel");
  mViewMenu->AddItem(Text(kToggleMappingPanel), "", "toggle_mapping_panel");
  mViewMenu->AddItem(Text(kToggleInterface), KeyText(mToggleInterfaceShortcut), "toggle_interface");
  mViewMenu->AddSeparator("");
  mViewMenu->AddSubmenuItem(Text(kExternalDisplay), mExternalDisplayMenu, "external_display");
  mViewMenu->AddSeparator("");
  mViewMenu->AddItem(Text(kToggleFullScreen), KeyText(mToggleFullscreenShortcut),
                     "toggle_fullscreen");

  // Titled by the sample catalogue: widened to fit it, as its groups are.
  mExamplesMenu = NewMenu(195.0f);
  BuildExamplesMenu();

  mHelpMenu = NewMenu(165.0f);
  mHelpMenu->AddItem(Text(kQuorvaneHelp), "", "help");
  mHelpMenu->AddItem(Dots(kContactUs), "", "contact");
  mHelpMenu->AddSeparator("");
  mHelpMenu->AddSubmenuItem(Text(kExamples), mExamplesMenu, "");
  // The same catalogue in the sample browser, in the Dialbay panel's place.
  mHelpMenu->AddItem(Dots(kExamples), "", "stock");
  mHelpMenu->AddSeparator("");
  mHelpMenu->AddItem(Text(kCheckForUpdates), "", "update");
  mHelpMenu->AddItem(Dots(kWhatSNew), "", "releases");
  mHelpMenu->AddSeparator("");
  mHelpMenu->AddItem(Text(kAboutQuorvane), "", "about");
}

void QVMenubar::BuildExamplesMenu() {
  // Rows without a group go into the Examples menu itself; each other group
  // gets one submenu, made when its first row comes.
  std::map<std::string, v::GUIMenu *> groups{{"", mExamplesMenu}};
  for (const StockProjectEntry &row : GetStockProjects()) {
    // A reference, so that a new menu is written back into the map: operator[] inserts null for an
    // unseen group, and the test below fills it. For rows grouped "", "X", "X", the first goes
    // into Examples itself, the second creates the X submenu, and the third reuses it.
    v::GUIMenu *&menu = groups[row.group];
    if (menu == nullptr) {
      menu = NewMenu(175.0f);
      // No field points to these menus, so OnMenuItem recognises them by this name.
      menu->name = "stock";
      mExamplesMenu->AddSubmenuItem(row.group, menu, "");
      menu->Release(); // held by its Examples entry
    }
    // A separator lands in the menu of its own row's group. For links and samples alike the row's
    // file becomes the item name, which OnMenuItem later sends on in a QVStockMenuNotification;
    // the title is only shown.
    if (IsStockSeparator(row.file))
      menu->AddSeparator("");
    else if (IsStockLink(row.file))
      menu->AddItem(row.title + " \xE2\x86\x97", "", row.file); // U+2197
    else
      menu->AddItem(row.title, "", row.file);
  }
}

// Reads the stored values directly, so the marks are right before any ConfigNotification arrives.
// A layout of 1, for instance, marks only Split Vertical.
void QVMenubar::SetInitialCheckMarks() {
  mEditorMenu->SetItemChecked(0, ReadBool(v::Pref::EditorTabbar, true));
  mEditorMenu->SetItemChecked(1, ReadBool(v::Pref::EditorMessagepanel, true));
  CheckOnly(mWindowLayoutMenu, ReadInt(v::Pref::GeneralDisplayMode, 0));
  CheckOnly(mExternalDisplayMenu, ReadInt(v::Pref::OutputExtType, 0));
  // A stored layout other than Stack disables "Toggle Editor" when its
  // change notification, still queued from loading the file, is delivered.
  mViewMenu->SetItemEnabled(kToggleEditorIndex, true);
}

void QVMenubar::AddUpdateButton() {
  mUpdateButton = new v::GUIButton;
  mUpdateButton->name = "update";
  mUpdateButton->SetWidth(140.0f);
  // Cyan text on nothing; white while pressed.
  mUpdateButton->offBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  mUpdateButton->onBackgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  mUpdateButton->foregroundColor = {0.0f, 1.0f, 1.0f, 1.0f};
  mUpdateButton->onTextColor = {1.0f, 1.0f, 1.0f, 1.0f};
  mUpdateButton->UpdateColors();
  mUpdateButton->label->SetText(Text(kUpdateAvailable));
  // Starts hidden; a completed click hides it again in OnUpdateButton.
  mUpdateButton->SetVisible(false);
  mUpdateButton->clickedEvent.AddHandler(
      v::EventHandler<QVMenubar, bool>(this, &QVMenubar::OnUpdateButton));
  AddView(mUpdateButton);
  // The bar holds the button now, and mUpdateButton is a borrowed pointer from here on.
  mUpdateButton->Release();
}

// --- check marks ---------------------------------------------------------------------

void QVMenubar::CheckOnly(v::GUIMenu *menu, std::int32_t index) {
  // An index outside the menu leaves every entry unchecked.
  for (std::int32_t i = 0; i < menu->GetItemCount(); ++i)
    menu->SetItemChecked(i, i == index);
}

// Mode 2, for example, marks Split Horizontal and disables "Toggle Editor"; mode 0 marks Stack and
// enables it again. A mode outside 0 to 2 clears every mark and disables the entry too. Only the
// menu entry is affected, since OnShortcut calls ToggleEditor in any mode.
void QVMenubar::CheckLayout(std::int32_t mode) {
  CheckOnly(mWindowLayoutMenu, mode);
  // The editors can be hidden only while they are drawn over the output.
  mViewMenu->SetItemEnabled(kToggleEditorIndex, mode == 0);
}

// Completes the path of a checked choice: OnMenuItem writes the preference, and the mark follows
// here. The value is read anew instead of being taken from the notification, so when several
// changes wait in the queue, the mark shows the latest. Keys without a mark are ignored.
void QVMenubar::OnConfig(v::ConfigNotification *notification) {
  const std::string &key = notification->GetKey();
  if (key == v::Pref::GeneralDisplayMode)
    CheckLayout(ReadInt(v::Pref::GeneralDisplayMode, 0));
  else if (key == v::Pref::EditorTabbar)
    mEditorMenu->SetItemChecked(0, ReadBool(v::Pref::EditorTabbar, false));
  else if (key == v::Pref::EditorMessagepanel)
    mEditorMenu->SetItemChecked(1, ReadBool(v::Pref::EditorMessagepanel, false));
  else if (key == v::Pref::OutputExtType)
    CheckOnly(mExternalDisplayMenu, ReadInt(v::Pref::OutputExtType, 0));
}

// --- actions -------------------------------------------------------------------------

void QVMenubar::DoEdit(const std::string &item, bool focus) {
  // From the menu the editor gets the keyboard back first; a shortcut
  // leaves the focus where the key was pressed.
  Quorvane *app = Quorvane::GetInstance();
  // Must come before the commands below: PostEdit aims at the view that has the focus at that
  // moment, so moving it later would send the command to the wrong view.
  if (focus && app != nullptr)
    app->FocusEditor();
  if (item == "undo") {
    PostEdit(new v::UndoNotification);
  } else if (item == "redo") {
    PostEdit(new v::RedoNotification);
  } else if (item == "cut") {
    // The first argument tells the clipboard operations apart: 0 copies, 1 pastes, 2 cuts. Only a
    // paste carries text.
    PostEdit(new v::ClipboardNotification(2, ""));
  } else if (item == "copy") {
    PostEdit(new v::ClipboardNotification(0, ""));
  } else if (item == "paste") {
    // An empty or unreadable clipboard posts nothing.
    std::string text;
    // The clipboard is read now, not on delivery, so the paste inserts what was there when the
    // command was given, even if the clipboard changes before the queue hands it on.
    if (v::Platform::GetClipboardText(text) && !text.empty())
      PostEdit(new v::ClipboardNotification(1, text));
  } else if (item == "delete") {
    PostEdit(new v::DeleteNotification);
  } else if (item == "select_all") {
    PostEdit(new v::SelectAllNotification);
  }
}

// Serves every menu that NewMenu connects: the sender's pointer selects the branch, then the
// entry's name or position selects the action. A name that no branch knows does nothing.
bool QVMenubar::OnMenuItem(void *sender, v::VoidEventArg &) {
  auto *menu = static_cast<v::GUIMenu *>(sender);
  Quorvane *app = Quorvane::GetInstance();
  if (menu == nullptr || app == nullptr)
    return true;
  // The event itself carries no data, so the chosen entry is taken from the menu's highlight.
  const std::int32_t index = menu->highlightedIndex;
  const std::string item = menu->GetItemName(index);
  v::Config &config = app->GetConfig();

  if (menu == mFileMenu) {
    // In QVFileNotification the first argument is 0 for opening and 2 for saving; the last is 0
    // for Open, 1 for the buffer entries and 2 for a recent file. Save and Save As use
    // QVFileMenuNotification instead, with 2 and 3.
    if (item == "new")
      PostOwn(new v::NewNotification);
    else if (item == "open")
      PostRequest(new QVFileNotification(0, "", 0));
    else if (item == "load_buffer")
      PostRequest(new QVFileNotification(0, "", 1));
    else if (item == "save_buffer")
      PostRequest(new QVFileNotification(2, "Untitled.txt", 1));
    else if (item == "save")
      PostOwn(new QVFileMenuNotification(2));
    else if (item == "save_as")
      PostOwn(new QVFileMenuNotification(3));
    else if (item == "quit")
      PostOwn(new v::QuitNotification(1));
  } else if (menu == mRecentMenu) {
    // "clear" is tested by name first, since its row stands for no file. For the others the row's
    // position is also the index into mRecentFiles, so the two must be kept in the same order. A
    // position outside the list does nothing. The path is already known, so no file dialog is
    // needed and PostOwn serves.
    if (item == "clear")
      ClearRecentFiles();
    else if (index >= 0 && static_cast<std::size_t>(index) < mRecentFiles.size())
      PostOwn(new QVFileNotification(0, mRecentFiles[static_cast<std::size_t>(index)], 2));
  } else if (menu == mExportMenu) {
    if (item == "export_image")
      PostOwn(new QVExportImageNotification);
    else if (item == "export_xml")
      PostOwn(new QVExportProjectXMLNotification);
  } else if (menu == mFindMenu) {
    // An unknown name gives -1 and posts nothing, which relies on none of the four constants being
    // negative.
    const std::int32_t find = item == "find"        ? QVFindNotification::FIND
                              : item == "replace"   ? QVFindNotification::REPLACE
                              : item == "find_next" ? QVFindNotification::FIND_NEXT
                              : item == "find_prev" ? QVFindNotification::FIND_PREVIOUS
                                                    : -1;
    if (find >= 0)
      PostOwn(new QVFindNotification(find));
  } else if (menu == mFontMenu) {
    if (item == "bigger")
      app->IncreaseFontSize();
    else if (item == "smaller")
      app->DecreaseFontSize();
  } else if (menu == mEditMenu) {
    // Preferences is the one entry here that is not an edit command. The others pass true, so that
    // the editor gets the focus before the command is aimed.
    if (item == "preferences")
      PostOwn(new v::PreferencesNotification);
    else
      DoEdit(item, true);
  } else if (menu == mViewMenu) {
    // From the menu, full screen is left to the application; the shortcut instead acts on the
    // window in which the key was pressed.
    if (item == "toggle_editor")
      app->ToggleEditor();
    else if (item == "toggle_interface")
      app->ToggleInterface();
    else if (item == "toggle_fullscreen")
      app->ToggleFullscreen();
    else if (item == "toggle_dialbay_panel")
      app->ToggleDialbayPanel();
    else if (item == "toggle_mapping_panel")
      app->ToggleMappingPanel();
  } else if (menu == mEditorMenu) {
    // The present value is read and its opposite stored: true becomes false, and OnConfig then
    // takes the mark away. Setting the mark here as well would duplicate that path.
    if (item == "show_tab_bar")
      config.SetBool(v::Pref::EditorTabbar, !ReadBool(v::Pref::EditorTabbar, false));
    else if (item == "show_message_panel")
      config.SetBool(v::Pref::EditorMessagepanel, !ReadBool(v::Pref::EditorMessagepanel, false));
  } else if (menu == mWindowLayoutMenu) {
    // "split_h" gives 2, which is stored; any other name than these three gives -1 and leaves the
    // preference as it was.
    const std::int32_t mode = item == "stack"     ? 0
                              : item == "split_v" ? 1
                              : item == "split_h" ? 2
                                                  : -1;
    if (mode >= 0)
      config.SetInt(v::Pref::GeneralDisplayMode, mode);
  } else if (menu == mExternalDisplayMenu) {
    // An index outside the menu must not be stored, since CheckOnly would then leave every entry
    // unmarked.
    if (index >= 0 && index < menu->GetItemCount())
      config.SetInt(v::Pref::OutputExtType, index);
  } else if (menu == mHelpMenu) {
    // For "stock" the index needs no range test of its own, because the name was just read from
    // that very entry. Its row view is passed on as the button that asks for the browser.
    if (item == "help")
      PostOwn(new v::HelpNotification);
    else if (item == "contact")
      PostOwn(new v::ContactNotification(""));
    else if (item == "about")
      PostOwn(new v::AboutNotification);
    else if (item == "releases")
      v::Platform::OpenURL(QV_RELEASES_URL);
    else if (item == "update" && Quorvane::GetInstance() != nullptr)
      Quorvane::GetInstance()->CheckForUpdates(false);
    else if (item == "stock")
      ShowStockBrowser(menu->items[static_cast<std::size_t>(index)].row);
  } else if (menu == mExamplesMenu || menu->name == "stock") {
    // Examples and its group menus share this branch, as the item name alone says which catalogue
    // row was chosen.
    if (index >= 0 && index < menu->GetItemCount())
      PostOwn(new QVStockMenuNotification(item));
  }
  return true;
}

void QVMenubar::ShowStockBrowser(v::GUIView *button) {
  Quorvane *app = Quorvane::GetInstance();
  // Without a root view nothing could show the browser, so the preference below is left untouched
  // as well.
  if (app == nullptr || app->mRootView == nullptr)
    return;
  // The browser takes the Dialbay panel's place, so that pane must show.
  if (!ReadBool(v::Pref::GeneralUiDialbaypanel, true))
    app->GetConfig().SetBool(v::Pref::GeneralUiDialbaypanel, true);
  // Comes after the preference write, so the pane is already set to show when the root view is
  // asked for the browser.
  app->mRootView->OnButtonAction(button, false);
}

// Runs for the main display and for the one given to AddFullscreenShortcut, which registers only
// the full-screen key. The commands post the same notifications with the same arguments as their
// menu entries, so a change to one belongs in OnMenuItem too.
bool QVMenubar::OnShortcut(void *sender, v::Shortcut &code) {
  Quorvane *app = Quorvane::GetInstance();
  if (app == nullptr)
    return true;
  if (code == mNewShortcut) {
    PostOwn(new v::NewNotification);
  } else if (code == mOpenShortcut) {
    PostRequest(new QVFileNotification(0, "", 0));
  } else if (code == mSaveShortcut) {
    PostOwn(new QVFileMenuNotification(2));
  } else if (code == mSaveAsShortcut) {
    PostOwn(new QVFileMenuNotification(3));
  } else if (code == mExportImageShortcut) {
    PostOwn(new QVExportImageNotification);
  } else if (code == mQuitShortcut) {
    PostOwn(new v::QuitNotification(1));
  } else if (code == mBiggerShortcut) {
    app->IncreaseFontSize();
  } else if (code == mSmallerShortcut) {
    app->DecreaseFontSize();
  } else if (code == mUndoShortcut) {
    // False leaves the focus alone, here and in the edit commands below: Ctrl+Z pressed in a text
    // field is aimed at that field, not at the editor.
    DoEdit("undo", false);
  } else if (code == mRedoShortcut) {
    DoEdit("redo", false);
  } else if (code == mCutShortcut) {
    DoEdit("cut", false);
  } else if (code == mCopyShortcut) {
    DoEdit("copy", false);
  } else if (code == mPasteShortcut) {
    DoEdit("paste", false);
  } else if (code == mSelectAllShortcut) {
    DoEdit("select_all", false);
  } else if (code == mToggleFullscreenShortcut) {
    // Only the window the key was pressed in.
    if (auto *display = static_cast<v::Display *>(sender))
      display->SetFullscreen(!display->IsFullscreen());
  } else if (code == mToggleEditorShortcut) {
    app->ToggleEditor();
  } else if (code == mToggleDialbayPanelShortcut) {
    app->ToggleDialbayPanel();
  } else if (code == mToggleInterfaceShortcut) {
    app->ToggleInterface();
  }
  return true;
}

// At most one further display carries the full-screen key. Passing the same display again does
// nothing, so its handler is not added twice; passing another moves the handler there. The
// remaining shortcuts, such as Ctrl+S, stay with the main display.
void QVMenubar::AddFullscreenShortcut(v::Display *display) {
  if (display == nullptr || display == mFullscreenDisplay)
    return;
  // The old display is still used here, so it must not be destroyed before
  // RemoveFullscreenShortcut has been called for it.
  if (mFullscreenDisplay != nullptr)
    RemoveFullscreenShortcut(mFullscreenDisplay);
  // Set only after the removal above, which clears this field.
  mFullscreenDisplay = display;
  display->AddShortcutHandler(mToggleFullscreenShortcut,
                              ShortcutHandler(this, &QVMenubar::OnShortcut));
}

// A display other than the remembered one is ignored, so a late call for one already replaced
// cannot take the handler from its successor.
void QVMenubar::RemoveFullscreenShortcut(v::Display *display) {
  if (display == nullptr || display != mFullscreenDisplay)
    return;
  display->RemoveShortcutHandler(mToggleFullscreenShortcut,
                                 ShortcutHandler(this, &QVMenubar::OnShortcut));
  // Cleared so that the destructor does not remove the handler a second time and the same display
  // can be added again later.
  mFullscreenDisplay = nullptr;
}

bool QVMenubar::OnUpdateButton(void *, bool &value) {
  // A completed click asks as the menu item does.
  if (!value) {
    // Hidden before the check starts, so that a check which shows the button again is not undone
    // here. The press itself, with `value` true, does nothing.
    mUpdateButton->SetVisible(false);
    if (Quorvane::GetInstance() != nullptr)
      Quorvane::GetInstance()->CheckForUpdates(false);
  }
  return true;
}

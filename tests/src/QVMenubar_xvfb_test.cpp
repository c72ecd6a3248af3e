// The editor window's menu bar: its menus in both interface languages, the
// actions of menu entries and shortcuts, the check marks that follow the
// preferences, the update button and the recent-file list.

#include "QVMenubar.h"

#include "QVExportImageNotification.h"
#include "QVExportProjectXMLNotification.h"
#include "QVFileMenuNotification.h"
#include "QVFileNotification.h"
#include "QVFindNotification.h"
#include "QVModelTestSupport.h"
#include "QVStockMenuNotification.h"
#include "QVStockProjects.h"
#include "QVStrings.h"

#include "v/v_Display.h"
#include "v/v_GUI.h"
#include "v/v_GUIButton.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITextField.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"
#include "v/v_Preferences.h"

#include "qvtest_FakeDisplay.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// Last: the X headers it includes define names the headers above use.
#include "qvtest_XServer.h"

namespace {

using v::GUIMenu;
using Flag = v::GUIViewFlag::Type;

// Views are reference counted, so the bar is given up with Release and not deleted. The unique_ptr
// takes over the reference that new QVMenubar hands out.
struct ViewDeleter {
  void operator()(v::GUIView *view) const { view->Release(); }
};

// A display whose shortcuts a test can fire and whose full-screen state
// follows SetFullscreen.
class ShortcutDisplay : public qvtest::FakeDisplay {
public:
  using v::Display::RaiseShortcut;
  // Keeps just the flag, so no real window has to change its state; the full-screen tests read it
  // back through IsFullscreen.
  void SetFullscreen(bool on) override { fullscreen_ = on; }
};

// Everything a queue delivers: class names and the notifications.
struct Seen {
  // Typeid of the dereferenced pointer yields the concrete class, not v::Notification, which is
  // what the tests compare names with. Retain takes a reference for the list before the unique_ptr
  // stores the pointer. Without it the notification could be freed once the queue is done with it,
  // and Last would return a dangling pointer.
  void On(v::Notification *n) {
    names.push_back(typeid(*n).name());
    n->Retain();
    all.emplace_back(n);
  }
  // Gives up the references as well, so a pointer obtained from Last must not be used after this
  // unless something else holds the notification.
  void Clear() {
    names.clear();
    all.clear();
  }
  // Looks at the newest notification and nothing older: the result is null when the list is empty
  // and also when the newest one has another class. Preference notifications stay in this list, so
  // one that arrives after the expected notification makes the result null too.
  template <class T> T *Last() const {
    return all.empty() ? nullptr : dynamic_cast<T *>(all.back().get());
  }

  // Gives back the reference that On took.
  struct Releaser {
    void operator()(v::Notification *n) const { n->Release(); }
  };
  // Deliver strikes preference notifications from names but leaves them in all, so an index into
  // one list need not fit the other.
  std::vector<std::string> names;
  std::vector<std::unique_ptr<v::Notification, Releaser>> all;
};

// Runs a menu bar against a fake display and two queues. The application's own queue reports to
// own, and platform, which receives what the application asks of the system, reports to requests.
// A test builds the bar itself, so it can set preferences or the language first, then acts through
// Choose or Press and compares what arrived.
class Menubar : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    // A failed ASSERT or a skip in the base SetUp returns from that function alone. Without this
    // check the lines below would go on and use an application that may not exist.
    if (HasFatalFailure() || IsSkipped())
      return;
    display = std::make_unique<ShortcutDisplay>();
    // The application gets plain pointers to objects the fixture owns. TearDown therefore has to
    // clear them before those objects go.
    app->mMainDisplay = display.get();
    app->SetNotificationQueue(&platform);
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<Seen, v::Notification>(&own, &Seen::On));
    platform.AddObserver(v::NotificationHandler<Seen, v::Notification>(&requests, &Seen::On));
  }
  void TearDown() override {
    // The bar goes first, while the application and the display still exist, because its end takes
    // its shortcuts off the display.
    bar.reset();
    if (app) {
      // A new handler with the same object and the same method names the observer to remove. It
      // has to match the one added in SetUp.
      app->GetNotificationQueue().RemoveObserver(
          v::NotificationHandler<Seen, v::Notification>(&own, &Seen::On));
      app->SetNotificationQueue(nullptr);
      app->mMainDisplay = nullptr;
      app->mOutputDisplay = nullptr;
      app->mGUI = nullptr;
    }
    // The language is a global that outlives the fixture. Left at 1, it would give Japanese titles
    // to a later test in the same process that relies on the default.
    QVLanguage.store(0);
    modeltest::ModelTest::TearDown();
    // The display goes last, when neither the bar nor the application refers to it any more.
    display.reset();
  }
  void Build(int language = 0) {
    QVLanguage.store(language);
    // The new bar is constructed before reset releases the old one, so for a moment both would
    // exist and hold shortcuts on the same display. Tests that build a second bar therefore call
    // bar.reset() first.
    bar.reset(new QVMenubar);
  }
  v::Config &Config() { return app->GetConfig(); }
  // What the own queue and the request queue deliver, the preference
  // notifications left out.
  void Deliver() {
    // The own queue comes first. Whatever the application passes on to the platform during this
    // delivery, such as a quit request, is then still delivered by the Dispatch on the next line.
    app->GetNotificationQueue().Dispatch();
    platform.Dispatch();
    // Setting a preference queues a notification of its own. Left in, it would break the tests
    // that compare the whole list of names or expect it to be empty.
    own.names.erase(std::remove(own.names.begin(), own.names.end(),
                                std::string(typeid(v::ConfigNotification).name())),
                    own.names.end());
    requests.names.erase(std::remove(requests.names.begin(), requests.names.end(),
                                     std::string(typeid(v::ConfigNotification).name())),
                         requests.names.end());
  }
  // The ASSERT leaves this helper and not the calling test, so after an unknown name the test
  // records a failure and carries on with nothing chosen.
  void Choose(GUIMenu *menu, const std::string &item) {
    const std::int32_t index = menu->IndexOfItemWithName(item);
    ASSERT_GE(index, 0) << item;
    Choose(menu, index);
  }
  // Imitates a click: the event carries just the menu, so the handler learns the entry from
  // highlightedIndex, which must be set beforehand. The index is deliberately not checked here,
  // which lets a test choose a separator or a position past the end.
  void Choose(GUIMenu *menu, std::int32_t index) {
    menu->highlightedIndex = index;
    menu->itemChosenEvent.Notify(menu);
    Deliver();
  }
  // A shortcut takes one step more than a menu entry. The application's events are dispatched
  // after the key is raised and before the queues, so that what the bar posts in response is
  // delivered within the same call. Without a display given, the key goes to the main window.
  void Press(v::Shortcut code, ShortcutDisplay *where = nullptr) {
    (where != nullptr ? where : display.get())->RaiseShortcut(code);
    app->DispatchEvents();
    Deliver();
  }
  void ClearSeen() {
    own.Clear();
    requests.Clear();
  }

  std::unique_ptr<ShortcutDisplay> display;
  v::NotificationQueue platform;
  Seen own;
  Seen requests;
  // Declared last, so it would be destroyed before the queues and the display even if TearDown had
  // not already released it.
  std::unique_ptr<QVMenubar, ViewDeleter> bar;
};

// --- the menus ----------------------------------------------------------------------

struct Row {
  // An empty name belongs to an entry that merely opens a submenu. Such an entry can't be found by
  // name, so tests reach it by its position.
  const char *name; // "|" marks a separator
  const char *english;
  const char *japanese;
  const char *shortcut;
};
// The three texts are empty because a separator is expected to report an empty title and shortcut.
// The "|" itself is never compared with an item's name; the test turns it into an empty string.
const Row kSeparator{"|", "", "", ""};

// The menu is a pointer to member, so the table can be written without a bar and then applied to
// each bar a test builds.
struct MenuTable {
  const char *what;
  GUIMenu *QVMenubar::*menu;
  float width;
  std::vector<Row> rows;
};

// Shortcut texts as a US keyboard layout names the keys (the test server's).
std::vector<MenuTable> Tables() {
  // The order of the rows matters beyond this table. Other tests use positions from it, for
  // example File entry 2 for Open Recent, File entry 10 for Export and View entry 4 for the
  // Dialbay panel. An entry inserted above one of these shifts the numbers there. The Examples
  // menu has no table here because its rows come from the catalogue.
  return {
      {"File",
       &QVMenubar::mFileMenu,
       195,
       {{"new", "New", "新規プロジェクト", "Ctrl+N"},
        {"open", "Open...", "開く...", "Ctrl+O"},
        {"", "Open Recent", "最近使った項目を開く", ""},
        kSeparator,
        {"save", "Save...", "保存...", "Ctrl+S"},
        {"save_as", "Save As...", "名前を付けて保存...", "Shift+Ctrl+S"},
        kSeparator,
        {"load_buffer", "Load Buffer...", "テキストを読み込み...", ""},
        {"save_buffer", "Save Buffer...", "テキストを保存...", ""},
        kSeparator,
        {"", "Export", "エクスポート", ""},
        kSeparator,
        {"quit", "Quit Quorvane", "Quorvaneを終了", "Alt+F4"}}},
      {"Open Recent",
       &QVMenubar::mRecentMenu,
       170,
       {{"clear", "Clear Menu", "メニューを消去", ""}}},
      {"Export",
       &QVMenubar::mExportMenu,
       170,
       {{"export_xml", "Project XML", "プロジェクト XML", ""},
        {"export_image", "Image", "イメージ", "Alt+Ctrl+S"}}},
      {"Edit",
       &QVMenubar::mEditMenu,
       170,
       {{"undo", "Undo", "取り消す", "Ctrl+Z"},
        {"redo", "Redo", "やり直す", "Ctrl+Y"},
        kSeparator,
        {"cut", "Cut", "カット", "Ctrl+X"},
        {"copy", "Copy", "コピー", "Ctrl+C"},
        {"paste", "Paste", "ペースト", "Ctrl+V"},
        {"delete", "Delete", "削除", ""},
        {"select_all", "Select All", "すべてを選択", "Ctrl+A"},
        kSeparator,
        {"", "Find", "検索", ""},
        kSeparator,
        {"preferences", "Preferences", "環境設定", ""}}},
      {"Find",
       &QVMenubar::mFindMenu,
       185,
       {{"find", "Find...", "検索...", "Ctrl+F"},
        {"replace", "Find and Replace...", "置き換える...", "Ctrl+H"},
        {"find_next", "Find Next", "次を検索", "F3"},
        {"find_prev", "Find Previous", "前を検索", "Shift+Ctrl+F3"}}},
      {"Format", &QVMenubar::mFormatMenu, 120, {{"", "Font", "フォント", ""}}},
      {"Font",
       &QVMenubar::mFontMenu,
       150,
       {{"bigger", "Bigger", "大きく", "Ctrl+="}, {"smaller", "Smaller", "小さく", "Ctrl+-"}}},
      {"View",
       &QVMenubar::mViewMenu,
       245,
       {{"", "Editor", "エディター", ""},
        {"", "Window Layout", "ウインドウ構成", ""},
        kSeparator,
        {"toggle_editor", "Toggle Editor", "エディターを切替", "Ctrl+0"},
        {"toggle_dialbay_panel", "Toggle Dialbay Panel", "コントロールパネルを切替",
         "Shift+Ctrl+K"},
        {"toggle_mapping_panel", "Toggle Mapping Panel", "Toggle Mapping Panel", ""},
        {"toggle_interface", "Toggle Interface", "インタフェースを切替", "Shift+Ctrl+I"},
        kSeparator,
        {"external_display", "External Display", "外部ディスプレイ", ""},
        kSeparator,
        {"toggle_fullscreen", "Toggle Full Screen", "フルスクリーンを切替", "F11"}}},
      {"Editor",
       &QVMenubar::mEditorMenu,
       160,
       {{"show_tab_bar", "Show Tab Bar", "タブを表示", ""},
        {"show_message_panel", "Show Message Panel", "メッセージパネルを表示", ""}}},
      {"Window Layout",
       &QVMenubar::mWindowLayoutMenu,
       150,
       {{"stack", "Stack", "重ねる", ""},
        {"split_v", "Split Vertical", "垂直分割", ""},
        {"split_h", "Split Horizontal", "水平分割", ""}}},
      {"External Display",
       &QVMenubar::mExternalDisplayMenu,
       150,
       {{"disabled", "Disabled", "オフ", ""},
        {"output", "Output", "最終画像", ""},
        {"editor", "Editor", "エディター画像", ""},
        {"combined", "Combined", "合成画像", ""}}},
      {"Help",
       &QVMenubar::mHelpMenu,
       165,
       {{"help", "Quorvane Help", "Quorvaneヘルプ", ""},
        {"contact", "Contact Us...", "問い合わせ...", ""},
        kSeparator,
        {"", "Examples", "サンプルプロジェクト", ""},
        {"stock", "Examples...", "サンプルプロジェクト...", ""},
        kSeparator,
        {"update", "Check for Updates...", "アップデートの確認...", ""},
        {"releases", "What's new...", "バージョンの新機能...", ""},
        kSeparator,
        {"about", "About Quorvane", "Quorvaneについて", ""}}},
  };
}

// Open Recent shows nothing but its clear entry here, because a new bar starts with an empty list
// until LoadRecentFiles is called.
TEST_F(Menubar, EveryMenuHoldsItsEntriesInBothLanguages) {
  for (int language : {0, 1}) {
    Build(language);
    for (const MenuTable &table : Tables()) {
      SCOPED_TRACE(std::string(table.what) + " language " + std::to_string(language));
      // The call to get() is needed because unique_ptr offers no ->* operator.
      GUIMenu *menu = bar.get()->*table.menu;
      ASSERT_NE(menu, nullptr);
      // The third component of the frame is the width. On a newly built bar it still equals the
      // least width, even for menus whose titles will need more room.
      EXPECT_FLOAT_EQ(menu->frame.z, table.width);
      // The width is the least; longer titles (file names in Open Recent,
      // Japanese titles beside their shortcuts) widen the menu.
      EXPECT_TRUE(menu->fitsItems);
      EXPECT_FLOAT_EQ(menu->fitMinimumWidth, table.width);
      // An ASSERT and not an EXPECT, since the loop indexes items by the row number and would run
      // past the end of a shorter menu.
      ASSERT_EQ(menu->GetItemCount(), static_cast<std::int32_t>(table.rows.size()));
      for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const Row &row = table.rows[i];
        const auto index = static_cast<std::int32_t>(i);
        SCOPED_TRACE(index);
        const bool separator = std::string(row.name) == "|";
        EXPECT_EQ(menu->items[i].separator, separator);
        EXPECT_EQ(menu->GetItemName(index), separator ? "" : row.name);
        EXPECT_EQ(menu->GetItemTitle(index), language == 0 ? row.english : row.japanese);
        EXPECT_EQ(menu->GetItemShortcut(index), row.shortcut);
      }
    }
    // Releases this language's bar before the next one is built, so the two never hold their
    // shortcuts on the display together.
    bar.reset();
  }
}

TEST_F(Menubar, SubmenuEntriesOpenTheirMenus) {
  Build();
  struct Case {
    GUIMenu *QVMenubar::*menu;
    std::int32_t index;
    GUIMenu *QVMenubar::*submenu;
  };
  const Case cases[] = {
      {&QVMenubar::mFileMenu, 2, &QVMenubar::mRecentMenu},
      {&QVMenubar::mFileMenu, 10, &QVMenubar::mExportMenu},
      {&QVMenubar::mEditMenu, 9, &QVMenubar::mFindMenu},
      {&QVMenubar::mFormatMenu, 0, &QVMenubar::mFontMenu},
      {&QVMenubar::mViewMenu, 0, &QVMenubar::mEditorMenu},
      {&QVMenubar::mViewMenu, 1, &QVMenubar::mWindowLayoutMenu},
      {&QVMenubar::mViewMenu, 8, &QVMenubar::mExternalDisplayMenu},
      {&QVMenubar::mHelpMenu, 3, &QVMenubar::mExamplesMenu},
  };
  // Checks both the flag and the pointer: the entry must say that it has a submenu, and that
  // submenu must be the very menu the bar keeps in its member.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    const auto &item = (bar.get()->*c.menu)->items[static_cast<std::size_t>(c.index)];
    EXPECT_TRUE(item.hasSubmenu);
    EXPECT_EQ(item.submenu, bar.get()->*c.submenu);
  }
}

TEST_F(Menubar, TheBarHoldsFiveMenusAFillerAndAHiddenUpdateButton) {
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    Build(language);
    const std::vector<std::string> titles =
        language == 0
            ? std::vector<std::string>{"File", "Edit", "Format", "View", "Help"}
            : std::vector<std::string>{"ファイル", "編集", "フォーマット", "表示", "ヘルプ"};
    const std::vector<GUIMenu *> menus{bar->mFileMenu, bar->mEditMenu, bar->mFormatMenu,
                                       bar->mViewMenu, bar->mHelpMenu};
    // The five titles take the child positions 0 to 4, which puts the filler at 5 and the button
    // at 6.
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(bar->GetTitle(i)->text, titles[i]);
      EXPECT_EQ(bar->GetMenu(i), menus[i]);
    }
    // Titles, then the filler, then the button at the right end.
    ASSERT_EQ(bar->children.size(), 7u);
    const v::GUIView *filler = bar->children[5];
    // The filler takes the free room in the bar, and that is what pushes the button to the right
    // end.
    EXPECT_EQ(filler->sizeMode, (v::GUISizeMode{v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1, 1}));
    ASSERT_EQ(bar->children[6], bar->mUpdateButton);
    v::GUIButton *button = bar->mUpdateButton;
    EXPECT_FALSE(button->GetFlag(Flag::Visible));
    EXPECT_FLOAT_EQ(button->frame.z, 140);
    EXPECT_EQ(button->label->text, language == 0 ? "Update available" : "アップデートが利用可能");
    // Both backgrounds have zero alpha, so the button shows as bare text. What tells the two
    // states apart is the text colour, cyan at rest and white when on.
    EXPECT_EQ(button->offBackgroundColor, glm::vec4(0, 0, 0, 0));
    EXPECT_EQ(button->onBackgroundColor, glm::vec4(0, 0, 0, 0));
    EXPECT_EQ(button->foregroundColor, glm::vec4(0, 1, 1, 1));
    EXPECT_EQ(button->onTextColor, glm::vec4(1, 1, 1, 1));
    bar.reset();
  }
}

TEST_F(Menubar, RegistersEveryShortcutWithAKeyButTheSearchOnes) {
  Build();
  // The 18 follows from the tables: File has 5 keys, Export 1, Edit 6, Font 2 and View 4. The 4
  // keys of the Find menu are shown beside their entries but not registered. An entry that gains
  // or loses a key changes this number.
  EXPECT_EQ(display->GetShortcutCount(), 18u);
  // Pressed, a search key reaches nothing of the bar.
  for (v::Shortcut search : {bar->mFindShortcut, bar->mReplaceShortcut, bar->mFindNextShortcut,
                             bar->mFindPrevShortcut}) {
    Press(search);
    EXPECT_TRUE(own.names.empty());
    EXPECT_TRUE(requests.names.empty());
  }
  // Code 0 stands for a shortcut without a key, which is why the Preferences entry shows no
  // shortcut text.
  EXPECT_EQ(bar->mPreferencesShortcut.GetCode(), 0);
  // A code is the key number times 16 plus the modifiers in the low four bits. Alt+F4 gives 293 *
  // 16 + 4 = 4692, where 4 is Alt. Shift+Ctrl+F3 gives 292 * 16 + 3 = 4675, where 3 is Shift and
  // Ctrl together. F11 alone gives 300 * 16 = 4800, with no modifier.
  EXPECT_EQ(bar->mQuitShortcut.GetCode(), 293 * 16 + 4);
  EXPECT_EQ(bar->mFindPrevShortcut.GetCode(), 292 * 16 + 3);
  EXPECT_EQ(bar->mToggleFullscreenShortcut.GetCode(), 300 * 16);
  // The bar gone, its shortcuts go too.
  bar.reset();
  EXPECT_EQ(display->GetShortcutCount(), 0u);
}

// --- actions ------------------------------------------------------------------------

TEST_F(Menubar, EntriesAndShortcutsPostTheirNotifications) {
  Build();
  // The file entries of the menu that use this class send it to the request queue. A recent file
  // sends the same class to the own queue, which another test checks.
  const std::string file = typeid(QVFileNotification).name();
  struct Case {
    GUIMenu *QVMenubar::*menu;
    const char *item;
    v::Shortcut QVMenubar::*shortcut; // null: the entry has none
    std::string ownQueue;             // class name, or empty
    std::string requestQueue;
  };
  const Case cases[] = {
      {&QVMenubar::mFileMenu, "new", &QVMenubar::mNewShortcut, typeid(v::NewNotification).name(),
       ""},
      {&QVMenubar::mFileMenu, "open", &QVMenubar::mOpenShortcut, "", file},
      {&QVMenubar::mFileMenu, "save", &QVMenubar::mSaveShortcut,
       typeid(QVFileMenuNotification).name(), ""},
      {&QVMenubar::mFileMenu, "save_as", &QVMenubar::mSaveAsShortcut,
       typeid(QVFileMenuNotification).name(), ""},
      {&QVMenubar::mExportMenu, "export_image", &QVMenubar::mExportImageShortcut,
       typeid(QVExportImageNotification).name(), ""},
      {&QVMenubar::mExportMenu, "export_xml", nullptr,
       typeid(QVExportProjectXMLNotification).name(), ""},
      {&QVMenubar::mFileMenu, "load_buffer", nullptr, "", file},
      {&QVMenubar::mFileMenu, "save_buffer", nullptr, "", file},
      // The application passes the quit request on to the platform.
      {&QVMenubar::mFileMenu, "quit", &QVMenubar::mQuitShortcut, typeid(v::QuitNotification).name(),
       typeid(v::QuitNotification).name()},
      {&QVMenubar::mEditMenu, "undo", &QVMenubar::mUndoShortcut, typeid(v::UndoNotification).name(),
       ""},
      {&QVMenubar::mEditMenu, "redo", &QVMenubar::mRedoShortcut, typeid(v::RedoNotification).name(),
       ""},
      {&QVMenubar::mEditMenu, "cut", &QVMenubar::mCutShortcut,
       typeid(v::ClipboardNotification).name(), ""},
      {&QVMenubar::mEditMenu, "copy", &QVMenubar::mCopyShortcut,
       typeid(v::ClipboardNotification).name(), ""},
      {&QVMenubar::mEditMenu, "delete", nullptr, typeid(v::DeleteNotification).name(), ""},
      {&QVMenubar::mEditMenu, "select_all", &QVMenubar::mSelectAllShortcut,
       typeid(v::SelectAllNotification).name(), ""},
      {&QVMenubar::mEditMenu, "preferences", nullptr, typeid(v::PreferencesNotification).name(),
       ""},
      {&QVMenubar::mHelpMenu, "help", nullptr, typeid(v::HelpNotification).name(), ""},
      {&QVMenubar::mHelpMenu, "contact", nullptr, typeid(v::ContactNotification).name(), ""},
      {&QVMenubar::mHelpMenu, "about", nullptr, typeid(v::AboutNotification).name(), ""},
  };
  // An empty name has to become an empty list. A list holding one empty string would not equal the
  // list of a queue that received nothing.
  const auto expected = [](const std::string &name) {
    return name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name};
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    ClearSeen();
    Choose(bar.get()->*c.menu, c.item);
    EXPECT_EQ(own.names, expected(c.ownQueue));
    EXPECT_EQ(requests.names, expected(c.requestQueue));
    if (c.shortcut != nullptr) {
      // Cleared again between entry and shortcut; otherwise the shortcut's notification would be
      // added to the entry's and the list would hold two names.
      ClearSeen();
      Press(bar.get()->*c.shortcut);
      EXPECT_EQ(own.names, expected(c.ownQueue)) << "shortcut";
      EXPECT_EQ(requests.names, expected(c.requestQueue)) << "shortcut";
    }
  }
}

// Several entries share a notification class, so the class name alone can't tell them apart. This
// test checks the values that do.
TEST_F(Menubar, NotificationsCarryTheirPayloads) {
  Build();
  Choose(bar->mFileMenu, "open");
  auto *open = requests.Last<QVFileNotification>();
  ASSERT_NE(open, nullptr);
  // The kind is 0 for the requests that open something and 2 for the one that saves. The file type
  // separates the project entry, 0, from the two buffer entries, 1.
  EXPECT_EQ(open->GetKind(), 0);
  EXPECT_EQ(open->GetPath(), "");
  EXPECT_EQ(open->GetFileType(), 0);

  Choose(bar->mFileMenu, "load_buffer");
  auto *load = requests.Last<QVFileNotification>();
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->GetKind(), 0);
  EXPECT_EQ(load->GetFileType(), 1);

  Choose(bar->mFileMenu, "save_buffer");
  auto *save = requests.Last<QVFileNotification>();
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->GetKind(), 2);
  EXPECT_EQ(save->GetPath(), "Untitled.txt");
  EXPECT_EQ(save->GetFileType(), 1);

  // Both pairs deduce to const char * and int despite the different lengths of the strings, so the
  // braces form one list the loop can walk.
  for (const auto &[item, value] : {std::pair{"save", 2}, std::pair{"save_as", 3}}) {
    Choose(bar->mFileMenu, item);
    ASSERT_NE(own.Last<QVFileMenuNotification>(), nullptr) << item;
    EXPECT_EQ(own.Last<QVFileMenuNotification>()->value, value);
  }
  // The two keys differ by Shift alone and post the same class, so the value is what shows which
  // of the two actions ran.
  Press(bar->mSaveAsShortcut);
  EXPECT_EQ(own.Last<QVFileMenuNotification>()->value, 3);
  Press(bar->mSaveShortcut);
  EXPECT_EQ(own.Last<QVFileMenuNotification>()->value, 2);

  Choose(bar->mFileMenu, "quit");
  ASSERT_NE(own.Last<v::QuitNotification>(), nullptr);
  EXPECT_EQ(own.Last<v::QuitNotification>()->GetValue(), 1);

  Choose(bar->mEditMenu, "cut");
  ASSERT_NE(own.Last<v::ClipboardNotification>(), nullptr);
  // The actions seen in these tests are 0 for copy, 1 for paste and 2 for cut. Copy carries no
  // text, while paste brings the clipboard's text along.
  EXPECT_EQ(own.Last<v::ClipboardNotification>()->GetAction(), 2);
  Choose(bar->mEditMenu, "copy");
  EXPECT_EQ(own.Last<v::ClipboardNotification>()->GetAction(), 0);
  EXPECT_EQ(own.Last<v::ClipboardNotification>()->GetText(), "");

  Choose(bar->mHelpMenu, "contact");
  ASSERT_NE(own.Last<v::ContactNotification>(), nullptr);
  EXPECT_EQ(own.Last<v::ContactNotification>()->GetMessage(), "");
}

// The entries must work although the bar doesn't register their keys. The four share one class and
// differ in its value.
TEST_F(Menubar, FindEntriesPostTheirSearchRequest) {
  Build();
  const std::pair<const char *, std::int32_t> cases[] = {
      {"find", QVFindNotification::FIND},
      {"replace", QVFindNotification::REPLACE},
      {"find_next", QVFindNotification::FIND_NEXT},
      {"find_prev", QVFindNotification::FIND_PREVIOUS},
  };
  for (const auto &[item, value] : cases) {
    SCOPED_TRACE(item);
    ClearSeen();
    Choose(bar->mFindMenu, item);
    EXPECT_EQ(own.names, std::vector<std::string>{typeid(QVFindNotification).name()});
    ASSERT_NE(own.Last<QVFindNotification>(), nullptr);
    EXPECT_EQ(own.Last<QVFindNotification>()->value, value);
    EXPECT_TRUE(requests.names.empty());
  }
}

// Font size and the Dialbay panel go through the application, which writes
// the preference; entry and shortcut do the same.
TEST_F(Menubar, FontAndDialbayEntriesAndShortcutsChangeTheirPreferences) {
  Build();
  Config().SetInt(v::Pref::EditorFontSize, 12);
  Choose(bar->mFontMenu, "bigger");
  // Starting from 12, entry and key each add one, giving 13 and then 14. One entry and two key
  // presses below take three off, which leaves 11.
  EXPECT_EQ(Config().GetInt(v::Pref::EditorFontSize, 0), 13);
  Press(bar->mBiggerShortcut);
  EXPECT_EQ(Config().GetInt(v::Pref::EditorFontSize, 0), 14);
  Choose(bar->mFontMenu, "smaller");
  Press(bar->mSmallerShortcut);
  Press(bar->mSmallerShortcut);
  EXPECT_EQ(Config().GetInt(v::Pref::EditorFontSize, 0), 11);

  Config().SetBool(v::Pref::GeneralUiDialbaypanel, true);
  Choose(bar->mViewMenu, "toggle_dialbay_panel");
  // The fallback passed to GetBool is the opposite of the expected value, so a preference that was
  // never written fails the check instead of passing by its default.
  EXPECT_FALSE(Config().GetBool(v::Pref::GeneralUiDialbaypanel, true));
  Press(bar->mToggleDialbayPanelShortcut);
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUiDialbaypanel, false));
  // No value is set beforehand, so this also shows that an unset mapping panel counts as off: the
  // first toggle stores true and the second false.
  Choose(bar->mViewMenu, "toggle_mapping_panel");
  EXPECT_TRUE(Config().GetBool(v::Pref::GeneralUiMappingpanel, false));
  Choose(bar->mViewMenu, "toggle_mapping_panel");
  EXPECT_FALSE(Config().GetBool(v::Pref::GeneralUiMappingpanel, true));
}

// The Examples menu shows the catalogue: one submenu per group in the order
// of its first row, rows in catalogue order, links marked with an arrow; a
// chosen row posts its file, a separator or a group entry nothing.
TEST_F(Menubar, ExamplesSubmenusListTheCatalogueAndPostTheChosenRow) {
  Build();
  const std::vector<StockProjectEntry> rows = GetStockProjects();
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> groups;
  std::map<std::string, std::vector<const StockProjectEntry *>> byGroup;
  // The map sorts its keys, so groups records the order of first appearance separately. With rows
  // of the groups B, none, A, B it becomes B, A. The lookup must come before byGroup[row.group],
  // because that expression creates the key and the group would then no longer look new. The map
  // holds pointers into rows, so rows must stay unchanged from here on.
  for (const StockProjectEntry &row : rows) {
    if (!row.group.empty() && byGroup.find(row.group) == byGroup.end())
      groups.push_back(row.group);
    byGroup[row.group].push_back(&row);
  }
  GUIMenu *examples = bar->mExamplesMenu;
  EXPECT_TRUE(examples->fitsItems);
  EXPECT_FLOAT_EQ(examples->fitMinimumWidth, 195.0f);
  // Rows without a group sit directly in the Examples menu. The expected count is therefore these
  // rows plus one entry per group. If there are none, the lookup creates an empty list and
  // contributes 0.
  const std::size_t topRows = byGroup[""].size();
  ASSERT_EQ(static_cast<std::size_t>(examples->GetItemCount()), topRows + groups.size());
  bool choseSample = false, choseLink = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE(groups[g]);
    const std::int32_t at = examples->IndexOfItemWithTitle(groups[g]);
    ASSERT_GE(at, 0);
    const auto &entry = examples->items[static_cast<std::size_t>(at)];
    ASSERT_TRUE(entry.hasSubmenu);
    GUIMenu *sub = entry.submenu;
    ASSERT_NE(sub, nullptr);
    // Titled by the catalogue: at least the group width, wider to fit.
    EXPECT_TRUE(sub->fitsItems);
    EXPECT_FLOAT_EQ(sub->fitMinimumWidth, 175.0f);
    const auto &expected = byGroup[groups[g]];
    ASSERT_EQ(static_cast<std::size_t>(sub->GetItemCount()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const StockProjectEntry &row = *expected[i];
      const auto index = static_cast<std::int32_t>(i);
      // A separator row has no name or title to compare, so the loop moves on once the item is
      // known to be a separator.
      if (IsStockSeparator(row.file)) {
        EXPECT_TRUE(sub->items[i].separator) << i;
        continue;
      }
      EXPECT_EQ(sub->GetItemName(index), row.file);
      EXPECT_EQ(sub->GetItemTitle(index),
                IsStockLink(row.file) ? row.title + " \xE2\x86\x97" : row.title);
      // Chooses the first link and the first sample found across the groups, not every row. For
      // the remaining rows, name and title are checked without a click.
      if ((IsStockLink(row.file) && !choseLink) || (!IsStockLink(row.file) && !choseSample)) {
        (IsStockLink(row.file) ? choseLink : choseSample) = true;
        ClearSeen();
        Choose(sub, index);
        ASSERT_NE(own.Last<QVStockMenuNotification>(), nullptr) << row.file;
        EXPECT_EQ(own.Last<QVStockMenuNotification>()->file, row.file);
      }
    }
  }
  // The catalogue must offer at least one sample inside a group. There is no such demand for
  // links, so a catalogue without them passes.
  EXPECT_TRUE(choseSample);
}

TEST_F(Menubar, PastePostsTheClipboardTextAndNothingWhenItIsEmpty) {
  // Clipboard text goes through the X server, so the test runs one of its own. As a local object
  // the server lasts until the test body ends.
  const qvtest::OwnWindowServer server;
  ASSERT_TRUE(server.IsReady());
  Build();
  v::Platform::SetClipboardText("vec3 q;");
  Choose(bar->mEditMenu, "paste");
  auto *paste = own.Last<v::ClipboardNotification>();
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->GetAction(), 1);
  EXPECT_EQ(paste->GetText(), "vec3 q;");

  ClearSeen();
  Press(bar->mPasteShortcut);
  ASSERT_NE(own.Last<v::ClipboardNotification>(), nullptr);
  EXPECT_EQ(own.Last<v::ClipboardNotification>()->GetText(), "vec3 q;");

  // The list is cleared once and examined after both the entry and the key, so a notification from
  // either would show.
  ClearSeen();
  v::Platform::SetClipboardText("");
  Choose(bar->mEditMenu, "paste");
  Press(bar->mPasteShortcut);
  EXPECT_TRUE(own.names.empty());
}

// An edit command names the text that has the keys when it is given, from
// a shortcut or the menu alike: the queue hands it on a frame later, when a
// click may have given the keys to another view.
TEST_F(Menubar, EditCommandsAreAimedAtTheTextThatHasTheKeysWhenGiven) {
  Build();
  v::GUI *gui = display->GetGUI();
  // Points the application at the GUI whose focus is set below. TearDown sets it back to null
  // before the display goes.
  app->mGUI = gui;
  auto *field = new v::GUITextField;
  gui->AddView(field);
  // The GUI took its own reference in AddView, so giving up this one leaves it as the owner and
  // the field stays usable below.
  field->Release();
  // Runs four combinations: a field or nothing has the focus, and the command comes from the key
  // or from the menu.
  for (v::GUIView *keys : {static_cast<v::GUIView *>(field), static_cast<v::GUIView *>(nullptr)})
    for (const bool shortcut : {true, false}) {
      SCOPED_TRACE(std::string(keys != nullptr ? "a field" : "nothing") + " has the keys, " +
                   (shortcut ? "shortcut" : "menu"));
      gui->SetFocus(keys);
      ClearSeen();
      if (shortcut)
        Press(bar->mUndoShortcut);
      else
        Choose(bar->mEditMenu, "undo");
      auto *undo = own.Last<v::UndoNotification>();
      ASSERT_NE(undo, nullptr);
      // Aimed at nothing is not the same as not aimed. With no focus the command must still say
      // that it is aimed, and its aim is then null.
      EXPECT_TRUE(undo->IsAimed());
      EXPECT_EQ(undo->GetAim(), keys);
      gui->SetFocus(nullptr);
    }
}

TEST_F(Menubar, UnknownNamesAndSubmenuEntriesDoNothing) {
  Build();
  const auto before = Config().GetValues();
  Choose(bar->mFileMenu, 3); // a separator
  Choose(bar->mFileMenu, 2); // the Open Recent entry
  Choose(bar->mHelpMenu, 99);
  // Entry 4 is the Dialbay panel's. Its position stays and just its name changes, so the test
  // shows that the bar decides by name: an entry it doesn't know does nothing, wherever it stands.
  bar->mViewMenu->SetItemName(4, "no_such_entry");
  Choose(bar->mViewMenu, 4);
  EXPECT_TRUE(own.names.empty());
  EXPECT_TRUE(requests.names.empty());
  EXPECT_EQ(Config().GetValues().size(), before.size());
}

TEST_F(Menubar, PreferenceEntriesChangeTheirPreferences) {
  Build();
  // Sets a known value first, so the two clicks must take it from true to false and back
  // regardless of the default.
  Config().SetBool(v::Pref::EditorTabbar, true);
  Choose(bar->mEditorMenu, "show_tab_bar");
  EXPECT_FALSE(Config().GetBool(v::Pref::EditorTabbar, true));
  Choose(bar->mEditorMenu, "show_tab_bar");
  EXPECT_TRUE(Config().GetBool(v::Pref::EditorTabbar, false));
  Config().SetBool(v::Pref::EditorMessagepanel, true);
  Choose(bar->mEditorMenu, "show_message_panel");
  EXPECT_FALSE(Config().GetBool(v::Pref::EditorMessagepanel, true));

  struct Case {
    GUIMenu *QVMenubar::*menu;
    const char *item;
    std::string key;
    int value;
  };
  // The order makes each click change something. Stack and disabled store 0 and come last in their
  // groups, when the preference holds 2 and 1, so a click that did nothing would be noticed.
  const Case cases[] = {
      {&QVMenubar::mWindowLayoutMenu, "split_v", v::Pref::GeneralDisplayMode, 1},
      {&QVMenubar::mWindowLayoutMenu, "split_h", v::Pref::GeneralDisplayMode, 2},
      {&QVMenubar::mWindowLayoutMenu, "stack", v::Pref::GeneralDisplayMode, 0},
      {&QVMenubar::mExternalDisplayMenu, "combined", v::Pref::OutputExtType, 3},
      {&QVMenubar::mExternalDisplayMenu, "editor", v::Pref::OutputExtType, 2},
      {&QVMenubar::mExternalDisplayMenu, "output", v::Pref::OutputExtType, 1},
      {&QVMenubar::mExternalDisplayMenu, "disabled", v::Pref::OutputExtType, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    Choose(bar.get()->*c.menu, c.item);
    // The fallback -1 is no value a menu entry stores, so a missing preference can't pass for the
    // layout or display type 0.
    EXPECT_EQ(Config().GetInt(c.key, -1), c.value);
  }
}

TEST_F(Menubar, ReleasesOpensTheReleaseNotesInTheBrowser) {
  // Static storage lets the lambda reach the list without a capture. It also outlives the test,
  // hence the clear in case the test runs again in the same process.
  static std::vector<std::string> opened;
  opened.clear();
  const auto previous =
      v::Platform::SetOpenURLFunction([](const std::string &url) { opened.push_back(url); });
  Build();
  Choose(bar->mHelpMenu, "releases");
  // The former function is put back before the first ASSERT, which would leave the test on failure
  // and keep the replacement installed.
  v::Platform::SetOpenURLFunction(previous);
  ASSERT_EQ(opened.size(), 1u);
  // Searching backwards from position 0 can match just at the start, so the result is 0 for an
  // address with this prefix and npos otherwise.
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
  EXPECT_TRUE(own.names.empty());
}

TEST_F(Menubar, F11SwitchesOnlyTheSendingWindowTheEntryBoth) {
  // This window is local and dies before TearDown releases the bar. Its key must therefore be
  // taken off, and the application's pointer to it cleared, within the test.
  ShortcutDisplay output;
  app->mOutputDisplay = &output;
  Build();
  bar->AddFullscreenShortcut(&output);
  Press(bar->mToggleFullscreenShortcut, &output);
  EXPECT_TRUE(output.IsFullscreen());
  EXPECT_FALSE(display->IsFullscreen());
  Press(bar->mToggleFullscreenShortcut);
  EXPECT_TRUE(display->IsFullscreen());
  EXPECT_TRUE(output.IsFullscreen());
  // Turns the main window off again with its key, and the next line turns the output window off
  // directly. Both start from off, so the menu entry below has to switch both on.
  Press(bar->mToggleFullscreenShortcut);
  output.SetFullscreen(false);
  // The menu entry goes through the application: the main window, and the
  // output window follows it.
  Choose(bar->mViewMenu, "toggle_fullscreen");
  EXPECT_TRUE(display->IsFullscreen());
  EXPECT_TRUE(output.IsFullscreen());
  // Taken off, the key does nothing there.
  bar->RemoveFullscreenShortcut(&output);
  // The output window is still on from the menu entry. A key that still worked would switch it
  // off.
  Press(bar->mToggleFullscreenShortcut, &output);
  EXPECT_TRUE(output.IsFullscreen());
  app->mOutputDisplay = nullptr;
}

// A bar that dies before the output window takes its key off that window,
// so a later F11 there reaches nothing that was freed.
TEST_F(Menubar, DyingBarTakesItsKeyOffTheOutputWindow) {
  ShortcutDisplay output;
  app->mOutputDisplay = &output;
  Build();
  bar->AddFullscreenShortcut(&output);
  // A copy, because the bar's own member is gone once the bar is released.
  const v::Shortcut f11 = bar->mToggleFullscreenShortcut;
  bar.reset();
  Press(f11, &output);
  EXPECT_FALSE(output.IsFullscreen());
  app->mOutputDisplay = nullptr;
}

// --- check marks --------------------------------------------------------------------

std::vector<bool> Marks(const GUIMenu *menu) {
  // Takes one value per entry in menu order, so comparing the whole list shows a missing mark as
  // well as a second one that was left behind.
  std::vector<bool> marks;
  for (std::int32_t i = 0; i < menu->GetItemCount(); ++i)
    marks.push_back(menu->IsItemChecked(i));
  return marks;
}

TEST_F(Menubar, StartsWithTheMarksOfTheStoredPreferences) {
  // The preferences are set before the bar is built, because the constructor sets the marks from
  // them. The message panel is not set, and its expected mark shows that it counts as on by
  // default.
  Config().SetBool(v::Pref::EditorTabbar, false);
  Config().SetInt(v::Pref::GeneralDisplayMode, 2);
  Config().SetInt(v::Pref::OutputExtType, 1);
  Build();
  EXPECT_EQ(Marks(bar->mEditorMenu), (std::vector<bool>{false, true}));
  EXPECT_EQ(Marks(bar->mWindowLayoutMenu), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Marks(bar->mExternalDisplayMenu), (std::vector<bool>{false, true, false, false}));
  // Enabled until the queued change of the layout is delivered.
  EXPECT_TRUE(bar->mViewMenu->IsItemEnabled(QVMenubar::kToggleEditorIndex));
  // The layout was changed before the bar existed, but its notification is still in the queue. The
  // bar receives it here and disables the entry, since Toggle Editor is available in the stacked
  // layout and not in a split one.
  Deliver();
  EXPECT_FALSE(bar->mViewMenu->IsItemEnabled(QVMenubar::kToggleEditorIndex));
}

TEST_F(Menubar, MarksFollowThePreferencesWhenTheQueueDeliversThem) {
  Build();
  // Empties the queue of what building left behind, so the later delivery carries the changes made
  // below.
  Deliver();
  Config().SetInt(v::Pref::GeneralDisplayMode, 1);
  Config().SetBool(v::Pref::EditorMessagepanel, false);
  Config().SetInt(v::Pref::OutputExtType, 3);
  EXPECT_EQ(Marks(bar->mWindowLayoutMenu), (std::vector<bool>{true, false, false})) << "not yet";
  Deliver();
  EXPECT_EQ(Marks(bar->mWindowLayoutMenu), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(bar->mViewMenu->IsItemEnabled(QVMenubar::kToggleEditorIndex));
  EXPECT_EQ(Marks(bar->mEditorMenu), (std::vector<bool>{true, false}));
  EXPECT_EQ(Marks(bar->mExternalDisplayMenu), (std::vector<bool>{false, false, false, true}));

  Config().SetInt(v::Pref::GeneralDisplayMode, 0);
  Config().SetInt(v::Pref::OutputExtType, 7); // outside the menu: no mark at all
  Deliver();
  EXPECT_EQ(Marks(bar->mWindowLayoutMenu), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(bar->mViewMenu->IsItemEnabled(QVMenubar::kToggleEditorIndex));
  EXPECT_EQ(Marks(bar->mExternalDisplayMenu), (std::vector<bool>{false, false, false, false}));
}

// A hand-edited preference file can leave a key empty; the typed read then
// throws, and the menu bar takes the key's default instead of failing.
TEST_F(Menubar, AnEmptyStoredLayoutCountsAsStack) {
  Build();
  // Starts from a split layout, which leaves Toggle Editor disabled. The return to the stacked
  // layout below is then a visible change and not the state the bar began with.
  Config().SetInt(v::Pref::GeneralDisplayMode, 2);
  Deliver();
  ASSERT_FALSE(bar->mViewMenu->IsItemEnabled(QVMenubar::kToggleEditorIndex));
  Config().SetString(v::Pref::GeneralDisplayMode, "");
  // The fallback 0 doesn't help here: the key exists, and its empty text can't be read as a
  // number. The bar has to deal with the exception itself, both when a change is delivered and
  // when it is built.
  EXPECT_ANY_THROW(Config().GetInt(v::Pref::GeneralDisplayMode, 0));
  EXPECT_NO_THROW(Deliver());
  EXPECT_EQ(Marks(bar->mWindowLayoutMenu), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(bar->mViewMenu->IsItemEnabled(QVMenubar::kToggleEditorIndex));

  // Built while the value is empty.
  bar.reset();
  ASSERT_NO_THROW(Build());
  EXPECT_EQ(Marks(bar->mWindowLayoutMenu), (std::vector<bool>{true, false, false}));
}

TEST_F(Menubar, AClickOnTheUpdateButtonHidesIt) {
  Build();
  // The button starts hidden, so it is shown by hand first.
  bar->mUpdateButton->SetVisible(true);
  // The event's argument tells a press, true, from the completed click, false. The button hides on
  // the latter.
  bool pressed = true;
  bar->mUpdateButton->clickedEvent.Notify(bar->mUpdateButton, pressed);
  EXPECT_TRUE(bar->mUpdateButton->GetFlag(Flag::Visible)) << "a press does nothing";
  bool clicked = false;
  bar->mUpdateButton->clickedEvent.Notify(bar->mUpdateButton, clicked);
  EXPECT_FALSE(bar->mUpdateButton->GetFlag(Flag::Visible));
}

// --- recent files -------------------------------------------------------------------

std::vector<std::string> Titles(const GUIMenu *menu) {
  // Separators are listed as "|", so that they can be told from an entry whose title is empty.
  std::vector<std::string> titles;
  for (std::int32_t i = 0; i < menu->GetItemCount(); ++i)
    titles.push_back(menu->items[static_cast<std::size_t>(i)].separator ? "|"
                                                                        : menu->GetItemTitle(i));
  return titles;
}

TEST_F(Menubar, AnEmptyRecentListShowsOnlyADisabledClear) {
  Build();
  EXPECT_EQ(Titles(bar->mRecentMenu), std::vector<std::string>{"Clear Menu"});
  // With no paths the clear entry stands alone at index 0 and has nothing to clear. As soon as a
  // path is added, a separator goes between the paths and this entry.
  EXPECT_FALSE(bar->mRecentMenu->IsItemEnabled(0));
}

TEST_F(Menubar, AddingMovesToTheFrontKeepsTenAndComparesBytes) {
  Build();
  bar->AddRecentFile("/p/a.qvproj");
  bar->AddRecentFile("/q/b.qvproj");
  bar->AddRecentFile("/p/a.qvproj");
  // Adding the first path again moves it to the front instead of listing it twice, so three calls
  // leave two paths.
  EXPECT_EQ(bar->GetRecentFiles(), (std::vector<std::string>{"/p/a.qvproj", "/q/b.qvproj"}));
  bar->AddRecentFile("/p/A.qvproj");
  EXPECT_EQ(bar->GetRecentFiles().size(), 3u) << "letter case makes another path";
  // Same file name in two folders: two entries with the same title.
  bar->AddRecentFile("/r/b.qvproj");
  // The newest path comes first: /r/b, /p/A, /p/a, /q/b. The four paths take the indices 0 to 3,
  // the separator 4 and the clear entry 5, which is now enabled.
  EXPECT_EQ(Titles(bar->mRecentMenu), (std::vector<std::string>{"b.qvproj", "A.qvproj", "a.qvproj",
                                                                "b.qvproj", "|", "Clear Menu"}));
  EXPECT_TRUE(bar->mRecentMenu->IsItemEnabled(5));

  for (int i = 0; i < 12; ++i)
    bar->AddRecentFile("/n/" + std::to_string(i) + ".qvproj");
  // The 4 paths from before and these 12 make 16, of which the newest 10 stay, numbers 11 down to
  // 2. The oldest six fall off the end: the four earlier paths and numbers 0 and 1. The menu then
  // has 10 paths, a separator and the clear entry, 12 items.
  ASSERT_EQ(bar->GetRecentFiles().size(), 10u);
  EXPECT_EQ(bar->GetRecentFiles().front(), "/n/11.qvproj");
  EXPECT_EQ(bar->GetRecentFiles().back(), "/n/2.qvproj");
  EXPECT_EQ(bar->mRecentMenu->GetItemCount(), 12);
}

TEST_F(Menubar, ChoosingARecentEntryPostsItsPathAndClearEmptiesTheList) {
  Build();
  for (const char *path : {"/d/1.qvproj", "/d/2.qvproj", "/d/3.qvproj", "/d/4.qvproj"})
    bar->AddRecentFile(path);
  // The list runs from the newest to the oldest, so index 0 is /d/4 and index 3 is /d/1, the path
  // added first.
  Choose(bar->mRecentMenu, 3);
  auto *open = own.Last<QVFileNotification>();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->GetKind(), 0);
  EXPECT_EQ(open->GetPath(), "/d/1.qvproj") << "entry 3: the fourth path";
  // File type 2 sets a recent file apart from the Open entry, which sends 0 with an empty path.
  // This one goes to the own queue and not to the request queue.
  EXPECT_EQ(open->GetFileType(), 2);
  EXPECT_TRUE(requests.names.empty());

  // Written by hand to show that clearing changes the bar's list and leaves the stored paths
  // alone. Storing is the work of SaveRecentFiles.
  Config().SetString("general.recent.0", "/kept");
  Choose(bar->mRecentMenu, "clear");
  EXPECT_TRUE(bar->GetRecentFiles().empty());
  EXPECT_EQ(Titles(bar->mRecentMenu), std::vector<std::string>{"Clear Menu"});
  EXPECT_EQ(Config().GetString("general.recent.0", ""), "/kept") << "nothing stored before exit";
}

TEST_F(Menubar, LoadsExistingStoredPathsAndSavesTheListBack) {
  Poco::TemporaryFile existing;
  existing.createFile();
  // The object just provides an unused path; with no call to createFile, nothing exists there.
  Poco::TemporaryFile missing;
  Config().SetString("general.recent.0", "");
  Config().SetString("general.recent.1", existing.path());
  Config().SetString("general.recent.2", missing.path());
  Config().SetString("general.recent.3", Poco::Path::temp());
  Build();
  // Building the bar doesn't read the stored paths, so loading is a separate call.
  bar->LoadRecentFiles();
  EXPECT_EQ(bar->GetRecentFiles(), (std::vector<std::string>{existing.path(), Poco::Path::temp()}))
      << "a folder counts; empty and missing paths do not";
  bar->SaveRecentFiles();
  // The list is written back without gaps, so what was in slots 1 and 3 moves to slots 0 and 1.
  // The remaining slots up to 9 are written empty, or the old paths in slots 2 and 3 would return
  // at the next load. The fallback "?" tells a slot that was written empty from one that was not
  // written at all.
  EXPECT_EQ(Config().GetString("general.recent.0", "?"), existing.path());
  EXPECT_EQ(Config().GetString("general.recent.1", "?"), Poco::Path::temp());
  for (int i = 2; i < 10; ++i)
    EXPECT_EQ(Config().GetString("general.recent." + std::to_string(i), "?"), "") << i;
}

} // namespace

// The menu bar's menus as shown: every entry's title keeps the room its text
// needs beside the shortcut, in both interface languages (the Japanese
// titles are wider than the English ones the menus' widths were set for).

#include "gallery_Support.h"

#include "QVMenubar.h"
#include "QVStrings.h"
#include "Quorvane.h"

#include "v/v_GUILabel.h"
#include "v/v_GUIMenu.h"
#include "v/v_Graphics2D.h"
#include "v/v_Graphics2DResources.h"
#include "v/v_Platform.h"

#include <memory>

namespace {

class MenubarGallery : public gallery::GalleryTest {
protected:
  void SetUp() override {
    gallery::GalleryTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    app = std::make_unique<Quorvane>();
    // The Japanese face the program draws its Japanese titles with (found
    // among the installed fonts, as the program does); once per process.
    static const bool loaded = [] {
      const v::Platform::FontFile cjk = v::Platform::FindFontFile("Noto Sans CJK JP");
      if (cjk.path.empty())
        return false;
      v::Graphics2DResources &fonts = v::Graphics2DResources::GetInstance();
      v::AddFallbackFont(fonts.LoadFontFromFile(cjk.path, cjk.index));
      return true;
    }();
    if (!loaded)
      GTEST_SKIP() << "no Japanese face installed";
  }
  void TearDown() override {
    GUI().ClosePopups();
    bar.reset();
    app.reset();
    QVLanguage.store(0);
    gallery::GalleryTest::TearDown();
  }
  std::unique_ptr<Quorvane> app;
  std::unique_ptr<QVMenubar> bar;
};

TEST_F(MenubarGallery, EveryTitleHasRoomForItsText) {
  for (int language : {0, 1}) {
    QVLanguage.store(language);
    bar = std::make_unique<QVMenubar>();
    for (v::GUIMenu *QVMenubar::*which : {&QVMenubar::mFileMenu, &QVMenubar::mEditMenu,
                                          &QVMenubar::mFormatMenu, &QVMenubar::mViewMenu,
                                          &QVMenubar::mHelpMenu}) {
      v::GUIMenu *menu = bar.get()->*which;
      ASSERT_NE(menu, nullptr);
      GUI().ShowPopup(menu, nullptr, {10, 10, 0, 20}, v::GUI::kPlaceBelow, false);
      const qvtest::ViewSnapshot shot = Frame("menubar_menu_" + std::to_string(language));
      ASSERT_TRUE(shot.IsValid());
      v::Graphics2D &g = *GUI().GetGraphics();
      // The widest entry, its check column, title, shortcut and arrow, fits.
      EXPECT_LE(menu->MeasureItemsWidth(g), menu->frame.z + 0.5f)
          << "language " << language << ", menu of '" << menu->items[0].titleLabel->text << "'";
      for (const v::GUIMenuItem &item : menu->items) {
        if (item.separator || !item.row->GetFlag(v::GUIViewFlag::Visible))
          continue;
        const v::GUILabel &title = *item.titleLabel;
        const float need = title.padding.left +
                           g.MeasureText(title.textSize, title.text, title.font) +
                           title.padding.right;
        EXPECT_LE(title.frame.x + title.frame.z, item.shortcutLabel->frame.x + 0.5f)
            << title.text;
        EXPECT_GE(title.frame.z + 0.5f, need)
            << "language " << language << ": '" << title.text << "' beside '"
            << item.shortcutLabel->text << "' in a menu " << menu->frame.z << " wide";
      }
      GUI().ClosePopups();
    }
    bar.reset();
  }
}

} // namespace

// Lists with nothing in them say so in text that reads against their
// background: the MIDI page's inputs without a port and the in-window file
// browser without a file.

#include "gallery_Support.h"

#include "QVFileBrowserView.h"
#include "QVOptionsMIDIView.h"

#include "v/v_GUILabel.h"

namespace {

using gallery::LumaSpread;
using gallery::RootRect;

class EmptyListsGallery : public gallery::GalleryTest {};

// The one label a list holds in place of its entries.
const v::GUILabel *OnlyLabel(const v::GUIView &list) {
  if (list.children.size() != 1)
    return nullptr;
  return dynamic_cast<const v::GUILabel *>(list.children.front());
}

TEST_F(EmptyListsGallery, TheMIDIPageSaysItHasNoInputs) {
  // No application here, so no MIDI service: the page lists no port.
  auto *page = Place(new QVOptionsMIDIView, {0, 0, kWidth, 0});
  const qvtest::ViewSnapshot shot = Frame("midi_no_inputs");
  ASSERT_TRUE(shot.IsValid());
  const v::GUILabel *none = OnlyLabel(*page->mInputsList);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text, "No MIDI inputs");
  EXPECT_GT(LumaSpread(shot, RootRect(*none)), 0.4f);
  EXPECT_TRUE(none->IsVisibleInTree());
}

TEST_F(EmptyListsGallery, TheFileBrowserSaysItListsNothing) {
  auto *browser = Place(new QVFileBrowserView, {0, 0, kWidth, 300});
  browser->ShowOpen(2, nullptr);
  const qvtest::ViewSnapshot shot = Frame("file_browser_empty");
  ASSERT_TRUE(shot.IsValid());
  EXPECT_TRUE(browser->mEntries->children.empty());
  ASSERT_TRUE(browser->mEmptyLabel->IsVisibleInTree());
  EXPECT_GT(LumaSpread(shot, RootRect(*browser->mEmptyLabel)), 0.4f);
}

} // namespace

// The find-and-replace bar under its text area, drawn for real: hidden at
// first, the find row after Ctrl+F, both rows after Ctrl+H, and the area's
// current match selected while the user types.

#include "gallery_Support.h"

#include "qvtest_FakeClock.h"

#include "v/v_GUIButton.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextAreaSearchView.h"
#include "v/v_GUITextAreaSearchViewTextField.h"

#include <cmath>

namespace {

using gallery::GalleryTest;

constexpr int kCtrl = 2;
constexpr glm::vec4 kBarColor{0.33f, 0.33f, 0.33f, 1.0f}; // the header colour made opaque
constexpr glm::vec4 kFieldColor{0.1f, 0.1f, 0.1f, 1.0f};

class GallerySearchBar : public GalleryTest {
protected:
  void SetUp() override {
    GalleryTest::SetUp();
    area = Place(new v::GUITextArea, {10, 10, 460, 200});
    area->mSearchEnabled = true;
    area->mSelectionColor = gallery::kBlue;
    area->SetText("uniform float time;\nfloat t = time * 2.0;\nvec3 c = vec3(time);");
    bar = Place(new v::GUITextAreaSearchView(area), {10, 220, 460, 52});
  }
  // Whether any pixel inside the rectangle is near the colour.
  static bool Shows(const qvtest::ViewSnapshot &shot, const glm::vec4 &rect,
                    const glm::vec4 &color) {
    for (float y = rect.y; y < rect.y + rect.w; y += 1.0f)
      for (float x = rect.x; x < rect.x + rect.z; x += 1.0f) {
        const glm::vec4 c = shot.At(x, y);
        if (std::abs(c.r - color.r) < 0.05f && std::abs(c.g - color.g) < 0.05f &&
            std::abs(c.b - color.b) < 0.05f)
          return true;
      }
    return false;
  }
  qvtest::FakeClock clock;
  v::GUITextArea *area = nullptr;
  v::GUITextAreaSearchView *bar = nullptr;
};

TEST_F(GallerySearchBar, ShowsItsRowsOnRequestAndTheAreaSelectsTheMatch) {
  const qvtest::ViewSnapshot hidden = Frame("search_bar_hidden");
  ASSERT_TRUE(hidden.IsValid());
  EXPECT_TRUE(hidden.Probe(240, 246, gallery::kBlack)) << "nothing drawn while hidden";

  GUI().SetFocus(area);
  Display().Key(70, 2, kCtrl);
  for (const char c : std::string("time"))
    Display().Text(std::string(1, c));
  const qvtest::ViewSnapshot find = Frame("search_bar_find");
  ASSERT_TRUE(find.IsValid());
  // The bar's padding and the find field's box; the bar wraps the find row
  // alone, so below it the window's black shows.
  EXPECT_TRUE(find.Probe(10.5f, 246, kBarColor));
  const glm::vec4 field = bar->mFindField->frame;
  const glm::vec2 fieldAt = bar->mFindField->ConvertPointToRoot({field.x + 2, field.y + 3});
  EXPECT_TRUE(find.Probe(fieldAt.x, fieldAt.y, kFieldColor));
  const glm::vec2 replaceAt = fieldAt + glm::vec2(0, 25); // the next row down
  EXPECT_TRUE(find.Probe(replaceAt.x, replaceAt.y, gallery::kBlack));
  EXPECT_EQ(bar->frame.w, 27.0f);
  // "time" at offset 14 of the first row is selected in the area.
  ASSERT_EQ(area->GetSelection(), (v::TextRange{{14, 0}, {18, 0}, 2}));
  EXPECT_TRUE(Shows(find, {14, 14, 440, 14}, gallery::kBlue));

  Display().Key(72, 2, kCtrl);
  const qvtest::ViewSnapshot both = Frame("search_bar_replace");
  ASSERT_TRUE(both.IsValid());
  EXPECT_TRUE(both.Probe(replaceAt.x, replaceAt.y, kFieldColor)) << "the replace field";
  EXPECT_EQ(bar->frame.w, 52.0f);
  const glm::vec4 button = bar->mReplaceAllButton->frame;
  const glm::vec2 buttonAt =
      bar->mReplaceAllButton->ConvertPointToRoot({button.x + 2, button.y + 2});
  EXPECT_FALSE(both.Probe(buttonAt.x, buttonAt.y, kBarColor)) << "a button, not the bar";
}

} // namespace

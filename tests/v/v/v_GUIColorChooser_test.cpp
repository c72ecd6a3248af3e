// The colour swatch and its dialog on a current fake display: what a new
// swatch shows, the field's colours, the entries' parsing, the events the
// swatch fires while its popup is open and when it closes, and the hidden
// cursor of a pick drag.

#include "v/v_GUIColorChooser.h"
#include "v/v_GUIColorChooserDialog.h"

#include "v/v_EventHandler.h"
#include "v/v_FactoryBase.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"

#include "v_GUIDialogTestSupport.h"
#include "v_GUIWidgetTestSupport.h"

#include <string>
#include <vector>

namespace {

using v::GUIColorChooser;
using v::GUIColorChooserDialog;
using widgettest::Held;
using widgettest::Near;

// Counts the events of a swatch or a dialog.
struct Counter {
  // Both counts run on over a test, so a test compares against an earlier value or a running
  // total.
  int changed = 0;
  int closed = 0;
  bool OnChanged(void *, v::VoidEventArg &) {
    ++changed;
    return false;
  }
  bool OnClosed(void *, v::VoidEventArg &) {
    ++closed;
    return false;
  }
  // A template because the swatch and the dialog are separate classes that offer the same two
  // events. The counter must stay in place while the source can fire.
  template <class T> void Attach(T &source) {
    source.colorChangedEvent.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(this, &Counter::OnChanged));
    source.closedEvent.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(this, &Counter::OnClosed));
  }
};

// Types `text` into the entry (replacing what it shows) and commits it.
void Enter(v::GUITextField &field, const std::string &text) {
  // Without the selection the typed text would join the old text instead of replacing it. Losing
  // the focus is what makes the dialog read the entry.
  field.SelectAll();
  field.OnTextInput(text);
  field.OnFocusLost();
}

// The texts come in the order red, green, blue, alpha, hex.
std::vector<std::string> EntryTexts(const GUIColorChooserDialog &dialog) {
  std::vector<std::string> out;
  for (const v::GUITextField *field : dialog.channelFields)
    out.push_back(field->GetText());
  out.push_back(dialog.hexField->GetText());
  return out;
}

// Pointer input goes through the fake display where the popup matters, and straight to the dialog
// where a single handler is under test.
class ColorChooserTest : public dialogtest::DialogTest {
protected:
  // A swatch in the GUI at 100, 100 (20 x 20), drawn once.
  GUIColorChooser *PlaceSwatch() {
    auto *swatch = new GUIColorChooser;
    swatch->SetFrame({100, 100, 20, 20});
    gui->AddView(swatch);
    // The GUI keeps the swatch alive from here on, so the returned pointer is not the caller's to
    // release.
    swatch->Release();
    Draw();
    return swatch;
  }
  // A full press and release at the swatch's centre, sent through the display so that it takes the
  // normal route through the GUI, followed by a draw with the popup open.
  void Open(GUIColorChooser &swatch) {
    const glm::vec2 p = Centre(&swatch);
    display->Press(p.x, p.y);
    display->Release(p.x, p.y);
    Draw();
  }
  // A point of the field (fx, fy across it) in root coordinates.
  static glm::vec2 FieldPoint(const GUIColorChooserDialog &dialog, float fx, float fy) {
    // The field's frame is relative to the dialog, while ConvertPointToRoot takes a point in the
    // space of the view's own frame. The dialog's origin is therefore added before converting.
    const glm::vec4 &f = dialog.colorField->frame;
    const glm::vec2 local{f.x + f.z * fx, f.y + f.w * fy};
    return dialog.ConvertPointToRoot({dialog.frame.x + local.x, dialog.frame.y + local.y});
  }
};

TEST_F(ColorChooserTest, ANewSwatchIsOpaqueRedAndItsDialogShowsIt) {
  // Created by its registered name, which also checks that the factory knows the kind.
  Held<v::GUIView> made(v::FactoryBase<v::GUIView>::CreateKind("colorChooser"));
  auto *swatch = dynamic_cast<GUIColorChooser *>(made.get());
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->backgroundColor, glm::vec4(1, 0, 0, 1));
  EXPECT_TRUE(swatch->GetFlag(v::GUIViewFlag::AcceptsPointer));
  EXPECT_TRUE(swatch->GetFlag(v::GUIViewFlag::DrawShade));
  GUIColorChooserDialog &dialog = *swatch->dialog;
  EXPECT_EQ(dialog.parent, nullptr) << "not a child of the swatch";
  EXPECT_EQ(dialog.frame.z, 180.0f);
  EXPECT_EQ(dialog.frame.w, 225.0f);
  // Channels are shown as 0..255 and the hex entry as red, green, blue, alpha, two digits each.
  EXPECT_EQ(EntryTexts(dialog), (std::vector<std::string>{"255", "0", "0", "255", "FF0000FF"}));
  EXPECT_FLOAT_EQ(dialog.channelSliders[0]->value, 1.0f);
  EXPECT_FLOAT_EQ(dialog.channelSliders[1]->value, 0.0f);

  // The rows under a field that takes the rest: 225 - 2 x 5 - 5 x 20 - 5 x 5.
  dialog.LayoutIfNeeded();
  // The width is the dialog's 180 less a margin of 5 on both sides.
  EXPECT_EQ(dialog.colorField->frame, glm::vec4(5, 5, 170, 90));
  EXPECT_NE(dialog.FindView("editAlpha"), nullptr);
  EXPECT_NE(dialog.FindView("editHex"), nullptr);
}

TEST_F(ColorChooserTest, AFreshDialogIsOpaqueWhite) {
  Held<GUIColorChooserDialog> dialog(new GUIColorChooserDialog);
  EXPECT_EQ(dialog->color, glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(EntryTexts(*dialog), (std::vector<std::string>{"255", "255", "255", "255", "FFFFFFFF"}));
}

// Across the field runs the hue, down it the lightness from 1 to 0, at full saturation. At the
// right edge the hue is 18/pi = 5.7296 sixths of the circle, so blue is 6 - 5.7296 = 0.2704. The
// point (-3, 9) is clamped to (0, 1), the bottom-left corner, which is black.
TEST_F(ColorChooserTest, PicksFollowLightnessDownAndHueAcross) {
  struct Case {
    float fx, fy;
    glm::vec4 expected;
  };
  const Case cases[] = {
      {0.0f, 0.0f, {1, 1, 1, 0.4f}},       // top-left: white
      {0.7f, 0.0f, {1, 1, 1, 0.4f}},       // the whole top edge is white
      {0.0f, 1.0f, {0, 0, 0, 0.4f}},       // bottom: black
      {0.3f, 1.0f, {0, 0, 0, 0.4f}},
      {0.0f, 0.5f, {1, 0, 0, 0.4f}},       // left, middle height: pure red
      {1.0f, 0.5f, {1, 0, 0.2704f, 0.4f}}, // right: 18/pi sixths, not back to red
      {-3.0f, 9.0f, {0, 0, 0, 0.4f}},      // clamped to the field
  };
  Held<GUIColorChooserDialog> dialog(new GUIColorChooserDialog);
  dialog->SetSize({180, 225});
  // The field has no usable frame for the picks until the new size has been laid out.
  dialog->LayoutIfNeeded();
  // An alpha other than 1 makes it visible that a pick changes red, green and blue alone.
  dialog->SetColor({0.5f, 0.5f, 0.5f, 0.4f});
  Counter counter;
  counter.Attach(*dialog);
  const glm::vec4 f = dialog->colorField->frame;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.fx << ", " << c.fy);
    dialog->PickColorAt(f.x + f.z * c.fx, f.y + f.w * c.fy);
    EXPECT_TRUE(Near(dialog->color, c.expected, 1e-3f)) << "alpha stays";
  }
  // The dialog fires for each pick, even one that repeats the colour before it, such as the second
  // white. Dropping repeats is the swatch's part.
  EXPECT_EQ(counter.changed, static_cast<int>(std::size(cases)));
  EXPECT_EQ(dialog->fieldPoint, glm::vec2(0, 1));
  // Alpha 0.4 x 255 = 102, which is 66 in hex.
  EXPECT_EQ(EntryTexts(*dialog), (std::vector<std::string>{"0", "0", "0", "102", "00000066"}));
}

// The cases run in order on one swatch, each starting from the colour the last one left, so moving
// a row changes what the later ones expect. From red, green 300 is cut to 255 and gives yellow; -5
// is then refused and the entry goes back to 255.
TEST_F(ColorChooserTest, EntriesAreParsedOrRewritten) {
  // The first four values double as indices into channelFields, so their order must match it.
  enum Entry { R, G, B, A, HEX };
  struct Case {
    Entry entry;
    const char *text;
    glm::vec4 expected;
    bool fires;        // the swatch reports a new colour
    const char *shown; // the entry's text afterwards
  };
  const float k = 128.0f / 255.0f;
  // Negative, fractional and non-numeric channel texts leave the colour alone. The hex entry
  // differs: six digits set alpha to 1, and text it cannot read gives zero in all four channels,
  // which is reported as a new colour.
  const Case cases[] = {
      {G, "300", {1, 1, 0, 1}, true, "255"},
      {G, "-5", {1, 1, 0, 1}, false, "255"},
      {B, "abc", {1, 1, 0, 1}, false, "0"},
      {B, "12.5", {1, 1, 0, 1}, false, "0"},
      {B, "128", {1, 1, k, 1}, true, "128"},
      {R, "1,000", {1, 1, k, 1}, false, "255"}, // red is 255 already
      {B, "1,000", {1, 1, 1, 1}, true, "255"},  // ',' groups thousands
      {A, "0", {1, 1, 1, 0}, true, "0"},
      {HEX, "00FF0080", {0, 1, 0, k}, true, "00FF0080"},
      {HEX, "#336699", {0.2f, 0.4f, 0.6f, 1}, true, "336699FF"},
      {HEX, "nonsense", {0, 0, 0, 0}, true, "00000000"},
  };
  auto *swatch = PlaceSwatch();
  GUIColorChooserDialog &dialog = *swatch->dialog;
  Counter counter;
  counter.Attach(*swatch);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    v::GUITextField &field = c.entry == HEX ? *dialog.hexField : *dialog.channelFields[c.entry];
    // The counter runs on through the loop, so each case looks at its own difference.
    const int before = counter.changed;
    Enter(field, c.text);
    EXPECT_TRUE(Near(dialog.color, c.expected, 1e-3f));
    EXPECT_EQ(counter.changed - before, c.fires ? 1 : 0);
    EXPECT_EQ(field.GetText(), c.shown);
    EXPECT_TRUE(Near(swatch->backgroundColor, dialog.color, 1e-6f)) << "the swatch follows";
  }
}

// With alpha not editable the hex entry shows six digits, and the alpha pair of an eight-digit
// text is dropped: 11223340 becomes 112233 with alpha 1. Unreadable text turns black but stays
// opaque, unlike the transparent result with alpha editable.
TEST_F(ColorChooserTest, WithoutAlphaTheHexEntryKeepsAlphaAtOne) {
  Held<GUIColorChooserDialog> dialog(new GUIColorChooserDialog);
  dialog->SetAlphaEditable(false);
  EXPECT_FALSE(dialog->FindView("editAlpha")->GetFlag(v::GUIViewFlag::Visible));
  dialog->SetColor({1, 0, 0, 1});
  EXPECT_EQ(dialog->hexField->GetText(), "FF0000");
  Enter(*dialog->hexField, "11223340");
  EXPECT_TRUE(Near(dialog->color, {0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1}));
  EXPECT_EQ(dialog->hexField->GetText(), "112233");
  Enter(*dialog->hexField, "zz");
  EXPECT_EQ(dialog->color, glm::vec4(0, 0, 0, 1));

  dialog->SetHexEditable(false);
  EXPECT_FALSE(dialog->FindView("editHex")->GetFlag(v::GUIViewFlag::Visible));
  dialog->SetAlphaEditable(true);
  EXPECT_TRUE(dialog->FindView("editAlpha")->GetFlag(v::GUIViewFlag::Visible));
}

// Setting the swatch also carries the colour into its dialog and the entries. Alpha 0.5 x 255 =
// 127.5 is shown rounded up, as 80 in hex.
TEST_F(ColorChooserTest, SetColorIsSilent) {
  auto *swatch = PlaceSwatch();
  Counter swatchEvents;
  swatchEvents.Attach(*swatch);
  swatch->SetColor({0, 0, 1, 0.5f});
  EXPECT_EQ(swatch->backgroundColor, glm::vec4(0, 0, 1, 0.5f));
  EXPECT_EQ(swatch->dialog->color, glm::vec4(0, 0, 1, 0.5f));
  EXPECT_EQ(swatch->dialog->hexField->GetText(), "0000FF80");
  EXPECT_EQ(swatchEvents.changed, 0);
}

TEST_F(ColorChooserTest, APressOpensTheDialogBelowTheSwatch) {
  auto *swatch = PlaceSwatch();
  Open(*swatch);
  ASSERT_EQ(gui->GetPopups().size(), 1u);
  EXPECT_EQ(gui->GetPopups()[0], swatch->dialog);
  // The swatch's left edge at 100 and its bottom edge at 100 + 20.
  EXPECT_EQ(swatch->dialog->ConvertPointToRoot({swatch->dialog->frame.x, swatch->dialog->frame.y}),
            glm::vec2(100, 120));
}

TEST_F(ColorChooserTest, ASliderDragReportsEveryStepAndClosingReportsOnce) {
  auto *swatch = PlaceSwatch();
  Counter counter;
  counter.Attach(*swatch);
  Open(*swatch);
  // Index 1 is green. It starts at 0 because the swatch is red, so the press at a quarter of the
  // slider is already a change.
  v::GUISlider &green = *swatch->dialog->channelSliders[1];
  const glm::vec2 origin = green.ConvertPointToRoot({green.frame.x, green.frame.y});
  const float y = origin.y + green.frame.w * 0.5f;
  display->Press(origin.x + green.frame.z * 0.25f, y);
  display->Drag(origin.x + green.frame.z * 0.5f, y);
  display->Drag(origin.x + green.frame.z * 0.75f, y);
  display->Release(origin.x + green.frame.z * 0.75f, y);
  // The press and both moves change the colour; the release repeats the
  // last value, which the swatch does not report again.
  EXPECT_EQ(counter.changed, 3);
  // The tolerance allows for a slider whose travel does not span its frame exactly.
  EXPECT_NEAR(swatch->backgroundColor.g, 0.75f, 0.02f);
  EXPECT_EQ(counter.closed, 0);

  gui->ClosePopups();
  EXPECT_EQ(counter.closed, 1);
  EXPECT_EQ(counter.changed, 3) << "the colour on closing is the swatch's already";

  // A dialog colour the swatch has not seen is reported on closing, first.
  Open(*swatch);
  // Written straight to the field, so no event tells the swatch. It finds the difference when the
  // popup closes and reports the change then.
  swatch->dialog->color = {0, 0, 0, 1};
  gui->ClosePopups();
  EXPECT_EQ(counter.changed, 4);
  EXPECT_EQ(counter.closed, 2);
  EXPECT_EQ(swatch->backgroundColor, glm::vec4(0, 0, 0, 1));
}

TEST_F(ColorChooserTest, APickDragHidesTheCursorUntilItsRelease) {
  auto *swatch = PlaceSwatch();
  Counter counter;
  counter.Attach(*swatch);
  Open(*swatch);
  GUIColorChooserDialog &dialog = *swatch->dialog;
  // Kept so that the tests can check that the former shape returns, whichever it was.
  const int shape = display->GetCursorShape();
  ASSERT_NE(shape, v::Display::CURSOR_NONE);

  // The left edge at middle height is pure red, the swatch's own colour, so this pick starts the
  // drag without a change event.
  glm::vec2 p = FieldPoint(dialog, 0.0f, 0.5f);
  display->Press(p.x, p.y);
  EXPECT_TRUE(dialog.dragging);
  EXPECT_EQ(display->GetCursorShape(), v::Display::CURSOR_NONE);
  EXPECT_TRUE(Near(swatch->backgroundColor, {1, 0, 0, 1}));
  p = FieldPoint(dialog, 0.0f, 0.0f);
  // The point is 40 beyond the top-left corner on both axes. The drag goes on outside the field
  // and picks the corner, white.
  display->Drag(p.x - 40, p.y - 40); // outside the field: its edge
  EXPECT_TRUE(Near(swatch->backgroundColor, {1, 1, 1, 1}));
  EXPECT_EQ(display->GetCursorShape(), v::Display::CURSOR_NONE);
  p = FieldPoint(dialog, 0.0f, 1.0f);
  // The release picks once more at its own position before the drag ends, hence black.
  display->Release(p.x, p.y);
  EXPECT_FALSE(dialog.dragging);
  EXPECT_EQ(display->GetCursorShape(), shape);
  EXPECT_TRUE(Near(swatch->backgroundColor, {0, 0, 0, 1}));
  // The two reported changes are white from the drag and black from the release.
  EXPECT_EQ(counter.changed, 2) << "the first pick was the swatch's red already";

  // A press on the rows below the field is the controls' own.
  dialog.OnPointerDown(0, 0, p.x, p.y + 10.0f);
  EXPECT_FALSE(dialog.dragging);
  EXPECT_EQ(display->GetCursorShape(), shape);
}

TEST_F(ColorChooserTest, ACancelOrAClosedPopupEndsThePickDrag) {
  auto *swatch = PlaceSwatch();
  Open(*swatch);
  GUIColorChooserDialog &dialog = *swatch->dialog;
  const int shape = display->GetCursorShape();
  glm::vec2 p = FieldPoint(dialog, 0.0f, 0.5f);
  display->Press(p.x, p.y);
  ASSERT_TRUE(dialog.dragging);
  const glm::vec4 picked = dialog.color;
  // The cancel's coordinates are not used as a pick, so the colour from the press stays.
  dialog.OnPointerCancel(0, 0, 0, 0);
  EXPECT_FALSE(dialog.dragging);
  EXPECT_EQ(display->GetCursorShape(), shape);
  EXPECT_EQ(dialog.color, picked) << "a cancel picks nothing";
  // With no drag running, a second cancel must leave the cursor shape alone.
  dialog.OnPointerCancel(0, 0, 0, 0);
  EXPECT_EQ(display->GetCursorShape(), shape);

  display->Press(p.x, p.y);
  ASSERT_TRUE(dialog.dragging);
  // Closing in the middle of a drag means that no release will reach the dialog, so closing has to
  // end the drag and bring the cursor back.
  gui->ClosePopups();
  EXPECT_FALSE(dialog.dragging);
  EXPECT_EQ(display->GetCursorShape(), shape);
}

TEST_F(ColorChooserTest, AColorChooserRowHoldsANewSwatch) {
  Held<v::GUIView> form(new v::GUIView);
  // The view is made a row container before the row is added to it.
  form->MakeRowContainer();
  GUIColorChooser *swatch = form->AddColorChooserRow("Tint");
  ASSERT_NE(swatch, nullptr);
  v::GUIView *row = form->FindView("Tint");
  ASSERT_NE(row, nullptr);
  // The row is found by its title and the swatch inside it by the name "value", which is how the
  // row's value is reached by title alone.
  EXPECT_EQ(row->FindView("value"), swatch);
  EXPECT_EQ(row->frame.w, 24.0f);
  EXPECT_EQ(swatch->backgroundColor, glm::vec4(1, 0, 0, 1));
  // Addresses the swatch by the row's title, without needing the pointer that AddColorChooserRow
  // returned.
  form->SetRowValueColor("Tint", {0, 1, 0, 1});
  EXPECT_EQ(swatch->backgroundColor, glm::vec4(0, 1, 0, 1));
}

} // namespace

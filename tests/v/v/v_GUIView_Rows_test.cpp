// Property rows: what each builder puts in a row and under which names, the
// rows' heights, and the updaters finding (or not finding) their widget.

#include "v_GUIWidgetTestSupport.h"

#include "v/v_GUICheckbox.h"
#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISlider.h"
#include "v/v_GUISliderInput.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"
#include "v/v_Texture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using v::GUIView;
using widgettest::Held;

// Starts each test with an empty view set up as a row container. Tests add rows through the form's
// builders and look them up again by caption.
class PropertyRows : public ::testing::Test {
protected:
  void SetUp() override {
    form.reset(new GUIView);
    form->MakeRowContainer();
  }
  // The caption doubles as the row view's name, which is what makes this lookup work.
  GUIView *Row(const std::string &name) { return form->FindView(name); }
  // Lists the names of a row's direct children in order. The row must exist, since the lookup
  // result is used unchecked.
  std::vector<std::string> Names(const std::string &row) {
    std::vector<std::string> names;
    for (const GUIView *child : Row(row)->children)
      names.push_back(child->name);
    return names;
  }
  Held<GUIView> form;
};

TEST_F(PropertyRows, ARowIsACaptionThenTheValue) {
  auto *value = new GUIView;
  EXPECT_EQ(form->AddRow("Speed", value), value);
  // The row holds its own reference to the value, so the pointer stays usable below after the test
  // drops the one from new.
  value->Release();
  GUIView *row = Row("Speed");
  ASSERT_NE(row, nullptr);
  // A frame is x, y, width, height, so w is the row's height, and z further down is the caption's
  // width.
  EXPECT_EQ(row->frame.w, 24.0f);
  EXPECT_EQ(Names("Speed"), (std::vector<std::string>{"label", "value"}));
  auto *caption = dynamic_cast<v::GUILabel *>(row->children[0]);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text, "Speed");
  EXPECT_EQ(caption->frame.z, 90.0f);
  EXPECT_EQ(caption->foregroundColor, (glm::vec4{1, 1, 1, 0.65f}));
  // The caption has a fixed width of 90 and the value stretches over the rest.
  EXPECT_EQ(value->sizeMode.h, v::GUISizeMode::FILL);
  EXPECT_EQ(form->layout->spacing, (glm::vec2{0, 1}));
  // The form fills the width it is given and takes its height from its rows.
  EXPECT_EQ(form->sizeMode, (v::GUISizeMode{v::GUISizeMode::FILL, v::GUISizeMode::WRAP, 1, 1}));
}

// The caption passed to the builder is repeated here, because the test uses it to find the row it
// has just built.
struct HeightCase {
  const char *caption;
  std::function<void(GUIView &)> build;
  float height;
};

TEST_F(PropertyRows, ImageRowsAre100HighTextAreaRows50AndTheRest24) {
  const HeightCase cases[] = {
      {"image", [](GUIView &f) { f.AddImageRow("image"); }, 100},
      {"area", [](GUIView &f) { f.AddTextAreaRow("area"); }, 50},
      {"field", [](GUIView &f) { f.AddTextFieldRow("field"); }, 24},
      {"check", [](GUIView &f) { f.AddCheckboxRow("check"); }, 24},
      {"slider", [](GUIView &f) { f.AddSliderRow("slider"); }, 24},
      {"input", [](GUIView &f) { f.AddSliderInputRow("input"); }, 24},
      {"button", [](GUIView &f) { f.AddButtonRow("button"); }, 24},
  };
  // The rows all go into one form; their captions differ, so each lookup reaches the row from its
  // own case.
  for (const HeightCase &c : cases) {
    c.build(*form);
    // A fatal check, because the next line dereferences the row.
    ASSERT_NE(Row(c.caption), nullptr) << c.caption;
    EXPECT_EQ(Row(c.caption)->frame.w, c.height) << c.caption;
  }
  // Searched from the row, not from the form, since "value" is the name of the main widget in
  // these rows alike.
  auto *image = dynamic_cast<v::GUIImage *>(Row("image")->FindView("value"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->scaleMode, v::SCALE_FIT);
  EXPECT_EQ(image->backgroundColor, (glm::vec4{0, 0, 0, 1}));
  auto *box = dynamic_cast<v::GUICheckbox *>(Row("check")->FindView("value"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->checkMark->insets, (v::GUIInsets{1.5f, 1.5f, 1.5f, 1.5f}));
}

TEST_F(PropertyRows, MultiValueRowsNameTheirWidgetsAndShowPlaceholders) {
  // The returned vectors hold the value widgets in order and leave out the caption, so pair[0] is
  // the row's second child.
  const std::vector<v::GUITextField *> pair = form->AddTextFieldPairRow("pair");
  const std::vector<v::GUITextField *> quad = form->AddTextFieldQuadRow("quad");
  const std::vector<v::GUILabel *> labels = form->AddLabelPairRow("labels");
  form->AddTextFieldTripleRow("triple");
  EXPECT_EQ(Names("pair"), (std::vector<std::string>{"label", "value", "value2"}));
  EXPECT_EQ(Names("triple"), (std::vector<std::string>{"label", "value", "value2", "value3"}));
  EXPECT_EQ(Names("quad"),
            (std::vector<std::string>{"label", "value", "value2", "value3", "value4"}));
  ASSERT_EQ(pair.size(), 2u);
  // The placeholder text counts from 1, but the first widget's name is plain "value"; "value1" is
  // not a name to look up.
  EXPECT_EQ(pair[0]->GetText(), "value1");
  EXPECT_EQ(pair[1]->GetText(), "value2");
  ASSERT_EQ(quad.size(), 4u);
  EXPECT_EQ(quad[3]->GetText(), "value4");
  EXPECT_EQ(quad[3]->mTextAlignment,
            (v::GUIAlignment{v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE}));
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text, "value1");
  EXPECT_EQ(labels[1]->text, "value2");
  EXPECT_EQ(labels[1]->textAlignment.h, v::GUIAlignment::RIGHT);

  const std::vector<v::GUICheckbox *> boxes = form->AddCheckboxPairRow("boxes", "On", "Off");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->title, "On");
  EXPECT_EQ(boxes[1]->title, "Off");
  EXPECT_EQ(boxes[1]->name, "value2");
}

TEST_F(PropertyRows, PopupIndicesSkipAMissingSecondPopup) {
  v::GUIPopup *single = form->AddPopupRow("one", {"a", "b", "c"});
  const std::vector<v::GUIPopup *> pair = form->AddPopupPairRow("two", {"a", "b", "c"});
  // This row has one popup, so 2 is applied to it and the second index is dropped.
  form->SetRowPopupIndices("one", 2, 1);
  EXPECT_EQ(single->selectedIndex, 2);
  form->SetRowPopupIndices("two", 1, 2);
  EXPECT_EQ(pair[0]->selectedIndex, 1);
  EXPECT_EQ(pair[1]->selectedIndex, 2);
  // The single-index updater touches the first popup of a pair and leaves the second at 2.
  form->SetRowPopupIndex("two", 0);
  EXPECT_EQ(pair[0]->selectedIndex, 0);
  EXPECT_EQ(pair[1]->selectedIndex, 2);
}

// Two rows of one caption: lookups and the pair's second widget reach the
// first row only.
TEST_F(PropertyRows, TheFirstRowOfACaptionWins) {
  v::GUISlider *first = form->AddSliderRow("dup");
  v::GUISlider *second = form->AddSliderRow("dup");
  // Adding a caption again makes a second row instead of replacing the first, and the updater
  // stops at the first match.
  form->SetRowSliderValue("dup", 0.5f);
  EXPECT_EQ(first->value, 0.5f);
  EXPECT_EQ(second->value, 0.0f);
  form->AddLabelPairRow("twice");
  form->AddLabelRow("twice");
  // The later row has a caption and one value, 2 children, while the lookup by name still returns
  // the pair row with its caption and two values, 3 children.
  EXPECT_EQ(form->children.back()->children.size(), 2u);
  EXPECT_EQ(Row("twice")->children.size(), 3u);
}

TEST_F(PropertyRows, UpdatersReachTheirWidgets) {
  v::GUICheckbox *box = form->AddCheckboxRow("check");
  v::GUISliderInput *input = form->AddSliderInputRow("input");
  v::GUIImage *image = form->AddImageRow("image");
  v::GUILabel *label = form->AddLabelRow("label");
  form->SetRowChecked("check", true);
  EXPECT_TRUE(box->isChecked);
  form->SetRowSliderInputValue("input", 0.25f);
  EXPECT_FLOAT_EQ(input->GetValue(), 0.25f);
  // A local, destroyed before the fixture's form, which is why the image is given a null texture
  // at the end of the test.
  v::Texture2D texture(nullptr);
  form->SetRowImageTexture("image", &texture);
  EXPECT_EQ(image->texture.Get(), &texture);
  // Colors the background of the value widget, not its text.
  form->SetRowValueColor("label", {0, 0, 1, 1});
  EXPECT_EQ(label->backgroundColor, (glm::vec4{0, 0, 1, 1}));
  // Changes the caption, while SetRowLabelValueText changes the value beside it. The row's own
  // name is also "label", as is the caption inside every row here, so the form's search must reach
  // the row before the captions nested in earlier rows, and the search from the row must give its
  // child and not the row itself.
  form->SetRowLabelText("label", "Renamed");
  EXPECT_EQ(dynamic_cast<v::GUILabel *>(Row("label")->FindView("label"))->text, "Renamed");
  form->SetRowImageTexture("image", nullptr);
}

// Missing rows, and a "value" of another kind than the updater's, are left
// as they are.
TEST_F(PropertyRows, UpdatersIgnoreMissingRowsAndOtherKinds) {
  v::GUILabel *label = form->AddLabelRow("label");
  // The row exists and has a "value", but it is a label, so the checkbox, popup and slider
  // updaters find nothing of their own type and do nothing.
  form->SetRowChecked("label", true);
  form->SetRowPopupIndex("label", 1);
  form->SetRowSliderValue("label", 1.0f);
  form->SetRowSliderValue("nowhere", 1.0f);
  form->SetRowLabelText("nowhere", "x");
  form->RemoveRow("nowhere");
  EXPECT_EQ(form->children.size(), 1u);
  // The label is read before its row is removed; after that the test looks at the form alone.
  EXPECT_EQ(label->text, "");
  form->RemoveRow("label");
  EXPECT_TRUE(form->children.empty());
}

// The pair updaters fill both widgets of their kind of pair row and skip a
// row of the other kind, a missing row and a missing second widget.
TEST_F(PropertyRows, PairUpdatersReachBothWidgetsOfTheirKindOnly) {
  const std::vector<v::GUITextField *> fields = form->AddTextFieldPairRow("fields");
  const std::vector<v::GUILabel *> labels = form->AddLabelPairRow("labels");
  v::GUITextField *single = form->AddTextFieldRow("single");
  form->SetRowTextPair("fields", "Float", "speed");
  form->SetRowLabelPairText("labels", "512", "256");
  EXPECT_EQ(fields[0]->GetText(), "Float");
  EXPECT_EQ(fields[1]->GetText(), "speed");
  EXPECT_EQ(labels[0]->text, "512");
  EXPECT_EQ(labels[1]->text, "256");

  // Cleared by hand so the next update shows which label it marks: "512" is set to the same text
  // and stays clean, while "256" becomes "128" and is marked for measuring.
  labels[0]->metricsDirty = false;
  labels[1]->metricsDirty = false;
  form->SetRowLabelPairText("labels", "512", "128");
  EXPECT_FALSE(labels[0]->metricsDirty) << "an unchanged label is not re-measured";
  EXPECT_EQ(labels[1]->text, "128");
  EXPECT_TRUE(labels[1]->metricsDirty);

  v::GUILabel *oneLabel = form->AddLabelRow("one");
  form->SetRowLabelValueText("one", "7");
  EXPECT_EQ(oneLabel->text, "7");
  // The value here is a text field, so the label updater passes it by and "Float" stays.
  form->SetRowLabelValueText("fields", "7");
  EXPECT_EQ(fields[0]->GetText(), "Float");

  // These two calls swap the kinds: the text field updater gets a label row and the label updater
  // a text field row. Neither may write to the other's widgets.
  form->SetRowTextPair("labels", "x", "y");
  form->SetRowLabelPairText("fields", "x", "y");
  // The row has no "value2", so "first" is written and "second" is dropped without an error.
  form->SetRowTextPair("single", "first", "second");
  form->SetRowTextPair("nowhere", "x", "y");
  EXPECT_EQ(labels[0]->text, "512");
  EXPECT_EQ(fields[0]->GetText(), "Float");
  EXPECT_EQ(single->GetText(), "first");

  // The single-field updater follows the same rules: it writes to a text field and skips a label
  // row or an unknown caption.
  form->SetRowFieldText("single", "only");
  form->SetRowFieldText("labels", "z");
  form->SetRowFieldText("nowhere", "z");
  EXPECT_EQ(single->GetText(), "only");
  EXPECT_EQ(labels[0]->text, "512");
}

} // namespace

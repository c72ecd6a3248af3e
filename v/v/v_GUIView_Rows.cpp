// The property-row builders and updaters of GUIView. They live apart from
// the view's core because they build the widgets that derive from it.

#include "v/v_GUIView.h"

#include "v/v_GUIButton.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIColorChooser.h"
#include "v/v_GUIImage.h"
#include "v/v_GUILabel.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUISlider.h"
#include "v/v_GUISliderInput.h"
#include "v/v_GUIStandardIcon.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextField.h"

namespace v {

namespace {

constexpr float kRowHeight = 24.0f;
constexpr float kImageRowHeight = 100.0f;
constexpr float kTextAreaRowHeight = 50.0f;
constexpr float kCaptionWidth = 90.0f;
// Indexed by the value's position in the row: AddRow gives entry 0, AddFurtherValue entries 1 to
// 3. The updaters spell the same strings out, so a name changed here must change there too. With
// four entries, a row can hold at most four values.
const char *const kValueNames[] = {"value", "value2", "value3", "value4"};

// The widget `widgetName` of the row `rowName` when it is a T, else null.
template <class T>
T *RowWidget(const GUIView &container, const std::string &rowName, const char *widgetName) {
  // FindView looks only at direct children, hence one lookup for the row and one for the widget in
  // it. The cast turns both a missing widget and one of another kind into null, so callers need a
  // single test.
  GUIView *row = container.FindView(rowName);
  return row ? dynamic_cast<T *>(row->FindView(widgetName)) : nullptr;
}

// A further value widget of the row of `caption` (the first of that name).
template <class T> T *AddFurtherValue(GUIView &container, const std::string &caption, T *widget,
                                      std::size_t index) {
  // The same mode AddRow gives the first value, so that all values of a row are sized alike.
  widget->SetSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  widget->name = kValueNames[index];
  // The row must exist by now, so the first value goes in through AddRow beforehand. Captions
  // should be unique in a container: with a repeated one, this finds the older row.
  if (GUIView *row = container.FindView(caption))
    row->AddView(widget);
  // Only after AddView has taken the row's reference. From here the row keeps the widget alive and
  // the returned pointer is borrowed.
  widget->Release();
  return widget;
}

// The caller receives the creation reference and must release it once the field is in a row.
GUITextField *RightAlignedField(const std::string &text) {
  auto *field = new GUITextField;
  field->SetTextAlignment({GUIAlignment::RIGHT, GUIAlignment::MIDDLE});
  if (!text.empty())
    field->SetText(text);
  return field;
}

// Accepts null, so a failed RowWidget lookup can be passed straight in.
void SetLabelIfChanged(GUILabel *label, const std::string &text) {
  if (label != nullptr && label->text != text)
    label->SetText(text);
}

GUILabel *RightAlignedLabel(const std::string &text) {
  auto *label = new GUILabel(text);
  label->textAlignment = {GUIAlignment::RIGHT, GUIAlignment::MIDDLE};
  return label;
}

// `count` runs from 1 to 4, the size of kValueNames. The placeholder texts are numbered from 1 but
// the first name has no digit: for a count of 3 the texts are "value1", "value2", "value3" and the
// names "value", "value2", "value3".
std::vector<GUITextField *> AddTextFields(GUIView &container, const std::string &caption,
                                          std::size_t count) {
  std::vector<GUITextField *> fields;
  for (std::size_t i = 0; i < count; ++i) {
    GUITextField *field = RightAlignedField("value" + std::to_string(i + 1));
    // The first field creates the row that the later ones look up. It is released here because
    // AddRow leaves the caller's reference alone, whereas AddFurtherValue releases by itself.
    if (i == 0) {
      container.AddRow(caption, field);
      field->Release();
      fields.push_back(field);
    } else {
      fields.push_back(AddFurtherValue(container, caption, field, i));
    }
  }
  return fields;
}

// The builders hand the new widget's creation reference to the row.
template <class T> T *AddSingle(GUIView &container, const std::string &caption, T *widget) {
  container.AddRow(caption, widget);
  widget->Release();
  return widget;
}

} // namespace

// --- builders ----------------------------------------------------------------------

void GUIView::MakeRowContainer() {
  SetSizeMode({GUISizeMode::FILL, GUISizeMode::WRAP, 1.0f, 1.0f});
  auto *column = new GUILayoutVertical;
  column->SetDefaultSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
  // No Release follows, unlike with views: SetLayout takes over the creation reference.
  SetLayout(column);
}

// Needs a layout on this view. `view` is returned as passed and the caller's reference to it stays
// with the caller; the row adds its own.
GUIView *GUIView::AddRow(const std::string &caption, GUIView *view) {
  layout->SetSpacing({0.0f, 1.0f});
  auto *rowLayout = new GUILayoutHorizontal;
  rowLayout->SetSpacing({1.0f, 0.0f});
  // Children fill the row's height, while the width is left to each child: the caption keeps its
  // fixed width and the values ask to fill.
  rowLayout->SetDefaultSizeMode({GUISizeMode::NONE, GUISizeMode::FILL, 1.0f, 1.0f});
  auto *row = new GUIView;
  row->SetLayout(rowLayout);
  row->SetHeight(kRowHeight);
  // The key for every later lookup, independent of the text the caption label shows.
  row->name = caption;

  auto *label = new GUILabel;
  label->SetWidth(kCaptionWidth);
  label->SetText(caption);
  label->foregroundColor = {1.0f, 1.0f, 1.0f, 0.65f};
  label->name = "label";
  row->AddView(label);
  label->Release();

  // A null view gives a row with a caption alone, which the value updaters then ignore.
  if (view) {
    view->SetSizeMode({GUISizeMode::FILL, GUISizeMode::NONE, 1.0f, 1.0f});
    view->name = kValueNames[0];
    row->AddView(view);
  }
  // Added last, with its children in place, so the container's scale reaches them all at once: at
  // scale 2 the row's height of 24 becomes 48 and the caption's width of 90 becomes 180.
  AddView(row);
  row->Release();
  return view;
}

GUIButton *GUIView::AddButtonRow(const std::string &caption) {
  return AddSingle(*this, caption, new GUIButton);
}

GUICheckbox *GUIView::AddCheckboxRow(const std::string &caption) {
  auto *box = new GUICheckbox;
  box->checkMark->insets = {1.5f, 1.5f, 1.5f, 1.5f};
  return AddSingle(*this, caption, box);
}

std::vector<GUICheckbox *> GUIView::AddCheckboxPairRow(const std::string &caption,
                                                      const std::string &text1,
                                                      const std::string &text2) {
  auto *first = new GUICheckbox;
  first->title = text1;
  // Must precede the second box, which is placed by looking up the row made here.
  AddSingle(*this, caption, first);
  auto *second = new GUICheckbox;
  second->title = text2;
  return {first, AddFurtherValue(*this, caption, second, 1)};
}

GUIColorChooser *GUIView::AddColorChooserRow(const std::string &caption) {
  return AddSingle(*this, caption, new GUIColorChooser);
}

GUIImage *GUIView::AddImageRow(const std::string &caption) {
  auto *image = new GUIImage;
  // Opaque black behind the picture, until SetRowValueColor replaces it.
  image->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  image->scaleMode = SCALE_FIT;
  AddSingle(*this, caption, image);
  // AddRow has set the standard height of 24; setting 100 afterwards invalidates the layouts of
  // the row and the container, so the next layout pass moves the rows below.
  if (GUIView *row = FindView(caption))
    row->SetHeight(kImageRowHeight);
  return image;
}

GUILabel *GUIView::AddLabelRow(const std::string &caption) {
  return AddSingle(*this, caption, RightAlignedLabel(""));
}

std::vector<GUILabel *> GUIView::AddLabelPairRow(const std::string &caption) {
  GUILabel *first = AddSingle(*this, caption, RightAlignedLabel("value1"));
  return {first, AddFurtherValue(*this, caption, RightAlignedLabel("value2"), 1)};
}

namespace {
// Each call builds a new pop-up, so the two of a pair share titles but keep separate selections.
// The caller holds the creation reference.
GUIPopup *PopupWith(const std::vector<std::string> &titles) {
  auto *popup = new GUIPopup;
  for (const std::string &title : titles)
    popup->AddItem(title, "");
  return popup;
}
} // namespace

GUIPopup *GUIView::AddPopupRow(const std::string &caption, const std::vector<std::string> &titles) {
  return AddSingle(*this, caption, PopupWith(titles));
}

std::vector<GUIPopup *> GUIView::AddPopupPairRow(const std::string &caption,
                                                 const std::vector<std::string> &titles) {
  GUIPopup *first = AddSingle(*this, caption, PopupWith(titles));
  return {first, AddFurtherValue(*this, caption, PopupWith(titles), 1)};
}

GUISlider *GUIView::AddSliderRow(const std::string &caption) {
  return AddSingle(*this, caption, new GUISlider);
}

GUISliderInput *GUIView::AddSliderInputRow(const std::string &caption) {
  return AddSingle(*this, caption, new GUISliderInput);
}

GUITextArea *GUIView::AddTextAreaRow(const std::string &caption) {
  GUITextArea *area = AddSingle(*this, caption, new GUITextArea);
  // Replaces the standard 24 with 50, as in AddImageRow.
  if (GUIView *row = FindView(caption))
    row->SetHeight(kTextAreaRowHeight);
  return area;
}

GUITextField *GUIView::AddTextFieldRow(const std::string &caption) {
  return AddSingle(*this, caption, RightAlignedField(""));
}

std::vector<GUITextField *> GUIView::AddTextFieldPairRow(const std::string &caption) {
  return AddTextFields(*this, caption, 2);
}

std::vector<GUITextField *> GUIView::AddTextFieldTripleRow(const std::string &caption) {
  return AddTextFields(*this, caption, 3);
}

std::vector<GUITextField *> GUIView::AddTextFieldQuadRow(const std::string &caption) {
  // Uses up all of kValueNames.
  return AddTextFields(*this, caption, 4);
}

// --- updaters ----------------------------------------------------------------------

void GUIView::RemoveRow(const std::string &name) {
  // The container's reference is normally the row's only one, so this destroys the row and its
  // widgets. Pointers kept from the builders are then invalid unless their holder retained them.
  if (GUIView *row = FindView(name))
    RemoveView(row);
}

void GUIView::SetRowLabelText(const std::string &name, const std::string &text) {
  // Changes only the shown text. The row keeps its name, so later calls still use the original
  // caption.
  if (auto *label = RowWidget<GUILabel>(*this, name, "label"))
    label->SetText(text);
}

void GUIView::SetRowChecked(const std::string &name, bool state) {
  if (auto *box = RowWidget<GUICheckbox>(*this, name, "value"))
    box->SetChecked(state);
}

void GUIView::SetRowPopupIndex(const std::string &name, std::int32_t index) {
  if (auto *popup = RowWidget<GUIPopup>(*this, name, "value"))
    popup->SetSelectedIndex(index);
}

void GUIView::SetRowPopupIndices(const std::string &name, std::int32_t index1,
                                 std::int32_t index2) {
  // The two lookups are independent: on a row with one pop-up, index1 is applied and index2
  // ignored.
  if (auto *popup = RowWidget<GUIPopup>(*this, name, "value"))
    popup->SetSelectedIndex(index1);
  if (auto *popup = RowWidget<GUIPopup>(*this, name, "value2"))
    popup->SetSelectedIndex(index2);
}

void GUIView::SetRowSliderValue(const std::string &name, float value) {
  if (auto *slider = RowWidget<GUISlider>(*this, name, "value"))
    slider->SetValue(value);
}

void GUIView::SetRowSliderInputValue(const std::string &name, float value) {
  if (auto *input = RowWidget<GUISliderInput>(*this, name, "value"))
    input->SetValue(value);
}

void GUIView::SetRowImageTexture(const std::string &name, Texture *texture) {
  if (auto *image = RowWidget<GUIImage>(*this, name, "value"))
    image->SetTexture(texture);
}

void GUIView::SetRowValueColor(const std::string &name, const glm::vec4 &color) {
  // Asking for a plain GUIView matches a value widget of whatever kind. The colour is stored
  // directly, without invalidating a layout, since it affects no size.
  if (GUIView *value = RowWidget<GUIView>(*this, name, "value"))
    value->backgroundColor = color;
}

void GUIView::SetRowTextPair(const std::string &name, const std::string &first,
                             const std::string &second) {
  // Also works on rows of three or four fields, whose remaining fields keep their text.
  if (auto *field = RowWidget<GUITextField>(*this, name, "value"))
    field->SetText(first);
  if (auto *field = RowWidget<GUITextField>(*this, name, "value2"))
    field->SetText(second);
}

void GUIView::SetRowLabelPairText(const std::string &name, const std::string &first,
                                  const std::string &second) {
  SetLabelIfChanged(RowWidget<GUILabel>(*this, name, "value"), first);
  SetLabelIfChanged(RowWidget<GUILabel>(*this, name, "value2"), second);
}

void GUIView::SetRowLabelValueText(const std::string &name, const std::string &text) {
  SetLabelIfChanged(RowWidget<GUILabel>(*this, name, "value"), text);
}

void GUIView::SetRowFieldText(const std::string &name, const std::string &text) {
  if (auto *field = RowWidget<GUITextField>(*this, name, "value"))
    field->SetText(text);
}

} // namespace v

/*
 * Shows a spectrum split parameter as rows of sliders and fields and writes edits back to it. Data
 * flows out by two routes: value changes move the level sliders, settings changes refresh the gain
 * and decay sliders and the texts. Edits flow in through one handler, OnEditCommitted, which tells
 * the controls apart by the sender's address, calls the matching setter and then rewrites the
 * texts from the model. The constructor must create every control before it calls the two refresh
 * methods, since they use the pointers unchecked.
 */
#include "QVParameterSpectrumSplitView.h"

#include "QVInputRefusal.h"
#include "QVParameterAudioSpectrumSplit.h"
#include "QVParameterViewRows.h"
#include "QVSpectrumView.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUILayoutHorizontal.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_Text.h"

#include <cmath>
#include <string>

namespace {

using Self = QVParameterSpectrumSplitView;
using Split = QVParameterAudioSpectrumSplit;
using CommitHandler = v::EventHandler<Self, v::VoidEventArg>;

// What a full gain slider stands for, per band.
constexpr std::array<float, 3> kGainRange{10.0f, 50.0f, 100.0f};

// A band's gain setter (0 low, 1 mid, 2 high). A switch, not a table of
// member function pointers: GCC 12's array bounds check of a call through a
// member pointer read from an array with a variable index checks a copy of
// the index that only the virtual-call path makes, and so reports whatever
// the stack held as out of bounds.
void SetBandScale(Split &split, std::size_t band, float scale) {
  switch (band) {
  case 0:
    split.SetScaleLow(scale);
    break;
  case 1:
    split.SetScaleMid(scale);
    break;
  default:
    split.SetScaleHigh(scale);
    break;
  }
}

std::string TwoDecimals(float value) {
  std::string text;
  v::FixedToText(value, 2, 0, text);
  return text;
}

// Whole hertz, because the split fields accept no decimal point. A stored 249.6 shows as 250, and
// committing that text passes 250 to the setter.
std::string Hertz(float frequency) {
  return v::FloatToText(std::round(frequency));
}

// Also the key by which WriteTexts finds the row again, so building and updating must both take
// the caption from here.
std::string SplitCaption() {
  return std::string(QVText(kSplit)) + " (Hz)";
}

// Borrowed pointers: the controls are kept by the views they were added to.
struct SliderStack {
  v::GUISlider *level = nullptr;
  v::GUISlider *control = nullptr;
  v::GUITextField *field = nullptr;
};

// Hands the child to its parent and drops the creation reference; the returned pointer is good for
// as long as the parent keeps the child.
template <class View> View *Append(v::GUIView &parent, View *child) {
  parent.AddView(child);
  child->Release();
  return child;
}

// A row whose value is a thin slider above a ticked one, beside a 50 wide
// number field.
SliderStack AddStackRow(v::GUIView &view, const std::string &caption) {
  SliderStack made;
  auto *stack = new v::GUIView;
  // The stack takes the width that the fixed number field leaves over.
  stack->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  auto *column = new v::GUILayoutVertical;
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::NONE, 1.0f, 1.0f});
  stack->SetLayout(column);
  made.level = Append(*stack, new v::GUISlider);
  made.level->SetHeight(5.0f);
  made.control = Append(*stack, new v::GUISlider);
  made.control->showTicks = true;
  made.control->SetHeight(19.0f);

  auto *content = new v::GUIView;
  auto *row = new v::GUILayoutHorizontal;
  row->SetDefaultSizeMode({v::GUISizeMode::NONE, v::GUISizeMode::FILL, 1.0f, 1.0f});
  row->SetSpacing({1.0f, 0.0f});
  content->SetLayout(row);
  Append(*content, stack);
  made.field = Append(*content, new v::GUITextField);
  made.field->SetWidth(50.0f);
  made.field->SetTextAlignment({v::GUIAlignment::RIGHT, v::GUIAlignment::MIDDLE});
  view.AddRow(caption, content);
  content->Release();
  return made;
}

} // namespace

QVParameterSpectrumSplitView::QVParameterSpectrumSplitView(QVParameter *parameter)
    : QVParameterView(parameter) {
  // One handler value serves the gain and decay sliders and all six text fields.
  const CommitHandler commit(this, &Self::OnEditCommitted);

  mSpectrumView = new QVSpectrumView(parameter);
  mSpectrumView->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
  AddRow(QVText(kSpectrum), mSpectrumView);
  mSpectrumView->Release();
  // The row is looked up by its caption, so this must use the same text as AddRow above.
  if (v::GUIView *row = FindView(QVText(kSpectrum)))
    row->SetHeight(100.0f);

  const std::vector<v::GUITextField *> splits = AddTextFieldPairRow(SplitCaption());
  mSplitLowField = splits[0];
  mSplitHighField = splits[1];

  const char *captions[3] = {QVText(kLowGain), QVText(kMidGain), QVText(kHighGain)};
  for (std::size_t band = 0; band < 3; ++band) {
    const SliderStack stack = AddStackRow(*this, captions[band]);
    mLevelSliders[band] = stack.level;
    mGainSliders[band] = stack.control;
    mGainFields[band] = stack.field;
    // Function numbers follow the band order: mid, band 1, gets 2 for its level and 5 for its
    // gain.
    TagForMapping(*stack.level, static_cast<std::int8_t>(1 + band));
    TagForMapping(*stack.control, static_cast<std::int8_t>(4 + band));
    // The level slider gets no commit handler: it displays what OnValueChanged writes and does not
    // edit the parameter.
    stack.control->valueChangedEvent.AddHandler(commit);
  }
  // The decay's thin slider shows nothing: it keeps the rows aligned.
  const SliderStack decay = AddStackRow(*this, QVText(kDecay));
  mDecaySlider = decay.control;
  mDecayField = decay.field;
  mDecaySlider->valueChangedEvent.AddHandler(commit);

  for (v::GUITextField *field : {mSplitLowField, mSplitHighField, mGainFields[0], mGainFields[1],
                                 mGainFields[2], mDecayField})
    field->mEditEndedEvent.AddHandler(commit);

  // The first fill is done by hand, so the controls show the parameter before any event arrives.
  v::VoidEventArg none;
  OnValueChanged(nullptr, none);
  OnSettingsChanged(nullptr, none);
}

QVParameterSpectrumSplitView::~QVParameterSpectrumSplitView() = default;

bool QVParameterSpectrumSplitView::OnValueChanged(void *, v::VoidEventArg &) {
  // Components x, y and z are the low, mid and high levels; w is not used.
  const glm::vec4 levels = ReadFloat4();
  for (std::size_t band = 0; band < 3; ++band)
    mLevelSliders[band]->SetValue(levels[static_cast<glm::length_t>(band)]);
  return false;
}

// Leaves the sliders alone, so OnEditCommitted can call it during a drag without moving the slider
// being dragged. A parameter of another type leaves the texts as they are.
void QVParameterSpectrumSplitView::WriteTexts() {
  const auto *split = dynamic_cast<const Split *>(GetParameter());
  if (split == nullptr)
    return;
  SetRowTextPair(SplitCaption(), Hertz(split->GetSplitLowFrequency()),
                 Hertz(split->GetSplitHighFrequency()));
  for (std::size_t band = 0; band < 3; ++band)
    mGainFields[band]->SetText(TwoDecimals(split->GetScale(static_cast<Split::Band>(band))));
  mDecayField->SetText(TwoDecimals(split->GetDecay()));
}

bool QVParameterSpectrumSplitView::OnSettingsChanged(void *, v::VoidEventArg &) {
  const auto *split = dynamic_cast<const Split *>(GetParameter());
  if (split == nullptr)
    return false;
  WriteTexts();
  // The inverse of the scaling in OnEditCommitted: a mid gain of 25 over a range of 50 puts the
  // slider at 0.5.
  for (std::size_t band = 0; band < 3; ++band)
    mGainSliders[band]->SetValue(split->GetScale(static_cast<Split::Band>(band)) /
                                 kGainRange[band]);
  // The decay has no range factor; slider position and decay are the same number.
  mDecaySlider->SetValue(split->GetDecay());
  return false;
}

bool QVParameterSpectrumSplitView::OnEditCommitted(void *sender, v::VoidEventArg &) {
  auto *split = dynamic_cast<Split *>(GetParameter());
  if (split == nullptr)
    return true;
  float number = 0.0f;
  std::uint32_t count = 0;
  // A text that does not read is said once the fields show the stored
  // values again, naming the field and the value that holds.
  v::GUITextField *refused = nullptr;
  std::string what;
  std::string takes;
  // Merely records the refusal. The sender matches one control at most, so there is never a second
  // one to overwrite it.
  const auto refuse = [&](v::GUITextField *field, const std::string &caption,
                          const char *kind = "a number") {
    refused = field;
    what = caption;
    takes = kind;
  };
  if (sender == mSplitLowField) {
    if (QVTextToUnsigned(mSplitLowField->GetText(), count))
      split->SetSplitLowFrequency(static_cast<float>(count));
    else
      refuse(mSplitLowField, "Low split", "a whole number of Hz");
  } else if (sender == mSplitHighField) {
    if (QVTextToUnsigned(mSplitHighField->GetText(), count))
      split->SetSplitHighFrequency(static_cast<float>(count));
    else
      refuse(mSplitHighField, "High split", "a whole number of Hz");
  } else if (sender == mDecaySlider) {
    split->SetDecay(mDecaySlider->value);
  } else if (sender == mDecayField) {
    // The decay setter fires no event: the slider is moved here.
    if (v::TextToFloat(mDecayField->GetText(), number))
      split->SetDecay(number);
    else
      refuse(mDecayField, QVText(kDecay));
    // Runs after a refusal too, and then sets the slider to the unchanged stored decay.
    mDecaySlider->SetValue(split->GetDecay());
  } else {
    const char *captions[3] = {QVText(kLowGain), QVText(kMidGain), QVText(kHighGain)};
    for (std::size_t band = 0; band < 3; ++band) {
      if (sender == mGainSliders[band]) {
        // Slider position to gain: 0.5 on the high band gives 50. A number typed into the gain
        // field is passed on without this factor.
        SetBandScale(*split, band, mGainSliders[band]->value * kGainRange[band]);
      } else if (sender == mGainFields[band]) {
        if (v::TextToFloat(mGainFields[band]->GetText(), number))
          SetBandScale(*split, band, number);
        else
          refuse(mGainFields[band], captions[band]);
      }
    }
  }
  // Copied before WriteTexts overwrites the field. With "abc" typed over a mid gain of 2, typed
  // keeps "abc", while the field read afterwards gives "2.00", the value that holds.
  const std::string typed = refused != nullptr ? refused->GetText() : std::string();
  WriteTexts();
  if (refused != nullptr)
    QVRefuseInput(what + " of spectrum '" + split->GetDisplayName() + "'", takes, typed,
                  refused->GetText());
  return true;
}

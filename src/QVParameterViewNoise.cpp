/*
 * Builds the editor of a noise parameter and keeps it in step with the model. The constructor adds
 * the rows, tags those that matter for some noise types only, and hooks the controls to
 * OnEditCommitted. That handler finds the control by its sender, checks typed text and calls the
 * matching setter, or refuses the text and puts the held value back. OnValueChanged goes the other
 * way: it copies the model into the controls, then shows or hides rows by the title of the
 * selected type.
 */
#include "QVParameterViewNoise.h"

#include "QVEditViewTextureSampler.h"
#include "QVParameterNoise.h"
#include "QVInputRefusal.h"
#include "QVParameterViewRows.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUICheckbox.h"
#include "v/v_GUIPopup.h"
#include "v/v_GUIStepper.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Text.h"
#include "v/v_Texture.h"

#include <string>
#include <vector>

namespace {

using Self = QVParameterViewNoise;
using CommitHandler = v::EventHandler<Self, v::VoidEventArg>;

// The constructor puts these tags on rows and OnValueChanged looks the rows up by them, so a whole
// group is shown or hidden at once.
const char *const kFractalTag = "fractal";
const char *const kCellularTag = "cellular";

// The array's iterators do not convert to std::string, so the braces pick the vector's range
// constructor. The order is kept: popup item i is label i, which lets an index go straight to and
// from the model.
template <std::size_t N> std::vector<std::string> Titles(const std::array<const char *, N> &labels) {
  return {labels.begin(), labels.end()};
}

// rfind with position 0 can match only at the start, so the rest of the text is not searched.
bool StartsWith(const std::string &text, const char *prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The length test must come first: "Value" has 5 characters and "Fractal" 7, and 5 - 7 would wrap
// round in the unsigned size. For "ValueFractal" the comparison starts at 12 - 7 = 5.
bool EndsWith(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The row is found by its caption, so it must already have been added; a caption that is not found
// is passed over.
void TagRow(v::GUIView &view, const std::string &caption, const char *tag) {
  if (v::GUIView *row = view.FindView(caption))
    row->tags.SetBool(tag, true);
}

void ShowTagged(v::GUIView &view, const char *tag, bool shown) {
  std::vector<v::GUIView *> rows;
  view.FindViewsWithTag(rows, tag);
  for (v::GUIView *row : rows)
    row->SetVisible(shown);
}

} // namespace

QVParameterViewNoise::QVParameterViewNoise(QVParameter *parameter) : QVParameterView(parameter) {
  using Noise = QVParameterNoise;
  // One handler serves every control below; OnEditCommitted tells them apart by the sender.
  const CommitHandler commit(this, &Self::OnEditCommitted);

  const std::vector<v::GUITextField *> size = AddTextFieldPairRow(QVText(kResolution));
  mWidthField = size[0];
  mHeightField = size[1];
  mInvertBox = AddCheckboxRow(QVText(kInvert));
  mTypePopup = AddPopupRow(QVText(kType), Titles(Noise::kNoiseTypeLabels));
  mSeedField = AddTextFieldRow(QVText(kSeed));
  mFrequencyField = AddTextFieldRow(QVText(kFrequency));
  mInterpolationPopup = AddPopupRow(QVText(kInterpolation), Titles(Noise::kInterpolationLabels));

  mFractalTypePopup = AddPopupRow(QVText(kFractalType), Titles(Noise::kFractalTypeLabels));
  TagRow(*this, QVText(kFractalType), kFractalTag);
  // The stepper is made here rather than by an Add...Row helper, so this code also gives up its
  // own reference once the row has been added. The member does not own it.
  mOctavesStepper = new v::GUIStepper<int>;
  mOctavesStepper->mMinimum = 1;
  // After each bound the stepper is given its own value again, so that the value is set under the
  // bound just written.
  mOctavesStepper->SetValue(mOctavesStepper->mValue);
  mOctavesStepper->mMaximum = 20;
  mOctavesStepper->SetValue(mOctavesStepper->mValue);
  mOctavesStepper->mStep = 1;
  AddRow(QVText(kOctaves), mOctavesStepper);
  mOctavesStepper->Release();
  TagRow(*this, QVText(kOctaves), kFractalTag);
  mLacunarityField = AddTextFieldRow(QVText(kLacunarity));
  TagRow(*this, QVText(kLacunarity), kFractalTag);
  mGainField = AddTextFieldRow(QVText(kGain));
  TagRow(*this, QVText(kGain), kFractalTag);

  mCellReturnPopup = AddPopupRow(QVText(kCellReturn), Titles(Noise::kCellularReturnTypeLabels));
  TagRow(*this, QVText(kCellReturn), kCellularTag);
  mCellDistancePopup =
      AddPopupRow(QVText(kCellDistance), Titles(Noise::kCellularDistanceFunctionLabels));
  TagRow(*this, QVText(kCellDistance), kCellularTag);

  AddImageRow(QVText(kImage));
  mSamplerEditor = new QVEditViewTextureSampler(parameter);
  AddView(mSamplerEditor);
  mSamplerEditor->Release();

  // These lists copy the member pointers as they are now, so they must come after all the rows are
  // built. Hooking up this late also means that the stepper's SetValue calls above cannot reach
  // OnEditCommitted.
  for (v::GUITextField *field : {mWidthField, mHeightField, mSeedField, mFrequencyField,
                                 mLacunarityField, mGainField})
    field->mEditEndedEvent.AddHandler(commit);
  for (v::GUIPopup *popup : {mTypePopup, mInterpolationPopup, mFractalTypePopup, mCellReturnPopup,
                             mCellDistancePopup})
    popup->selectionChangedEvent.AddHandler(commit);
  mInvertBox->toggledEvent.AddHandler(commit);
  mOctavesStepper->mValueChangedEvent.AddHandler(commit);

  v::VoidEventArg none;
  OnValueChanged(nullptr, none);
}

QVParameterViewNoise::~QVParameterViewNoise() = default;

bool QVParameterViewNoise::OnValueChanged(void *, v::VoidEventArg &) {
  const auto *noise = dynamic_cast<const QVParameterNoise *>(GetParameter());
  if (noise == nullptr)
    return false;
  const v::ShaderParameter *uniform = noise->GetUniform(0);
  // The texture may be null. The image row is then given null, the cast below yields null as well,
  // and both resolution fields go blank.
  v::Texture *texture = uniform != nullptr ? uniform->GetTexture() : nullptr;
  SetRowImageTexture(QVText(kImage), texture);
  if (auto *image = dynamic_cast<v::Texture2D *>(texture))
    SetRowTextPair(QVText(kResolution), std::to_string(image->GetWidth()),
                   std::to_string(image->GetHeight()));
  else
    SetRowTextPair(QVText(kResolution), "", "");
  SetRowChecked(QVText(kInvert), noise->GetInvert());

  const NoiseGenerator &generator = noise->GetGenerator();
  mTypePopup->SetSelectedIndex(generator.noiseType);
  mSeedField->SetText(std::to_string(generator.GetSeed()));
  mFrequencyField->SetText(v::FloatToText(generator.frequency));
  mInterpolationPopup->SetSelectedIndex(generator.interpolation);
  mFractalTypePopup->SetSelectedIndex(generator.fractalType);
  mOctavesStepper->SetValue(generator.fractalOctaves);
  mLacunarityField->SetText(v::FloatToText(generator.fractalLacunarity));
  mGainField->SetText(v::FloatToText(generator.fractalGain));
  mCellReturnPopup->SetSelectedIndex(generator.cellularReturnType);
  mCellDistancePopup->SetSelectedIndex(generator.cellularDistanceFunction);

  // The rows that matter for the type shown.
  const std::string type = mTypePopup->GetSelectedTitle();
  // This goes by the title just selected, so the type popup must be set first. The tests are
  // independent: a title that begins with "Perlin" and ends with "Fractal" shows the interpolation
  // row and the fractal rows together.
  if (v::GUIView *row = FindView(QVText(kInterpolation)))
    row->SetVisible(StartsWith(type, "Value") || StartsWith(type, "Perlin"));
  ShowTagged(*this, kFractalTag, EndsWith(type, "Fractal"));
  ShowTagged(*this, kCellularTag, type == "Cellular");
  return false;
}

bool QVParameterViewNoise::OnEditCommitted(void *sender, v::VoidEventArg &) {
  auto *noise = dynamic_cast<QVParameterNoise *>(GetParameter());
  if (noise == nullptr)
    return true;
  const NoiseGenerator &generator = noise->GetGenerator();
  // A refused text is said, naming the field of this parameter, and the
  // field shows the value that holds again.
  const auto refuse = [&](v::GUITextField &field, const std::string &what,
                          const std::string &takes, const std::string &holds) {
    // The message quotes the field's text, so it has to be sent before SetText overwrites that
    // text.
    QVRefuseInput(what + " of noise '" + noise->GetDisplayName() + "'", takes, field.GetText(),
                  holds);
    field.SetText(holds);
  };
  // A side from 1 to the largest the noise takes: 0 or a number past the
  // device's texture size would only be clamped by the model.
  const auto side = [&](v::GUITextField &field, const std::string &what, std::int32_t held,
                        std::int32_t &value) {
    const auto largest = static_cast<std::uint32_t>(QVParameterNoise::GetMaxResolution());
    std::uint32_t typed = 0;
    // "1,024" is read as 1024 and passes if the largest side is at least that; "0" parses but is
    // refused here. value is written on success only, and the cast below fits because largest came
    // from a signed 32-bit number.
    if (!QVTextToUnsigned(field.GetText(), typed) || typed == 0 || typed > largest) {
      refuse(field, what, QVWholeNumberRange(1, largest), std::to_string(held));
      return false;
    }
    value = static_cast<std::int32_t>(typed);
    return true;
  };
  // A float field: the setter with the typed number, or refused.
  const auto real = [&](v::GUITextField &field, const std::string &what, float current,
                        auto &&set) {
    float typed = 0.0f;
    if (v::TextToFloat(field.GetText(), typed))
      set(typed);
    else
      refuse(field, what, "a number", v::FloatToText(current));
  };

  std::int32_t number = 0;
  if (sender == mWidthField) {
    // Both sides are set together. The other one comes from the model and not from its field, so
    // text still being typed there is not taken along.
    if (side(*mWidthField, "Width", noise->GetWidth(), number))
      noise->SetResolution(number, noise->GetHeight());
  } else if (sender == mHeightField) {
    if (side(*mHeightField, "Height", noise->GetHeight(), number))
      noise->SetResolution(noise->GetWidth(), number);
  } else if (sender == mInvertBox) {
    noise->SetInvert(mInvertBox->isChecked);
  } else if (sender == mTypePopup) {
    noise->SetNoiseType(mTypePopup->selectedIndex);
  } else if (sender == mSeedField) {
    // The seed has its own reader because it may be negative, which QVTextToUnsigned refuses.
    if (QVReadWholeNumber(mSeedField->GetText(), number))
      noise->SetSeed(number);
    else
      refuse(*mSeedField, "Seed", "a whole number", std::to_string(generator.GetSeed()));
  } else if (sender == mFrequencyField) {
    // real calls the lambda only when the text parses. Otherwise the field goes back to the
    // frequency the generator holds.
    real(*mFrequencyField, "Frequency", generator.frequency, [&](float f) { noise->SetFrequency(f); });
  } else if (sender == mInterpolationPopup) {
    noise->SetInterpolation(mInterpolationPopup->selectedIndex);
  } else if (sender == mFractalTypePopup) {
    noise->SetFractalType(mFractalTypePopup->selectedIndex);
  } else if (sender == mOctavesStepper) {
    // No check here: the stepper was given the bounds 1 and 20 in the constructor.
    noise->SetFractalOctaves(mOctavesStepper->mValue);
  } else if (sender == mLacunarityField) {
    real(*mLacunarityField, "Lacunarity", generator.fractalLacunarity,
         [&](float f) { noise->SetFractalLacunarity(f); });
  } else if (sender == mGainField) {
    real(*mGainField, "Gain", generator.fractalGain, [&](float f) { noise->SetFractalGain(f); });
  } else if (sender == mCellReturnPopup) {
    noise->SetCellularReturnType(mCellReturnPopup->selectedIndex);
  } else if (sender == mCellDistancePopup) {
    noise->SetCellularDistanceFunction(mCellDistancePopup->selectedIndex);
  }
  return true;
}

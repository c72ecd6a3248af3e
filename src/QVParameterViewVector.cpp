/*
 * Ties a text field and a slider per component to the first uniform of a parameter. An edit enters
 * through OnControlChanged, which reads the uniform, replaces the component whose control sent the
 * event, writes the result back and notifies; OnValueChanged goes the other way and refreshes the
 * controls. Slider ranges travel apart from the values, between the sliders and the parameter's
 * property map. Kind holds what depends on the number type, so the class template is written once.
 */
#include "QVParameterViewVector.h"

#include "QVEditViewSliderFloat.h"
#include "QVEditViewSliderInt.h"
#include "QVInputRefusal.h"
#include "QVParameter.h"
#include "QVStrings.h"

#include "v/v_EventHandler.h"
#include "v/v_GUISlider.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Text.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Indexed by component: the property keys of the stored ranges, and the component's name in a
// refusal message.
const char *const kKeys[] = {"x", "y", "z", "w"};

// What differs between the float and the integer views.
template <class Number> struct Kind;

template <> struct Kind<float> {
  using Range = glm::vec2;
  static constexpr Range kDefaultRange{-1.0f, 1.0f};
  static constexpr const char *kTakes = "a number";
  static bool Parse(const std::string &text, float &value) { return v::TextToFloat(text, value); }
  static void Format(float value, std::string &out) { v::FloatToText(value, out); }
  // One component is passed by value, more as an array. Any n outside 1 to 3 writes four
  // components, so `values` must then hold four.
  static void Write(v::ShaderParameter &uniform, const float *values, int n) {
    switch (n) {
    case 1:
      uniform.SetFloat(values[0]);
      break;
    case 2:
      uniform.SetFloat2(values);
      break;
    case 3:
      uniform.SetFloat3(values);
      break;
    default:
      uniform.SetFloat4(values);
      break;
    }
  }
};

template <> struct Kind<std::int32_t> {
  using Range = glm::ivec2;
  static constexpr Range kDefaultRange{-10, 10};
  static constexpr const char *kTakes = "a whole number";
  // Parse and Format are a pair: the view puts Format's text into the field, and Parse has to read
  // it when the user commits it again.
  static bool Parse(const std::string &text, std::int32_t &value) {
    return QVReadWholeNumber(text, value);
  }
  static void Format(std::int32_t value, std::string &out) { out = std::to_string(value); }
  static void Write(v::ShaderParameter &uniform, const std::int32_t *values, int n) {
    switch (n) {
    case 1:
      uniform.SetInt(values[0]);
      break;
    case 2:
      uniform.SetInt2(values);
      break;
    case 3:
      uniform.SetInt3(values);
      break;
    default:
      uniform.SetInt4(values);
      break;
    }
  }
};

// The first N components of the uniform's value (zero where it has fewer).
template <class Number, int N> std::array<Number, 4> ReadValues(const v::ShaderParameter &uniform) {
  // The array starts at zero because the copy may be shorter: with N = 3 and a uniform of 4 bytes,
  // min(12, 4) = 4 bytes are copied and the other components stay 0. The bytes are not converted,
  // so the uniform must hold values of type Number.
  std::array<Number, 4> values{};
  std::memcpy(values.data(), uniform.GetData(), std::min(sizeof(Number) * N, uniform.GetDataSize()));
  return values;
}

// The stored range of a component, when it is of the kind's type.
template <class Number>
typename Kind<Number>::Range StoredRange(const QVParameter &parameter, int component) {
  using Range = typename Kind<Number>::Range;
  const auto entry = parameter.properties.find(kKeys[component]);
  // extract needs the exact type, so a missing entry, an empty one or one stored by the other kind
  // (a glm::ivec2 met by a float view) gives the default range.
  if (entry == parameter.properties.end() || entry->second.isEmpty() ||
      entry->second.type() != typeid(Range))
    return Kind<Number>::kDefaultRange;
  return entry->second.template extract<Range>();
}

} // namespace

template <class Number, int N>
QVParameterViewVector<Number, N>::QVParameterViewVector(QVParameter *parameter)
    : QVParameterView(parameter) {
  using Handler = v::EventHandler<QVParameterViewVector, v::VoidEventArg>;
  const Handler control(this, &QVParameterViewVector::OnControlChanged);
  const Handler range(this, &QVParameterViewVector::OnRangeChanged);
  for (int k = 0; k < N; ++k) {
    const std::string caption = N == 1 ? QVText(kValue) : QVComponentLabels()[k];
    mFields[k] = AddTextFieldRow(caption);
    mFields[k]->mEditEndedEvent.AddHandler(control);

    Slider *slider = new Slider;
    slider->SetLabelText("");
    if (parameter != nullptr)
      // Before the subscriptions: this first range reaches nobody.
      slider->SetRange(StoredRange<Number>(*parameter, k));
    slider->rangeChangedEvent.AddHandler(range);
    slider->valueChangedEvent.AddHandler(control);
    AddView(slider);
    // The view holds the slider from here on, so the creating reference is given up and mSliders
    // keeps a plain pointer.
    slider->Release();
    mSliders[k] = slider;
  }
  // The branch is discarded for the other instantiations, so their slider types need not suit
  // TagForMapping.
  if constexpr (N == 1 && std::is_same_v<Number, float>)
    TagForMapping(*mSliders[0]->mSlider, 1);
  v::VoidEventArg none;
  // The first fill takes the same path as later changes. It comes last because it writes to every
  // field and slider.
  OnValueChanged(parameter, none);
}

template <class Number, int N> QVParameterViewVector<Number, N>::~QVParameterViewVector() = default;

template <class Number, int N>
bool QVParameterViewVector<Number, N>::OnValueChanged(void *, v::VoidEventArg &) {
  const QVParameter *parameter = GetParameter();
  // Without a first uniform the controls keep what they show.
  const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  if (uniform == nullptr)
    return false;
  const std::array<Number, 4> values = ReadValues<Number, N>(*uniform);
  std::string text;
  for (int k = 0; k < N; ++k) {
    Kind<Number>::Format(values[k], text);
    mFields[k]->SetText(text);
    mSliders[k]->SetValue(values[k]);
  }
  return false;
}

template <class Number, int N>
bool QVParameterViewVector<Number, N>::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVParameter *parameter = GetParameter();
  v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  if (uniform == nullptr)
    return true;
  // The components that were not edited come from the uniform, not from their controls, so an edit
  // of x writes y back as the model has it.
  std::array<Number, 4> values = ReadValues<Number, N>(*uniform);
  bool found = false;
  for (int k = 0; k < N && !found; ++k) {
    if (sender == mSliders[k]) {
      values[k] = mSliders[k]->GetValue();
      found = true;
    } else if (sender == mFields[k]) {
      // This relies on a failed Parse leaving values[k] alone: the text put back is then the
      // uniform's current value. The typed text is copied before SetText replaces it, because the
      // refusal quotes it.
      if (!Kind<Number>::Parse(mFields[k]->GetText(), values[k])) {
        const std::string typed = mFields[k]->GetText();
        std::string text;
        Kind<Number>::Format(values[k], text);
        mFields[k]->SetText(text);
        QVRefuseInput(std::string(kKeys[k]) + " of parameter '" + parameter->GetDisplayName() + "'",
                      Kind<Number>::kTakes, typed, text);
        return true;
      }
      found = true;
    }
  }
  // An event from any other sender writes nothing.
  if (!found)
    return true;
  Kind<Number>::Write(*uniform, values.data(), N);
  if (uniform->IsDirty())
    parameter->valueChanged.Notify(parameter);
  return true;
}

template <class Number, int N>
bool QVParameterViewVector<Number, N>::OnRangeChanged(void *, v::VoidEventArg &) {
  QVParameter *parameter = GetParameter();
  if (parameter == nullptr)
    return true;
  // The entries are read back by StoredRange when a view is next built, so GetRange must return
  // the kind's Range type or the entry would be ignored.
  for (int k = 0; k < N; ++k)
    parameter->properties[kKeys[k]] = mSliders[k]->GetRange();
  return true;
}

// The subscriptions stay in place, so OnValueChanged goes on updating the fields, and the hidden
// sliders with them.
template <class Number, int N> void QVParameterViewVector<Number, N>::SetEditable(bool editable) {
  for (int k = 0; k < N; ++k) {
    mFields[k]->SetEditable(editable);
    mFields[k]->SetFlag(v::GUIViewFlag::DrawShade, editable);
    mFields[k]->SetFlag(v::GUIViewFlag::AcceptsKeys, editable);
    mSliders[k]->SetVisible(editable);
  }
}

// The member definitions are in this file only, so each combination the header declares extern has
// to be instantiated here; one left out would fail at link time when used.
template class QVParameterViewVector<float, 1>;
template class QVParameterViewVector<float, 2>;
template class QVParameterViewVector<float, 3>;
template class QVParameterViewVector<float, 4>;
template class QVParameterViewVector<std::int32_t, 1>;
template class QVParameterViewVector<std::int32_t, 2>;
template class QVParameterViewVector<std::int32_t, 3>;
template class QVParameterViewVector<std::int32_t, 4>;

#pragma once

#include "QVParameterView.h"

#include <array>
#include <cstdint>
#include <type_traits>

class QVEditViewSliderFloat;
class QVEditViewSliderInt;

// The views of integer and float values of one to four components. Each
// component has a value field (captioned "Value" for a single value, else
// "X", "Y", "Z", "W") above a slider whose range is kept in the parameter's
// range map under the component's key ("x".."w"; glm::vec2 for floats,
// glm::ivec2 for integers; -1..1 and -10..10 without an entry), so it
// survives rebuilds and is saved with the project.
//
// An edit is written straight into the first uniform; when that left the
// uniform dirty the parameter's value-changed event fires, and every view
// of the parameter (this one too) rewrites its fields and slider positions
// from the uniform. The view keeps no value of its own, so a typed text that
// does not change the value ("0.50" for 0.5) stays as typed. Typed text
// that does not parse is replaced by the current value. Typed values are not
// clamped to the slider's range. A range edit stores the ranges of all
// components.
//
// The single float view also tags its slider for the mapping engine
// (function 1 of the parameter).
template <class Number, int N> class QVParameterViewVector : public QVParameterView {
public:
  static_assert(N >= 1 && N <= 4);
  using Slider = std::conditional_t<std::is_same_v<Number, float>, QVEditViewSliderFloat,
                                    QVEditViewSliderInt>;

  explicit QVParameterViewVector(QVParameter *parameter);
  ~QVParameterViewVector() override;

  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // A value field committed or a slider moved.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);
  // A slider's range was typed.
  bool OnRangeChanged(void *sender, v::VoidEventArg &arg);

  // For values the program computes: off, the fields take no keys and draw
  // flat, and the sliders are hidden. Views are built editable.
  void SetEditable(bool editable);

  std::array<v::GUITextField *, N> mFields{}; // children of the rows
  std::array<Slider *, N> mSliders{};         // children of the view
};

using QVParameterViewFloat1 = QVParameterViewVector<float, 1>;
using QVParameterViewFloat2 = QVParameterViewVector<float, 2>;
using QVParameterViewFloat3 = QVParameterViewVector<float, 3>;
using QVParameterViewFloat4 = QVParameterViewVector<float, 4>;
using QVParameterViewInt1 = QVParameterViewVector<std::int32_t, 1>;
using QVParameterViewInt2 = QVParameterViewVector<std::int32_t, 2>;
using QVParameterViewInt3 = QVParameterViewVector<std::int32_t, 3>;
using QVParameterViewInt4 = QVParameterViewVector<std::int32_t, 4>;

extern template class QVParameterViewVector<float, 1>;
extern template class QVParameterViewVector<float, 2>;
extern template class QVParameterViewVector<float, 3>;
extern template class QVParameterViewVector<float, 4>;
extern template class QVParameterViewVector<std::int32_t, 1>;
extern template class QVParameterViewVector<std::int32_t, 2>;
extern template class QVParameterViewVector<std::int32_t, 3>;
extern template class QVParameterViewVector<std::int32_t, 4>;

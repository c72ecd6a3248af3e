#pragma once

#include "QVParameterView.h"

#include <array>

// The views of float matrices, 2x2 to 4x4: one row of N cells per grid row
// (rows named "0", "1", ... with empty captions). Cell (r, c) shows element
// r x N + c of the uniform in storage order, as the shortest float text.
// A typed cell is written into the uniform (the parameter's value-changed
// event then refreshes every view); a text that does not parse is replaced
// by the current element.
template <int N> class QVParameterViewMatrix : public QVParameterView {
public:
  static_assert(N >= 2 && N <= 4);

  explicit QVParameterViewMatrix(QVParameter *parameter);
  ~QVParameterViewMatrix() override;

  bool OnValueChanged(void *sender, v::VoidEventArg &arg) override;
  // A cell committed.
  bool OnControlChanged(void *sender, v::VoidEventArg &arg);

  // For matrices the program computes: off, the cells take no keys and
  // draw flat. Views are built editable.
  void SetEditable(bool editable);

  std::array<v::GUITextField *, N * N> mCells{}; // grid order; children of the rows
};

using QVParameterViewFloat22 = QVParameterViewMatrix<2>;
using QVParameterViewFloat33 = QVParameterViewMatrix<3>;
using QVParameterViewFloat44 = QVParameterViewMatrix<4>;

extern template class QVParameterViewMatrix<2>;
extern template class QVParameterViewMatrix<3>;
extern template class QVParameterViewMatrix<4>;

/*
 * Shows a square matrix uniform as a grid of text fields and writes a single edited cell back.
 * Cell i of mCells stands for element i of the uniform's data, and both directions depend on that
 * order. A value event fills all cells; a commit finds its cell by the sender, changes that
 * element and stores the whole matrix again.
 */
#include "QVParameterViewMatrix.h"

#include "QVInputRefusal.h"
#include "QVParameter.h"

#include "v/v_EventHandler.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <int N> std::array<float, N * N> ReadMatrix(const v::ShaderParameter &uniform) {
  // Starts at zero, so elements that a smaller uniform does not supply read as 0.
  std::array<float, N * N> elements{};
  std::memcpy(elements.data(), uniform.GetData(),
              std::min(sizeof(float) * N * N, uniform.GetDataSize()));
  return elements;
}

template <int N> void WriteMatrix(v::ShaderParameter &uniform, const float *elements) {
  // Chosen at compile time; a size other than 2 or 3 is written as 4 x 4.
  if constexpr (N == 2)
    uniform.SetFloatMat22(elements);
  else if constexpr (N == 3)
    uniform.SetFloatMat33(elements);
  else
    uniform.SetFloatMat44(elements);
}

} // namespace

template <int N>
QVParameterViewMatrix<N>::QVParameterViewMatrix(QVParameter *parameter)
    : QVParameterView(parameter) {
  const v::EventHandler<QVParameterViewMatrix, v::VoidEventArg> handler(
      this, &QVParameterViewMatrix::OnControlChanged);
  for (int r = 0; r < N; ++r) {
    // The row index serves as the row's name, by which SetRowLabelText finds it to blank the
    // caption.
    const std::string row = std::to_string(r);
    std::vector<v::GUITextField *> cells;
    if constexpr (N == 2)
      cells = AddTextFieldPairRow(row);
    else if constexpr (N == 3)
      cells = AddTextFieldTripleRow(row);
    else
      cells = AddTextFieldQuadRow(row);
    SetRowLabelText(row, "");
    for (int c = 0; c < N; ++c) {
      v::GUITextField *cell = cells[static_cast<std::size_t>(c)];
      cell->SetTextAlignment({v::GUIAlignment::LEFT, v::GUIAlignment::MIDDLE});
      cell->mEditEndedEvent.AddHandler(handler);
      // For N = 3, row 1 and column 2 give index 5, so each row shows N neighbouring elements of
      // the uniform.
      mCells[static_cast<std::size_t>(r * N + c)] = cell;
    }
  }
  v::VoidEventArg none;
  OnValueChanged(parameter, none);
}

template <int N> QVParameterViewMatrix<N>::~QVParameterViewMatrix() = default;

template <int N> bool QVParameterViewMatrix<N>::OnValueChanged(void *, v::VoidEventArg &) {
  const QVParameter *parameter = GetParameter();
  const v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  if (uniform == nullptr)
    return false;
  const std::array<float, N * N> elements = ReadMatrix<N>(*uniform);
  std::string text;
  for (std::size_t i = 0; i < mCells.size(); ++i) {
    v::FloatToText(elements[i], text);
    mCells[i]->SetText(text);
  }
  return false;
}

template <int N> bool QVParameterViewMatrix<N>::OnControlChanged(void *sender, v::VoidEventArg &) {
  QVParameter *parameter = GetParameter();
  v::ShaderParameter *uniform = parameter != nullptr ? parameter->GetUniform(0) : nullptr;
  // The sender is matched by address; one that is not a cell is ignored.
  const auto cell = std::find(mCells.begin(), mCells.end(), sender);
  if (uniform == nullptr || cell == mCells.end())
    return true;
  const auto i = static_cast<std::size_t>(cell - mCells.begin());
  // Read from the uniform and not from the other cells, so their values do not pass through text
  // and back.
  std::array<float, N * N> elements = ReadMatrix<N>(*uniform);
  // The branch relies on elements[i] still holding the old value when the text cannot be read,
  // since it is written back into the cell.
  if (!v::TextToFloat((*cell)->GetText(), elements[i])) {
    // Taken before the cell is overwritten, because the refusal quotes it. For N = 3, index 5 is
    // reported as cell 2,3.
    const std::string typed = (*cell)->GetText();
    (*cell)->SetText(v::FloatToText(elements[i]));
    // Cells are counted from 1, row then column, as they are laid out.
    QVRefuseInput("Cell " + std::to_string(i / N + 1) + "," + std::to_string(i % N + 1) +
                      " of parameter '" + parameter->GetDisplayName() + "'",
                  "a number", typed, (*cell)->GetText());
    return true;
  }
  WriteMatrix<N>(*uniform, elements.data());
  // Listeners are notified only when the uniform reports itself dirty after the write.
  if (uniform->IsDirty())
    parameter->valueChanged.Notify(parameter);
  return true;
}

template <int N> void QVParameterViewMatrix<N>::SetEditable(bool editable) {
  // Accepting keys and the shade are switched along with editing, so a locked cell takes no typing
  // and looks different.
  for (v::GUITextField *cell : mCells) {
    cell->SetEditable(editable);
    cell->SetFlag(v::GUIViewFlag::AcceptsKeys, editable);
    cell->SetFlag(v::GUIViewFlag::DrawShade, editable);
  }
}

// The member definitions are in this source file, so each size used elsewhere has to be
// instantiated here; another size would not link.
template class QVParameterViewMatrix<2>;
template class QVParameterViewMatrix<3>;
template class QVParameterViewMatrix<4>;

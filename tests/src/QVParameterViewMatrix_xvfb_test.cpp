// The matrix views: the grid of cells over the uniform's elements, typed
// cells written back, and the read-only form of computed matrices.

#include "QVParameterViewMatrix.h"

#include "QVModelTestSupport.h"
#include "QVViewTestSupport.h"

#include "v/v_GUILabel.h"
#include "v/v_GUITextField.h"
#include "v/v_ShaderParameters.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

using viewtest::ViewDeleter;

using viewtest::Commit;

// Builds matrix views over parameters of three sizes and checks that cell text and uniform bytes
// agree in both directions. Commit stands for the user typing into a cell; the tests then copy the
// uniform's bytes out with memcpy to see what was stored. Each view is declared after the
// parameter it points at, so it is destroyed first.
class MatrixViews : public modeltest::ModelTest {};

// Cell (r, c) is element r x 3 + c; rows are named "0".."2" and show no
// caption; a cell that does not parse shows its element again.
TEST_F(MatrixViews, CellsAreTheElementsInStorageOrder) {
  QVParameter parameter("M", "m", 34, v::ShaderParameterType::FloatMat33);
  // Each element equals its own index, so a transposed grid would show up at once: cell 1 would
  // read 3 instead of 1.
  std::array<float, 9> elements{0, 1, 2, 3, 4, 5, 6, 7, 8};
  parameter.GetUniform(0)->SetFloatMat33(elements.data());
  std::unique_ptr<QVParameterViewFloat33, ViewDeleter> view(new QVParameterViewFloat33(&parameter));
  for (int r = 0; r < 3; ++r) {
    v::GUIView *row = view->FindView(std::to_string(r));
    ASSERT_NE(row, nullptr) << r;
    EXPECT_EQ(static_cast<v::GUILabel *>(row->FindView("label"))->text, "");
  }
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(view->mCells[i]->GetText(), std::to_string(i));
    EXPECT_EQ(view->mCells[i]->mTextAlignment.h, v::GUIAlignment::LEFT);
  }
  // Row 1, column 2 is index 5. The comma is dropped, so "2,5.5" is stored as 25.5, and element 4
  // is read to show that the neighbour stays put.
  Commit(*view->mCells[1 * 3 + 2], "2,5.5");
  std::memcpy(elements.data(), parameter.GetUniform(0)->GetData(), sizeof elements);
  EXPECT_EQ(elements[5], 25.5f);
  EXPECT_EQ(elements[4], 4.0f);
  EXPECT_EQ(view->mCells[5]->GetText(), "25.5");
  qvtest::LogCapture::Get().Clear();
  // Index 3 is row 1, column 0; the log counts from 1, hence "Cell 2,1".
  Commit(*view->mCells[1 * 3 + 0], "three");
  EXPECT_EQ(view->mCells[3]->GetText(), "3");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      "Input refused: Cell 2,1 of parameter 'M' takes a number, not 'three'; it stays 3."));

  view->SetEditable(false);
  for (const v::GUITextField *cell : view->mCells) {
    EXPECT_FALSE(cell->IsEditable());
    EXPECT_FALSE(cell->GetFlag(v::GUIViewFlag::AcceptsKeys));
    EXPECT_FALSE(cell->GetFlag(v::GUIViewFlag::DrawShade));
  }
}

TEST_F(MatrixViews, TwoByTwoAndFourByFourHaveTheirGrids) {
  QVParameter small("M2", "m2", 33, v::ShaderParameterType::FloatMat22);
  std::unique_ptr<QVParameterViewFloat22, ViewDeleter> two(new QVParameterViewFloat22(&small));
  EXPECT_NE(two->FindView("1"), nullptr);
  EXPECT_EQ(two->FindView("2"), nullptr);
  // Index 3 is the last cell of the 2 x 2 grid, so its float starts 12 bytes into the uniform.
  Commit(*two->mCells[3], "7");
  float last = 0.0f;
  std::memcpy(&last, small.GetUniform(0)->GetData() + 3 * sizeof(float), sizeof last);
  EXPECT_EQ(last, 7.0f);
  QVParameter big("M4", "m4", 35, v::ShaderParameterType::FloatMat44);
  std::unique_ptr<QVParameterViewFloat44, ViewDeleter> four(new QVParameterViewFloat44(&big));
  EXPECT_NE(four->FindView("3"), nullptr);
  EXPECT_EQ(four->mCells.size(), 16u);
}

} // namespace

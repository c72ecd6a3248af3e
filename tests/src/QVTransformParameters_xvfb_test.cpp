// The transform parameters hand a render pass's matrices to shaders.

#include "QVModelTestSupport.h"
#include "QVParameterTransformMVP.h"
#include "QVParameterTransformModel.h"
#include "QVParameterTransformNormal.h"
#include "QVParameterTransformProjection.h"
#include "QVParameterTransformView.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Reads 64 bytes, so the uniform must hold a 4 x 4 matrix, in the column order that glm stores.
glm::mat4 Mat4(const QVParameter &parameter) {
  glm::mat4 m;
  std::memcpy(glm::value_ptr(m), parameter.GetUniform()->GetData(), sizeof(m));
  return m;
}

// Reads 36 bytes: nine floats in a row, with no padding between the columns.
glm::mat3 Mat3(const QVParameter &parameter) {
  glm::mat3 m;
  std::memcpy(glm::value_ptr(m), parameter.GetUniform()->GetData(), sizeof(m));
  return m;
}

// glm indexes the column first. The tolerance allows for rounding where the expected matrix is
// computed by another route.
void ExpectNear(const glm::mat4 &actual, const glm::mat4 &expected) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << "column " << c << " row " << r;
    }
  }
}

// Gives each test a document with one render pass. The document owns the pass, and the tests and
// parameters borrow it.
class Transforms : public modeltest::ModelTest {
protected:
  void SetUp() override {
    modeltest::ModelTest::SetUp();
    // A fatal failure or a skip in the base set-up only leaves that function, so it has to be
    // asked for here. The document then isn't made, and the tear-down's reset of an empty pointer
    // does nothing.
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    document = std::make_unique<QVDocument>();
    pass = static_cast<QVRenderPass *>(document->AddRenderPass());
  }
  void TearDown() override {
    document.reset();
    modeltest::ModelTest::TearDown();
  }
  std::unique_ptr<QVDocument> document;
  QVRenderPass *pass = nullptr;
};

TEST_F(Transforms, IdentityModelGivesIdentityModelAndNormal) {
  QVParameterTransformModel model("Model Matrix", "model1", pass);
  QVParameterTransformNormal normal("Normal Matrix", "normal1", pass);
  model.Update();
  normal.Update();
  EXPECT_EQ(Mat4(model), glm::mat4(1.0f));
  EXPECT_EQ(Mat3(normal), glm::mat3(1.0f));
  EXPECT_EQ(model.GetKind(), 20);
  EXPECT_EQ(normal.GetKind(), 21);
}

TEST_F(Transforms, NormalMatrixOfAScaledModelIsItsInverseTranspose) {
  QVParameterTransformNormal normal("Normal Matrix", "normal1", pass);
  // The inverse of a uniform scale by 2 is a scale by 0.5, and transposing changes nothing, so an
  // exact comparison is possible.
  pass->SetModelScale(2.0f, 2.0f, 2.0f);
  normal.Update();
  EXPECT_EQ(Mat3(normal), glm::mat3(0.5f));

  // Unequal scales with a quarter turn, in radians, make the inverse and its transpose differ. The
  // uniform scale above couldn't show a missing transpose.
  pass->SetModelScale(2.0f, 4.0f, 1.0f);
  pass->SetModelRotation(0.0f, 0.0f, 1.5707964f);
  normal.Update();
  const glm::mat3 expected = glm::transpose(glm::inverse(glm::mat3(pass->GetModelMatrix())));
  const glm::mat3 actual = Mat3(normal);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(actual[c][r], expected[c][r], 1e-6f);
    }
  }
}

TEST_F(Transforms, ASingularModelGivesAFiniteNormalMatrix) {
  QVParameterTransformNormal normal("Normal Matrix", "normal1", pass);
  // A zero scale makes the determinant 0, and inverting would divide by it. The parameter falls
  // back to the identity, so no infinity or NaN reaches a shader.
  pass->SetModelScale(1.0f, 0.0f, 1.0f);
  normal.Update();
  EXPECT_EQ(Mat3(normal), glm::mat3(1.0f));
}

TEST_F(Transforms, ProjectionFollowsTheProjectionTypeEachFrame) {
  QVParameterTransformProjection projection("Projection Matrix", "projection1", pass);
  projection.Update();
  // A pass starts out orthographic.
  ExpectNear(Mat4(projection), glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f));
  pass->SetProjectionType(true);
  projection.Update();
  // The field of view is 60 degrees, and the aspect comes from the pass's initial size of 1280 x
  // 720, about 1.78.
  ExpectNear(Mat4(projection),
             glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 1.0f, 1000.0f));
  EXPECT_TRUE(projection.GetUniform()->IsDirty());

  // The aspect follows the pass's own size.
  pass->SetResolution(500, 500);
  projection.Update();
  ExpectNear(Mat4(projection), glm::perspective(glm::radians(60.0f), 1.0f, 1.0f, 1000.0f));
}

TEST_F(Transforms, ViewAndMVPAreThePassesOwnMatrices) {
  QVParameterTransformView view("View Matrix", "view1", pass);
  QVParameterTransformMVP mvp("Model View Projection Matrix", "mvp1", pass);
  pass->SetViewEye(1.0f, 2.0f, 3.0f);
  pass->SetModelTranslation(0.5f, 0.0f, 0.0f);
  // The pass updates before the parameters, which then read its matrices.
  pass->Update();
  view.Update();
  mvp.Update();
  ExpectNear(Mat4(view), glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(0, 1, 0)));
  // Compared exactly because the parameter hands on the pass's own matrix; the product below is
  // computed separately and needs the tolerance. It is applied from right to left: model, view,
  // projection.
  EXPECT_EQ(Mat4(mvp), pass->GetMVPMatrix());
  ExpectNear(Mat4(mvp), pass->GetOrthographicMatrix() * pass->GetViewMatrix() *
                            glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0, 0)));
}

TEST_F(Transforms, WithoutAPassTheMatrixIsTheIdentity) {
  QVParameterTransformMVP mvp("Model View Projection Matrix", "mvp1", pass);
  QVParameterTransformModel unbound("Model Matrix", "model1", nullptr);
  unbound.Update();
  EXPECT_EQ(Mat4(unbound), glm::mat4(1.0f));

  // A scale of 3 makes the pass's matrix differ from the identity, so a parameter that still used
  // the old pass would be noticed.
  pass->SetModelScale(3.0f, 3.0f, 3.0f);
  // The second pass keeps the document from being empty when the one at index 0, which the
  // parameter is bound to, is removed.
  document->AddRenderPass();
  document->RemovePass(0);
  // The parameter lets go of its pass when the queued events are delivered, so this has to come
  // before its next Update.
  DeliverEvents();
  EXPECT_EQ(mvp.GetRenderPass(), nullptr);
  mvp.Update();
  EXPECT_EQ(Mat4(mvp), glm::mat4(1.0f));
}

} // namespace

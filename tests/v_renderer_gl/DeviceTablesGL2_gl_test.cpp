/*
 * Runs the shared device checks on the OpenGL 2 back-end. Unlike a test that reads the capability
 * flags, the stage test here takes fixed lists of cases.
 */
#include "v_renderer_gl2/v_GL2.h"

#include "DeviceTableChecks.h"

namespace {

using GL2DeviceTables = GLObjectTest;

TEST_F(GL2DeviceTables, StageChecks) {
  // A copy of its own, so that the late-version cases can be appended and one CheckStageChecks
  // call covers both lists.
  std::vector<StageCase> cases = RefusedStageCases();
  const std::vector<StageCase> late = LateVersionCases();
  cases.insert(cases.end(), late.begin(), late.end());
  CheckStageChecks(*device_, cases);
}

TEST_F(GL2DeviceTables, ProgramChecks) {
  CheckProgramChecks(*device_, true);
}

TEST_F(GL2DeviceTables, BufferRing) {
  CheckBufferRing(*device_);
}

TEST_F(GL2DeviceTables, ShaderRelease) {
  CheckShaderRelease(*device_);
}

TEST_F(GL2DeviceTables, CheckedShadersServeTheDraw) {
  CheckCheckedShadersServeTheDraw(*device_);
}

TEST_F(GL2DeviceTables, TextureRelease) {
  CheckTextureRelease(*device_);
}

TEST_F(GL2DeviceTables, SamplerTable) {
  CheckSamplerTable(*device_);
}

TEST_F(GL2DeviceTables, ReleaseAll) {
  CheckReleaseAll(*device_);
}

TEST_F(GL2DeviceTables, ReleaseKeepsCurrentContext) {
  CheckReleaseKeepsCurrentContext(*device_, *context_);
}

} // namespace

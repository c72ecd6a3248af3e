/*
 * Runs a shared set of device table checks against the ES2 renderer, with each test handing the
 * fixture's device to one check function. The fixture is an alias, so the tests are reported under
 * the ES2 name.
 */
#include "v_renderer_es2/v_ES2.h"

#include "DeviceTableChecks.h"

namespace {

using ES2DeviceTables = GLObjectTest;

TEST_F(ES2DeviceTables, StageChecks) {
  std::vector<StageCase> cases = RefusedStageCases();
  // Kept in a named vector because insert needs both iterators from the same container; two
  // separate calls could return different ones.
  const std::vector<StageCase> late = LateVersionCases();
  cases.insert(cases.end(), late.begin(), late.end());
  CheckStageChecks(*device_, cases);
}

TEST_F(ES2DeviceTables, ProgramChecks) {
  CheckProgramChecks(*device_, true);
}

TEST_F(ES2DeviceTables, BufferRing) {
  CheckBufferRing(*device_);
}

TEST_F(ES2DeviceTables, ShaderRelease) {
  CheckShaderRelease(*device_);
}

TEST_F(ES2DeviceTables, CheckedShadersServeTheDraw) {
  CheckCheckedShadersServeTheDraw(*device_);
}

TEST_F(ES2DeviceTables, TextureRelease) {
  CheckTextureRelease(*device_);
}

TEST_F(ES2DeviceTables, SamplerTable) {
  CheckSamplerTable(*device_);
}

TEST_F(ES2DeviceTables, ReleaseAll) {
  CheckReleaseAll(*device_);
}

TEST_F(ES2DeviceTables, ReleaseKeepsCurrentContext) {
  // Unlike the other checks, this one also needs the fixture's context.
  CheckReleaseKeepsCurrentContext(*device_, *context_);
}

} // namespace

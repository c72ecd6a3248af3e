/*
 * Runs the shared device checks on the OpenGL 3 back-end. The stage test turns each row of its
 * table into a case that must compile or one that must be refused, as the device's capabilities
 * say. The remaining tests pass the fixture's device straight to the shared check.
 */
#include "v_renderer_gl3/v_GL3.h"

#include "DeviceTableChecks.h"

namespace {

using GL3DeviceTables = GLObjectTest;

TEST_F(GL3DeviceTables, StageChecks) {
  // The optional stages compile where the context has them and are refused
  // with their message where it has not.
  const v::RenderCaps &caps = device_->GetCaps();
  // Each source asks for the GLSL version that brought its stage into the core: 4.00 for
  // tessellation, 1.50 for geometry, 4.30 for compute.
  const struct {
    const char *what;
    int stage;
    bool supported;
    const char *source;
    const char *refusal;
  } optional[] = {
      {"tessellation control", v::ShaderStage::TessControl, caps.SHADER_TESSELLATION,
       "#version 400\nlayout(vertices = 1) out;\nvoid main() {}\n", kTessMessage},
      {"tessellation evaluation", v::ShaderStage::TessEval, caps.SHADER_TESSELLATION,
       "#version 400\nlayout(triangles) in;\nvoid main() { gl_Position = vec4(0.0); }\n",
       kTessMessage},
      {"geometry", v::ShaderStage::Geometry, caps.SHADER_GEOMETRY,
       "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { EmitVertex(); }\n",
       kGeometryMessage},
      {"compute", v::ShaderStage::Compute, caps.SHADER_COMPUTE,
       "#version 430\nlayout(local_size_x = 1) in;\nvoid main() {}\n", kComputeMessage},
  };
  std::vector<StageCase> cases;
  for (const auto &o : optional) {
    // On a context without tessellation both tessellation rows become refusals with kTessMessage,
    // while the geometry row still expects a compile.
    if (o.supported)
      cases.push_back({o.what, o.stage, o.source, true, kUntouched});
    else
      cases.push_back({o.what, o.stage, o.source, false, o.refusal, {}, false});
  }
  // Every 3.2 context has geometry shaders.
  EXPECT_TRUE(caps.SHADER_GEOMETRY);
  // Reached even when the expectation above fails, since EXPECT_TRUE does not leave the test; the
  // geometry row then expects its refusal.
  CheckStageChecks(*device_, cases);
}

TEST_F(GL3DeviceTables, ProgramChecks) {
  CheckProgramChecks(*device_, false);
}

TEST_F(GL3DeviceTables, ProgramReport) {
  CheckProgramReport(*device_);
}

TEST_F(GL3DeviceTables, BufferRing) {
  CheckBufferRing(*device_);
}

TEST_F(GL3DeviceTables, ShaderRelease) {
  CheckShaderRelease(*device_);
}

TEST_F(GL3DeviceTables, CheckedShadersServeTheDraw) {
  CheckCheckedShadersServeTheDraw(*device_);
}

TEST_F(GL3DeviceTables, TextureRelease) {
  CheckTextureRelease(*device_);
}

TEST_F(GL3DeviceTables, SamplerTable) {
  CheckSamplerTable(*device_);
}

TEST_F(GL3DeviceTables, ReleaseAll) {
  CheckReleaseAll(*device_);
}

TEST_F(GL3DeviceTables, ReleaseKeepsCurrentContext) {
  CheckReleaseKeepsCurrentContext(*device_, *context_);
}

} // namespace

/*
 * Runs the shared device checks on the OpenGL ES 3 back-end, from shader stages and programs to
 * buffers, textures, samplers and release. Most tests only hand the fixture's device to a shared
 * Check function; the two stage tests first build the list of cases they pass on. What is expected
 * of an optional stage follows the device's capability flags, so one test serves drivers with and
 * without it. The back-end's header has to stay the first include, because it fixes VGL_NAMESPACE
 * for the shared code.
 */
#include "v_renderer_es3/v_ES3.h"

#include "DeviceTableChecks.h"

namespace {

using ES3DeviceTables = GLObjectTest;

// Every optional stage compiles on a driver that has it (ES 3.2 has all).
TEST_F(ES3DeviceTables, StageChecks) {
  const v::RenderCaps &caps = device_->GetCaps();
  // Both tessellation rows hang on one flag and share one refusal text. The version lines name the
  // first ES shading language with the stage in its core: 3.20 for tessellation and geometry, 3.10
  // for compute.
  const struct {
    const char *what;
    int stage;
    bool supported;
    const char *source;
    const char *refusal;
  } optional[] = {
      {"tessellation control", v::ShaderStage::TessControl, caps.SHADER_TESSELLATION,
       "#version 320 es\nlayout(vertices = 1) out;\nvoid main() {}\n", kTessMessage},
      {"tessellation evaluation", v::ShaderStage::TessEval, caps.SHADER_TESSELLATION,
       "#version 320 es\nlayout(triangles) in;\nvoid main() { gl_Position = vec4(0.0); }\n",
       kTessMessage},
      {"geometry", v::ShaderStage::Geometry, caps.SHADER_GEOMETRY,
       "#version 320 es\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { EmitVertex(); }\n",
       kGeometryMessage},
      {"compute", v::ShaderStage::Compute, caps.SHADER_COMPUTE,
       "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n", kComputeMessage},
  };
  std::vector<StageCase> cases;
  for (const auto &o : optional) {
    if (o.supported)
      cases.push_back({o.what, o.stage, o.source, true, kUntouched});
    else
      cases.push_back({o.what, o.stage, o.source, false, o.refusal, {}, false});
  }
  CheckStageChecks(*device_, cases);
}

// The device of a 3.1 driver without the stage extensions: the stages it
// lacks are refused with their text before the driver is asked.
class ES31Device : public vgl::PdrRenderDevice {
public:
  ES31Device() {
    // The base constructor has run by now, so these values replace whatever it set; SHADER_COMPUTE
    // stays as it was.
    caps_.SHADER_GEOMETRY = false;
    caps_.SHADER_TESSELLATION = false;
  }
};

TEST_F(ES3DeviceTables, StagesTheDriverLacksAreRefused) {
  ES31Device narrow;
  // remove_if only moves the kept cases forward; erase then drops the tail.
  std::vector<StageCase> cases = RefusedStageCases();
  // Compute comes with 3.1.
  cases.erase(std::remove_if(cases.begin(), cases.end(),
                             [](const StageCase &c) { return c.stage == v::ShaderStage::Compute; }),
              cases.end());
  CheckStageChecks(narrow, cases);
}

TEST_F(ES3DeviceTables, ProgramChecks) {
  CheckProgramChecks(*device_, false);
}

TEST_F(ES3DeviceTables, ProgramReport) {
  CheckProgramReport(*device_);
}

TEST_F(ES3DeviceTables, BufferRing) {
  CheckBufferRing(*device_);
}

TEST_F(ES3DeviceTables, ShaderRelease) {
  CheckShaderRelease(*device_);
}

TEST_F(ES3DeviceTables, CheckedShadersServeTheDraw) {
  CheckCheckedShadersServeTheDraw(*device_);
}

TEST_F(ES3DeviceTables, TextureRelease) {
  CheckTextureRelease(*device_);
}

TEST_F(ES3DeviceTables, SamplerTable) {
  CheckSamplerTable(*device_);
}

TEST_F(ES3DeviceTables, ReleaseAll) {
  CheckReleaseAll(*device_);
}

TEST_F(ES3DeviceTables, ReleaseKeepsCurrentContext) {
  CheckReleaseKeepsCurrentContext(*device_, *context_);
}

} // namespace

/*
 * Exercises the Direct3D 9 render device against a recorder that logs each Direct3D call and knows
 * which objects are still alive. Tests that only ask about the adapter or check shaders construct
 * the device alone, while the others go through Make(), which also creates a window and publishes
 * its Direct3D device. A test then drives lookups, releases or a device loss and compares the
 * recorder's calls and live objects with what it expects. Recorder settings such as caps and
 * sample counts have to be in place before the device is constructed, because its constructor
 * reads them.
 */
#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"
#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_GLFW_DX9.h"
#include "v_renderer_dx9/v_Shader_DX9.h"
#include "v_renderer_dx9/v_Texture2DArray_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"
#include "v_renderer_dx9/v_TextureCube_DX9.h"
#include "v_renderer_dx9/v_VertexBuffer_DX9.h"
#include "v_renderer_dx9/v_VertexFormat_DX9.h"

#include "DX9TestSupport.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace d3d9;
using v::dx9::PdrRenderDevice;

// The device with a Direct3D 9 device published, as the first render
// context's creation leaves it.
class DeviceUnderTest : public PdrRenderDevice {
public:
  // Creating the context is what brings the Direct3D device into being, so it must come before the
  // pointer is read. The pointer travels through the property map as a 64-bit integer, and
  // subclassing gives the test access to properties_.
  void PublishDevice() {
    window_ = std::make_unique<v::dx9::PdrNativeRenderContext>(v::VarMap{});
    properties_["device"] = static_cast<Poco::Int64>(
        reinterpret_cast<std::intptr_t>(v::dx9::PdrNativeRenderContext::GetDirect3DDevice()));
  }
  // Presents the published window, as a context's frame ends.
  bool Present() { return window_->Present(); }

private:
  // Being a member of the derived class, the window is destroyed before the base device's
  // destructor runs.
  std::unique_ptr<v::dx9::PdrNativeRenderContext> window_;
};

// Shared setup for the device tests: the recorder stands in for Direct3D, the log capture shows
// what was reported, and Live() tells the device's own objects from those of the window.
class RenderDeviceDX9 : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    // The capture is one instance for the whole process, so lines left by an earlier test could
    // otherwise satisfy a Contains check.
    log.Clear();
  }
  // Runs after the test body has returned, so its local devices and buffers are already destroyed
  // and faults raised while they were torn down are counted too.
  void TearDown() override { EXPECT_THAT(recorder.Faults(), IsEmpty()); }

  std::unique_ptr<DeviceUnderTest> Make() {
    auto device = std::make_unique<DeviceUnderTest>();
    device->PublishDevice();
    // Drops the calls made while creating the window, so counts in a test start at zero after
    // Make().
    recorder.ClearCalls();
    // Taken before the device has looked anything up, so the names listed here are the baseline
    // that Live() subtracts.
    window = recorder.LiveObjects();
    return device;
  }
  // What the device holds, the published window's swap chain left out.
  std::vector<std::string> Live() const {
    std::vector<std::string> live;
    for (const std::string &name : recorder.LiveObjects()) {
      // Filtering by name keeps the recorder's order, which the ElementsAre checks on Live()
      // depend on.
      if (std::find(window.begin(), window.end(), name) == window.end())
        live.push_back(name);
    }
    return live;
  }

  dx9test::DebugLogs debug{"v.dx9.PdrRenderDevice"};
  // As a fixture member it exists before a test body constructs a device and outlives every local
  // of that body.
  d3d9rec::Recorder recorder;
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  std::vector<std::string> window;
};

TEST_F(RenderDeviceDX9, InitDescribesTheAdapterWithoutMakingADevice) {
  recorder.adapterDescription = "Test Adapter 9000";
  // The last two values are shader version tokens with the major number in bits 8 to 15 and the
  // minor in bits 0 to 7: 0xFFFE0300 reads as 3.0 and 0xFFFF0201 as 2.1. The 16 and the 4 come
  // back below as texture units and draw buffers.
  recorder.caps = D3DCAPS9{16, 4, 0xFFFE0300u, 0xFFFF0201u};
  PdrRenderDevice device;
  // Adapter facts are available without a Direct3D device; the "device" property, checked further
  // down, is likewise absent until a context has been created.
  EXPECT_EQ(v::dx9::PdrNativeRenderContext::GetDirect3DDevice(), nullptr);
  EXPECT_EQ(device.GetName(), "DX9");
  EXPECT_EQ(device.GetInfo().size(), 3u);
  EXPECT_EQ(device.GetInfo().at("ADAPTER"), "Test Adapter 9000");
  EXPECT_EQ(device.GetInfo().at("VERTEX_SHADER_VERSION"), "3.0");
  EXPECT_EQ(device.GetInfo().at("PIXEL_SHADER_VERSION"), "2.1");
  const v::VarMap &properties = device.GetProperties();
  EXPECT_EQ(properties.GetString("api", ""), "DX");
  EXPECT_EQ(properties.GetInt("majorversion", -1), 9);
  EXPECT_EQ(properties.GetInt("minorversion", -1), 0);
  // Ten times the major number plus the minor, taken from the vertex shader version: 3.0 gives 30,
  // where the pixel version 2.1 would have given 21.
  EXPECT_EQ(properties.GetInt("shadingversion", -1), 30);
  EXPECT_FALSE(properties.Contains("device"));

  const v::RenderCaps &caps = device.GetCaps();
  EXPECT_EQ(caps.MAX_TEXTURE_SIZE, 4096);
  EXPECT_EQ(caps.MAX_TEXTURE_UNITS, 16);
  EXPECT_EQ(caps.MAX_DRAW_BUFFERS, 4);
  // No sample counts were set on the recorder, so the probe ends at 1, and a single sample does
  // not count as multisampling.
  EXPECT_EQ(caps.MAX_SAMPLES, 1);
  EXPECT_FALSE(device.IsMultisampling());
  EXPECT_TRUE(caps.TEXTURE_DEPTH);
  EXPECT_FALSE(caps.SHADER_GEOMETRY || caps.SHADER_TESSELLATION || caps.SHADER_COMPUTE);
  EXPECT_EQ(caps.MAX_CUBE_MAP_TEXTURE_SIZE, 0);

  EXPECT_TRUE(log.Contains("D3D SDK VERSION             : 32"));
  EXPECT_TRUE(log.Contains("ADAPTER                     : Test Adapter 9000"));
  EXPECT_TRUE(log.Contains("PIXEL_SHADER_VERSION        : 2.1"));
  EXPECT_TRUE(log.Contains("MAX_TEXTURE_UNITS              : 16"));
  EXPECT_TRUE(log.Contains("Init... DONE!"));
}

// The recorder offers 2, 4 and 8 samples, and the device must settle on 8 without going through
// the lower ones.
TEST_F(RenderDeviceDX9, SampleProbeTakesTheHighestCountFromSixteenDown) {
  recorder.sampleCounts = {2, 4, 8};
  PdrRenderDevice device;
  EXPECT_EQ(device.GetCaps().MAX_SAMPLES, 8);
  EXPECT_TRUE(device.IsMultisampling());
  // Asked from 16 down, in full-screen mode, without quality levels.
  const auto asked = recorder.CallsContaining("CheckDeviceMultiSampleType");
  // Counting down from 16 to 8 takes nine questions. The first yes ends the probe, so 4 and 2 are
  // never asked about.
  ASSERT_EQ(asked.size(), 9u);
  EXPECT_EQ(asked.front(), "d3d9#1.CheckDeviceMultiSampleType(0, 1, A8R8G8B8, 0, 16, null) -> "
                           "D3DERR_NOTAVAILABLE");
  EXPECT_EQ(asked.back(), "d3d9#1.CheckDeviceMultiSampleType(0, 1, A8R8G8B8, 0, 8, null)");
}

// A buffer declared with three copies gets all three native buffers at its first lookup. Later
// lookups only choose among them, so data can be written to one copy while an earlier one may
// still be in use.
TEST_F(RenderDeviceDX9, DirtyBufferRotatesThroughItsCopiesOnePerLookup) {
  auto device = Make();
  v::VertexBuffer buffer(4, 8, v::Buffer::DYNAMIC, 3);
  std::vector<v::dx9::PdrVertexBuffer *> copies;
  copies.push_back(device->GetPdrVertexBuffer(&buffer));
  EXPECT_EQ(recorder.Count("CreateVertexBuffer"), 3u);
  EXPECT_FALSE(buffer.IsModified());
  // Each write lock marks the buffer as modified, and the next lookup moves on by one copy.
  // Starting from vb#1, five rounds give vb#2, vb#3, vb#1, vb#2 and vb#3, wrapping after the third
  // copy.
  for (int i = 0; i < 5; ++i) {
    buffer.Lock(v::Buffer::WRITE);
    buffer.Unlock();
    copies.push_back(device->GetPdrVertexBuffer(&buffer));
  }
  std::vector<std::string> names;
  for (auto *copy : copies)
    names.push_back(d3d9rec::Recorder::NameOf(copy->GetNative()));
  EXPECT_THAT(names, ElementsAre("vb#1", "vb#2", "vb#3", "vb#1", "vb#2", "vb#3"));
  // Without the mark the copy stays.
  copies.back()->Update(buffer);
  // An unmodified buffer must give the same pointer again; moving on without new data would hand
  // out a copy with older contents.
  EXPECT_EQ(device->GetPdrVertexBuffer(&buffer), copies.back());
  EXPECT_EQ(recorder.Count("CreateVertexBuffer"), 3u);
}

// The device caches one native object per engine object, keyed by the pointer passed in. The test
// covers repeated lookups, single releases, ReleaseAll and a lookup after it.
TEST_F(RenderDeviceDX9, LookupsMakeEachObjectOnceAndReleasesDropIt) {
  auto device = Make();
  v::IndexBuffer indices(6, 2, v::Buffer::STATIC, 1);
  v::VertexFormat format;
  format.AddAttribute("a_position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
  v::TextureResource resource("t", v::TextureFormat::RGBA8, 2, 2, 4, false, 0, true, 0, false);
  v::TextureCube cube(&resource, &resource, &resource, &resource, &resource, &resource);
  v::Texture2DArray array(2, 2, 2, v::TextureFormat::RGBA8);

  auto *ib = device->GetPdrIndexBuffer(&indices);
  auto *declaration = device->GetPdrVertexFormat(&format);
  auto *texture = device->GetPdrTexture2D(&resource);
  auto *cubeTexture = device->GetPdrTextureCube(&cube);
  auto *arrayTexture = device->GetPdrTexture2DArray(&array);
  // A second lookup with the same pointer must return the cached wrapper and not build another.
  EXPECT_EQ(device->GetPdrIndexBuffer(&indices), ib);
  EXPECT_EQ(device->GetPdrVertexFormat(&format), declaration);
  EXPECT_EQ(device->GetPdrTexture2D(&resource), texture);
  EXPECT_EQ(device->GetPdrTextureCube(&cube), cubeTexture);
  EXPECT_EQ(device->GetPdrTexture2DArray(&array), arrayTexture);
  // Four names for five lookups: the texture array adds no live Direct3D object, although its
  // wrapper is cached like the rest.
  EXPECT_THAT(Live(), ElementsAre("ib#1", "decl#1", "tex#1", "cube#1"));

  // Releasing what was never looked up does nothing.
  v::IndexBuffer other(3, 2, v::Buffer::STATIC, 1);
  device->ReleaseIndexBuffer(&other);
  device->ReleaseShader(nullptr);
  EXPECT_THAT(Live(), ElementsAre("ib#1", "decl#1", "tex#1", "cube#1"));

  // Releasing a single object must leave the others alone, so the declaration and the cube texture
  // survive.
  device->ReleaseTexture(&resource);
  device->ReleaseIndexBuffer(&indices);
  EXPECT_THAT(Live(), ElementsAre("decl#1", "cube#1"));
  device->ReleaseAll();
  EXPECT_THAT(Live(), IsEmpty());
  // Made again on the next use.
  EXPECT_NE(device->GetPdrTexture2D(&resource), nullptr);
  // One creation came from the first lookup and one from the lookup after ReleaseAll.
  EXPECT_EQ(recorder.Count("CreateTexture"), 2u);
  // The cube's native texture already went with ReleaseAll, so this release finds nothing left to
  // drop. A second native release would show up as a fault in TearDown.
  device->ReleaseTextureObject(&cube);
}

TEST_F(RenderDeviceDX9, OnlyVertexAndFragmentStagesGetAShader) {
  auto device = Make();
  v::Resources &resources = v::Resources::GetInstance();
  v::ShaderResource *geometry =
      resources.CreateShaderResource("test.dx9.gs", v::ShaderResourceType::Geometry);
  v::ShaderResource *vertex =
      resources.CreateShaderResource("test.dx9.vs", v::ShaderResourceType::Vertex);
  vertex->SetSource("float4 vs_main() : POSITION { return 0; }", "DX9");
  recorder.InstallCompiler();
  // A geometry shader yields null rather than an error, on the first lookup and on the repeat, so
  // callers have to handle a null result.
  EXPECT_EQ(device->GetPdrShader(geometry), nullptr);
  EXPECT_EQ(device->GetPdrShader(geometry), nullptr);
  v::dx9::PdrShader *shader = device->GetPdrShader(vertex);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(device->GetPdrShader(vertex), shader);
  // Two vertex lookups cost one compile, and the geometry lookups did not reach the compiler at
  // all.
  EXPECT_EQ(recorder.CompileCalls().size(), 1u);
  device->ReleaseShader(vertex);
  EXPECT_THAT(Live(), IsEmpty());
  // The resource registry is a process-wide singleton, so these names would stay registered for
  // later tests. They go only after the device has let go of the shader.
  resources.RemoveResource("test.dx9.gs");
  resources.RemoveResource("test.dx9.vs");
}

// --- shader checks ---------------------------------------------------------------------

TEST_F(RenderDeviceDX9, StageCheckAnswersForEveryStage) {
  PdrRenderDevice device;
  // The source text steers this compiler: without "bad" it succeeds, with "bad" it reports an
  // error prefixed by the source name, and with "nameless" as well it reports one that has no such
  // prefix.
  recorder.InstallCompiler(
      [](const d3d9rec::CompileCall &call, std::vector<std::uint8_t> &, std::string &errors) {
        if (call.source.find("bad") == std::string::npos)
          return S_OK;
        errors = call.source.find("nameless") != std::string::npos
                     ? "error X3000: no position given"
                     : call.sourceName + "(3,1): error X3000: syntax error: unexpected token '}'";
        return E_FAIL;
      });
  struct Case {
    v::ShaderStage::Type stage;
    const char *source;
    bool ok;
    const char *log;
  };
  // Compiler errors lose their leading source name, so "Pixel Shader(3,1): error" becomes "(3,1):
  // error", while a message without that prefix is passed on whole. A successful check does not
  // touch the caller's text.
  const Case cases[] = {
      {v::ShaderStage::Fragment, "", false, "ERROR(0,0) empty source string!"},
      {v::ShaderStage::Geometry, "void main() {}", false,
       "ERROR(0,0): geometry shader stage not supported!"},
      {v::ShaderStage::TessControl, "x", false,
       "ERROR(0,0): tessellation shader stages not supported!"},
      {v::ShaderStage::TessEval, "x", false,
       "ERROR(0,0): tessellation shader stages not supported!"},
      {v::ShaderStage::Compute, "x", false, "ERROR: 0:0: compute shader stage not supported!"},
      {v::ShaderStage::Fragment, "bad", false,
       "(3,1): error X3000: syntax error: unexpected token '}'"},
      {v::ShaderStage::Vertex, "bad", false,
       "(3,1): error X3000: syntax error: unexpected token '}'"},
      {v::ShaderStage::Fragment, "bad nameless", false, "error X3000: no position given"},
      {v::ShaderStage::Vertex, "good", true, "left alone"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    std::string text = "left alone";
    EXPECT_EQ(device.CheckShaderStage(c.stage, c.source, text), c.ok);
    EXPECT_EQ(text, c.log);
  }
  ASSERT_GE(recorder.CompileCalls().size(), 2u);
  // The first recorded compile belongs to the first "bad" fragment case, which proves that the
  // empty source and the unsupported stages before it were refused without compiling.
  EXPECT_EQ(recorder.CompileCalls()[0].sourceName, "Pixel Shader");
  EXPECT_EQ(recorder.CompileCalls()[0].target, "ps_3_0");
  EXPECT_EQ(recorder.CompileCalls()[1].sourceName, "Vertex Shader");
  EXPECT_EQ(recorder.CompileCalls()[1].entryPoint, "vs_main");
  EXPECT_THAT(recorder.LiveObjects(), IsEmpty()); // every blob given back
}

TEST_F(RenderDeviceDX9, StageCheckWithoutACompilerFailsWithoutText) {
  PdrRenderDevice device;
  std::string text;
  // No compiler is installed here. The text stays empty although the check fails, so a caller must
  // go by the returned value and not by whether there is a message.
  EXPECT_FALSE(device.CheckShaderStage(v::ShaderStage::Vertex, "float4 vs_main()", text));
  EXPECT_EQ(text, "");
}

// Stages are checked in array order and the first failure ends the check, with its message in the
// slot of the stage that failed. An empty source is an error for vertex and fragment, but simply
// means absent for the other stages.
TEST_F(RenderDeviceDX9, ProgramCheckNeedsVertexAndFragmentAndRefusesOnlyPresentOtherStages) {
  PdrRenderDevice device;
  recorder.InstallCompiler(
      [](const d3d9rec::CompileCall &call, std::vector<std::uint8_t> &, std::string &errors) {
        if (call.source != "bad")
          return S_OK;
        errors = call.sourceName + "(1,1): error";
        return E_FAIL;
      });
  using Sources = std::array<std::string, v::ShaderStage::kCount>;
  struct Case {
    const char *what;
    Sources sources;
    bool ok;
    Sources logs;
    std::size_t compiles;
  };
  // Slot order explains the compile counts: geometry is slot 3, before fragment in slot 4, so only
  // the vertex shader is compiled, while compute in slot 5 is refused after both have compiled.
  const Case cases[] = {
      {"vertex and fragment", {"vs", "", "", "", "ps", ""}, true, {}, 2},
      {"a geometry source: the fragment stage after it is not compiled",
       {"vs", "", "", "gs", "ps", ""},
       false,
       {"", "", "", "ERROR(0,0): geometry shader stage not supported!", "", ""},
       1},
      {"a compute source",
       {"vs", "", "", "", "ps", "cs"},
       false,
       {"", "", "", "", "", "ERROR: 0:0: compute shader stage not supported!"},
       2},
      {"no vertex",
       {"", "", "", "", "ps", ""},
       false,
       {"ERROR(0,0): empty source string!", "", "", "", "", ""},
       0},
      {"vertex fails: fragment not compiled",
       {"bad", "", "", "", "ps", ""},
       false,
       {"(1,1): error", "", "", "", "", ""},
       1},
      {"no fragment",
       {"vs", "", "", "", "", ""},
       false,
       {"", "", "", "", "ERROR(0,0): empty source string!", ""},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder keeps adding calls across the cases, so only the difference belongs to this
    // one.
    const std::size_t before = recorder.CompileCalls().size();
    Sources logs;
    std::string programLog;
    EXPECT_EQ(device.CheckShaderProgram(c.sources, logs, programLog, nullptr), c.ok);
    EXPECT_EQ(logs, c.logs);
    EXPECT_EQ(recorder.CompileCalls().size() - before, c.compiles);
  }
}

// --- device loss -----------------------------------------------------------------------

TEST_F(RenderDeviceDX9, LossCounterResetsTheDeviceOneFrameAfterTheLoss) {
  // The counter is a small state machine: 0 means no loss, 1 a loss seen in this frame, and 2 a
  // loss carried into the next frame. ResetDevice acts only at 2 and then returns the counter to
  // 0.
  auto device = Make();
  v::VertexBuffer buffer(3, 4, v::Buffer::STATIC, 1);
  // Puts vb#1 in the cache, so the test can later see that the reset dropped it.
  device->GetPdrVertexBuffer(&buffer);

  // Nothing pending: nothing happens.
  device->NotifyDeviceLost();
  device->ResetDevice();
  EXPECT_EQ(device->GetDeviceLostCounter(), 0u);

  recorder.LoseDevice();
  ASSERT_FALSE(device->Present()); // frame N's present finds it lost
  device->MarkDeviceLost();
  // Marking twice must leave the counter at 1. If it added up to 2, the reset would already happen
  // at the end of the frame that found the loss.
  device->MarkDeviceLost();
  device->ResetDevice(); // end of frame N: too early
  EXPECT_EQ(device->GetDeviceLostCounter(), 1u);
  EXPECT_EQ(recorder.Count("Reset("), 0u);
  device->NotifyDeviceLost(); // frame N + 1 begins
  EXPECT_EQ(device->GetDeviceLostCounter(), 2u);
  log.Clear();
  device->ResetDevice();
  EXPECT_TRUE(log.Contains("Resetting Direct3DDevice..."));
  EXPECT_EQ(device->GetDeviceLostCounter(), 0u);
  // Every object was dropped before the reset, which used the device's own
  // present parameters.
  const auto resets = recorder.CallsContaining(".Reset(");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_THAT(resets[0], HasSubstr("{1024x768 UNKNOWN count 0 samples 0/0 swap 1 null windowed 1"));
  // Direct3D 9 refuses to reset a device while resources in the default pool are alive, hence the
  // cached buffer has to be gone by then.
  EXPECT_EQ(recorder.Find("vb#1")->Refs(), 0);
  EXPECT_FALSE(recorder.IsDeviceLost());
}

TEST_F(RenderDeviceDX9, FailedResetStillClearsTheCounter) {
  auto device = Make();
  // Makes the next Reset call fail, so the counter is seen after an unsuccessful attempt.
  recorder.FailNext("Reset", D3DERR_DEVICELOST);
  device->MarkDeviceLost();
  device->NotifyDeviceLost();
  device->ResetDevice();
  // The counter clears whatever Reset returned, so there is no retry on its own; another attempt
  // needs a new MarkDeviceLost.
  EXPECT_EQ(device->GetDeviceLostCounter(), 0u);
  EXPECT_EQ(recorder.Count(".Reset("), 1u);
}

} // namespace

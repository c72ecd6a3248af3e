// The GL 3 render context's cost per draw with unchanged state, the uniform
// calls of changed parameters, and a full-HD read-back. Needs an X server
// (run under xvfb-run); without one the benchmarks skip.

#include "v_renderer_gl3/v_GL3.h"

#include "v/v_Buffer.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"

#include <benchmark/benchmark.h>

#include <Poco/Format.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

namespace vgl = v::gl3;
namespace gl = v::gl3::gl;

// Also the upper bound for the argument of BM_ChangedUniforms, which sets u0 to u(k-1): only u0 to
// u7 are declared in the shader.
constexpr int kUniforms = 8;

// One device and context for the whole run, drawing into a 4 × 4 target so
// that the driver's rasterisation stays out of the figures.
struct Scene {
  Scene() {
    // Each early return leaves ready false, so a partly built scene is never drawn with: the
    // benchmarks test the flag before they touch anything else.
    if (glfwInit() != GLFW_TRUE || !vgl::CheckAndRegisterRenderDevice(true))
      return;
    // The downcast holds because the device is requested by this backend's own name.
    device = static_cast<vgl::PdrRenderDevice *>(
        v::RenderDevice::CreateDefaultRenderDevice(vgl::kBackend.deviceName));
    if (device == nullptr)
      return;
    context.reset(static_cast<vgl::PdrRenderContext *>(device->CreateRenderContext({})));
    if (!context || !context->BeginGPUFrame())
      return;

    v::Resources &r = v::Resources::GetInstance();
    r.CreateShaderResource("bench.vs", v::ShaderResourceType::Vertex);
    r.SetShaderSource("bench.vs",
                      "#version 150\nin vec2 position;\n"
                      "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                      "GL3");
    v::ShaderResource *fs = r.CreateShaderResource("bench.fs", v::ShaderResourceType::Fragment);
    std::string source = "#version 150\nout vec4 color;\n";
    // Starting from "0.0" lets each term be appended with a leading plus, giving "0.0 + u0 + u1
    // ... + u7". Every uniform feeds the colour, so the GLSL compiler cannot drop one as unused,
    // which would lower the counted calls.
    std::string sum = "0.0";
    for (int i = 0; i < kUniforms; ++i) {
      source += Poco::format("uniform float u%d;\n", i);
      sum += Poco::format(" + u%d", i);
      // The name has to match both the GLSL declaration and the SetFloat calls in
      // BM_ChangedUniforms.
      fs->AddParameter(Poco::format("u%d", i), "", v::ShaderParameterType::Float1, 1);
    }
    source += "void main() { color = vec4(" + sum + "); }\n";
    r.SetShaderSource("bench.fs", source, "GL3");
    vertex.reset(r.CreateShaderParameters("bench.vs"));
    fragment.reset(r.CreateShaderParameters("bench.fs"));

    format.AddAttribute("position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    // One oversized triangle covers the whole clip square: its long edge, x + y = 2, passes
    // through the corner (1, 1). The six floats are 24 bytes, exactly the buffer's 3 vertices of 8
    // bytes.
    const float corners[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    std::memcpy(buffer.Lock(v::Buffer::WRITE), corners, sizeof corners);
    buffer.Unlock();
    record.vertexFormat = &format;
    record.vertexBuffers[0] = &buffer;
    record.parameters[v::ShaderStage::Vertex] = vertex.get();
    record.parameters[v::ShaderStage::Fragment] = fragment.get();

    targetResource =
        r.CreateTextureResource("bench.target", 0, v::TextureFormat::RGBA8, 4, 4, 4, 0, false, 0);
    targetTexture = std::make_unique<v::Texture2D>(targetResource);
    target.SetColorAttachment(0, targetTexture.get(), true);
    context->renderTarget = &target;
    context->viewport = {0, 0, 4, 4};
    // One draw completed before any timing, so that first-use work stays out of the figures.
    context->Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
    gl::Finish();
    ready = true;
  }

  bool ready = false;
  vgl::PdrRenderDevice *device = nullptr;
  std::unique_ptr<vgl::PdrRenderContext> context;
  std::unique_ptr<v::ShaderParameters> vertex;
  std::unique_ptr<v::ShaderParameters> fragment;
  v::VertexFormat format;
  v::VertexBuffer buffer{3, 8, v::Buffer::STATIC, 1};
  // Holds plain pointers to format, buffer and both parameter sets, so the scene must keep them
  // alive and must not be moved.
  v::RenderState record;
  v::TextureResource *targetResource = nullptr;
  std::unique_ptr<v::Texture2D> targetTexture;
  v::RenderTarget target;
};

Scene &GetScene() {
  // A failed setup is kept too: later benchmarks get the same scene with ready false and skip
  // without trying again.
  static Scene *scene = new Scene; // lives until the process ends
  return *scene;
}

// 1000 draws with unchanged state and uniforms per iteration.
void BM_UnchangedDraws(benchmark::State &state) {
  Scene &s = GetScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  std::uint64_t calls = 0;
  for (auto _ : state) {
    gl::CallCounter counter;
    for (int i = 0; i < 1000; ++i)
      s.context->Draw(v::PrimitiveType::TRIANGLES, 0, 3, s.record, 1);
    // Read before Finish, so that the call to Finish is not counted as part of the draws.
    calls += counter.Total();
    // Inside the timed loop, so each iteration also pays for the GPU completing its 1000 draws.
    gl::Finish();
  }
  const double draws = static_cast<double>(state.iterations()) * 1000.0;
  state.counters["GLCallsPerDraw"] = static_cast<double>(calls) / draws;
  // The rate is millions of draws per second, and inverting it gives microseconds per draw: 1000
  // draws in 2 ms are 0.001 / 0.002 = 0.5, inverted 2.
  state.counters["usPerDraw"] =
      benchmark::Counter(draws * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnchangedDraws)->Unit(benchmark::kMillisecond);

// k of the fragment stage's float parameters change before every draw.
void BM_ChangedUniforms(benchmark::State &state) {
  Scene &s = GetScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  const auto k = static_cast<int>(state.range(0));
  std::uint64_t uniformCalls = 0;
  std::uint64_t draws = 0;
  float value = 0.0f;
  for (auto _ : state) {
    // A new value each time, so that the k parameters really differ from those of the previous
    // draw.
    value += 1.0f;
    for (int i = 0; i < k; ++i)
      s.fragment->SetFloat(Poco::format("u%d", i), value);
    // Created after the parameters are set, so only calls made by the draw itself are counted.
    gl::CallCounter counter;
    s.context->Draw(v::PrimitiveType::TRIANGLES, 0, 3, s.record, 1);
    uniformCalls += counter.Count(gl::Id::Uniform1fv);
    ++draws;
  }
  // Outside the loop, unlike in BM_UnchangedDraws: the time per iteration covers setting and
  // submitting, without a forced wait for the GPU.
  gl::Finish();
  state.counters["UniformCallsPerDraw"] =
      static_cast<double>(uniformCalls) / static_cast<double>(draws);
}
// 0 is the baseline with nothing changed, 8 changes all kUniforms parameters.
BENCHMARK(BM_ChangedUniforms)->Arg(0)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// A full-HD RGBA texture read back top row first.
void BM_ReadPixelsFullHD(benchmark::State &state) {
  Scene &s = GetScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  v::TextureResource *image = v::Resources::GetInstance().CreateTextureResource(
      "bench.fullhd", 0, v::TextureFormat::RGBA8, 1920, 1080, 4, 0, false, 0);
  for (auto _ : state) {
    // The caller owns the returned buffer, so each iteration's time includes freeing it.
    std::unique_ptr<Poco::Buffer<std::uint8_t>> bytes(s.context->ReadPixels(image));
    benchmark::DoNotOptimize(bytes.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
}
BENCHMARK(BM_ReadPixelsFullHD)->Unit(benchmark::kMillisecond);

} // namespace

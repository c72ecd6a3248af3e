// The DX9 back-end on the Direct3D 9 layer (OpenGL 4.5 with the HLSL
// compiler shim) against the OpenGL 3 back-end, in the same run: one steady
// frame of the default document at 1280 × 720 through the document renderer
// (the median of 20 repetitions each), and draws of a pixel stage with 100
// float uniforms, every one of which the DX9 back-end stages and sends at
// every draw. Needs an X server (run under xvfb-run); without one the
// benchmarks skip. Each benchmark makes its back-end the default device for
// its own run and destroys it afterwards.

#include "v_renderer_gl3/v_GL3.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVRenderer.h"
#include "Quorvane.h"

#include "d3d9gl/d3d9gl_Runtime.h"
#include "hlsl9/hlsl9_Compiler.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_RenderContext.h"
#include "v/v_RenderTarget.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"
#include "v/v_VertexFormat.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <Poco/Format.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kUniforms = 100;

// The back-end of the argument (0 OpenGL 3, 1 Direct3D 9) as the default
// device with one context, for the life of the object.
class BackEnd {
public:
  explicit BackEnd(bool dx9) : dx9_(dx9) {
    if (glfwInit() != GLFW_TRUE)
      return;
    if (Quorvane::GetInstance() == nullptr) {
      new Quorvane; // lives until the process ends, as in the program
      // The audio parameters of the default document listen to JUCE's
      // device manager, which wants its message manager.
      juce::MessageManager::getInstance();
    }
    if (dx9_) {
      v::d3d9gl::Install();
      v::hlsl9::Install();
      if (!v::dx9::CheckAndRegisterRenderDevice(true))
        return;
    } else if (!v::gl3::CheckAndRegisterRenderDevice(true)) {
      return;
    }
    if (v::RenderDevice::CreateDefaultRenderDevice(dx9_ ? "DX9" : "GL3") == nullptr)
      return;
    context_.reset(v::RenderDevice::GetDefaultRenderDevice(false)->CreateRenderContext({}));
    ready_ = context_ != nullptr && context_->BeginGPUFrame();
  }
  ~BackEnd() {
    context_.reset();
    v::RenderDevice::DestroyDefaultRenderDevice();
    if (dx9_) {
      d3d9::InstallCompiler(nullptr);
      v::d3d9gl::Uninstall();
    }
  }
  bool Ready() const { return ready_; }
  v::RenderContext &Context() { return *context_; }
  // Waits for the GPU.
  void Finish() {
    if (dx9_)
      v::d3d9gl::Finish();
    else
      v::gl3::gl::Finish();
  }

private:
  bool dx9_;
  bool ready_ = false;
  std::unique_ptr<v::RenderContext> context_;
};

void BM_DefaultDocumentFrame(benchmark::State &state) {
  BackEnd backEnd(state.range(0) == 1);
  if (!backEnd.Ready()) {
    state.SkipWithError("no context (run under xvfb-run)");
    return;
  }
  QVBuiltInResources::Load();
  {
    QVRenderer renderer;
    std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
    document->SetSize(1280, 720);
    // The first frames compile the programs and create the textures.
    for (int i = 0; i < 3; ++i)
      renderer.Render(backEnd.Context(), *document);
    backEnd.Finish();
    for (auto _ : state) {
      renderer.Render(backEnd.Context(), *document);
      backEnd.Finish();
    }
  }
}
BENCHMARK(BM_DefaultDocumentFrame)
    ->ArgName("dx9")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 1000 draws a repetition of a small target with a pixel stage of 100 float
// uniforms, all of them set before the first draw only: what it costs the
// back-end to send every parameter at every draw.
void BM_HundredUniformDraws(benchmark::State &state) {
  const bool dx9 = state.range(0) == 1;
  BackEnd backEnd(dx9);
  if (!backEnd.Ready()) {
    state.SkipWithError("no context (run under xvfb-run)");
    return;
  }
  v::Resources &r = v::Resources::GetInstance();
  v::ShaderResource *vs = r.CreateShaderResource("bench.dx9.vs", v::ShaderResourceType::Vertex);
  vs->SetSource("#version 150\nin vec2 position;\n"
                "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                "GL3");
  vs->SetSource("float4 vs_main(float2 position : POSITION) : POSITION\n"
                "{ return float4(position, 0.0, 1.0); }\n",
                "DX9");
  v::ShaderResource *fs = r.CreateShaderResource("bench.dx9.fs", v::ShaderResourceType::Fragment);
  std::string glsl = "#version 150\nout vec4 color;\n";
  std::string hlsl;
  std::string sum = "0.0";
  for (int i = 0; i < kUniforms; ++i) {
    glsl += Poco::format("uniform float u%d;\n", i);
    hlsl += Poco::format("float u%d;\n", i);
    sum += Poco::format(" + u%d", i);
    fs->AddParameter(Poco::format("u%d", i), "", v::ShaderParameterType::Float1, 1);
  }
  glsl += "void main() { color = vec4(" + sum + "); }\n";
  hlsl += "float4 ps_main() : COLOR { return " + sum + "; }\n";
  fs->SetSource(glsl, "GL3");
  fs->SetSource(hlsl, "DX9");
  {
    std::unique_ptr<v::ShaderParameters> vertex(r.CreateShaderParameters("bench.dx9.vs"));
    std::unique_ptr<v::ShaderParameters> fragment(r.CreateShaderParameters("bench.dx9.fs"));
    for (int i = 0; i < kUniforms; ++i)
      fragment->SetFloat(Poco::format("u%d", i), 0.001f * static_cast<float>(i));
    v::VertexFormat format;
    format.AddAttribute("position", v::VertexElementType::FLOAT2, v::VertexSemantic::POSITION);
    v::VertexBuffer buffer(3, 8, v::Buffer::STATIC, 1);
    const float corners[6] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    std::memcpy(buffer.Lock(v::Buffer::WRITE), corners, sizeof corners);
    buffer.Unlock();
    v::RenderState record;
    record.vertexFormat = &format;
    record.vertexBuffers[0] = &buffer;
    record.parameters[v::ShaderStage::Vertex] = vertex.get();
    record.parameters[v::ShaderStage::Fragment] = fragment.get();
    v::TextureResource target("bench.dx9.target", v::TextureFormat::RGBA8, 4, 4, 4, false, 1, false,
                              0, false);
    v::Texture2D texture(&target);
    v::RenderTarget renderTarget;
    renderTarget.SetColorAttachment(0, &texture, true);
    v::RenderContext &context = backEnd.Context();
    context.renderTarget = &renderTarget;
    context.viewport = {0, 0, 4, 4};
    context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
    backEnd.Finish();
    for (auto _ : state) {
      for (int i = 0; i < 1000; ++i)
        context.Draw(v::PrimitiveType::TRIANGLES, 0, 3, record, 1);
      backEnd.Finish();
    }
    state.counters["usPerDraw"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0 * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    context.renderTarget = nullptr;
    v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
    device->ReleaseTexture(&target);
    device->ReleaseVertexBuffer(&buffer);
    device->ReleaseVertexFormat(&format);
  }
  r.RemoveResource("bench.dx9.vs");
  r.RemoveResource("bench.dx9.fs");
}
BENCHMARK(BM_HundredUniformDraws)
    ->ArgName("dx9")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// One steady frame of the default document at 1280 × 720 through the
// document renderer on the GL 3 back-end, against a bare program that draws
// the same fragment shader as one full-window triangle with the window
// library and OpenGL alone, and against the renderer's former frame (two
// clears and four draws) in bare OpenGL, in the same run. Also the GL calls of a steady
// frame by entry point, printed once. Needs an X server (run under
// xvfb-run); without one the benchmarks skip. Also a size preset of the
// document page: 3840 x 2160 in RGBA32F against 640 x 360.

#include "v_renderer_gl3/v_GL3.h"

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVDocumentPropertiesView.h"
#include "QVRenderPass.h"
#include "QVRenderer.h"
#include "Quorvane.h"

#include "v/v_GUIMenu.h"
#include "v/v_Graphics2D.h"
#include "v/v_Resource.h"
#include "v/v_Texture.h"
#include "v_renderer_gl/v_RenderContext_GL.h"
#include "v_renderer_gl/v_RenderDevice_GL.h"

#include "qvbench_BareGL.h"
#include "qvbench_GLWindow.h"
#include "qvtest_AllocationCounter.h"

#include <GLFW/glfw3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

namespace vgl = v::gl3;
namespace gl = v::gl3::gl;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The default document with the renderer, on a GL 3 context of its own.
struct DocumentScene {
  DocumentScene() {
    if (glfwInit() != GLFW_TRUE || !vgl::CheckAndRegisterRenderDevice(true))
      return;
    app = new Quorvane; // lives until the process ends, as in the program
    device = static_cast<vgl::PdrRenderDevice *>(
        v::RenderDevice::CreateDefaultRenderDevice(vgl::kBackend.deviceName));
    if (device == nullptr)
      return;
    context.reset(static_cast<vgl::PdrRenderContext *>(device->CreateRenderContext({})));
    if (!context || !context->BeginGPUFrame())
      return;
    QVBuiltInResources::Load();
    renderer = std::make_unique<QVRenderer>();
    document.reset(QVDocument::CreateDefault());
    document->SetSize(kWidth, kHeight);
    // The first frames compile the programs and create the textures.
    for (int i = 0; i < 3; ++i)
      renderer->Render(*context, *document);
    gl::Finish();
    ready = true;
  }
  void MakeCurrent() { context->BeginGPUFrame(); }

  bool ready = false;
  Quorvane *app = nullptr;
  vgl::PdrRenderDevice *device = nullptr;
  std::unique_ptr<vgl::PdrRenderContext> context;
  std::unique_ptr<QVRenderer> renderer;
  std::unique_ptr<QVDocument> document;
};

DocumentScene &GetDocumentScene() {
  static DocumentScene *scene = new DocumentScene; // lives until the process ends
  return *scene;
}

// The bare program: a hidden 1280 × 720 window, a GL 3.3 core context, the
// template's fragment shader with a vertex shader that feeds it the texture
// coordinate, one triangle over the window, the time uniform set each frame.
struct BareScene {
  BareScene() {
    DocumentScene &document = GetDocumentScene();
    if (!document.ready)
      return;
    const std::string fragmentSource =
        v::Resources::GetInstance().GetShaderSource(QVBuiltInResources::kFragment, "GL3");
    window = qvbench::CreateHiddenCoreWindow(kWidth, kHeight, "bare");
    if (window == nullptr || fragmentSource.empty())
      return;
    glfwMakeContextCurrent(window);
    gl.Load();
    program = gl.Compile(qvbench::kTriangleVertexShader, fragmentSource.c_str());
    if (program == 0)
      return;
    timeLocation = gl.getUniformLocation(program, "time");
    resolutionLocation = gl.getUniformLocation(program, "resolution");
    gl.BindEmptyVertexArray();
    gl.useProgram(program);
    gl.viewport(0, 0, kWidth, kHeight);
    gl.uniform2f(resolutionLocation, kWidth, kHeight);
    start = std::chrono::steady_clock::now();
    Frame();
    gl.finish();
    ready = true;
  }
  void MakeCurrent() { glfwMakeContextCurrent(window); }
  void Frame() {
    const std::chrono::duration<float> t = std::chrono::steady_clock::now() - start;
    gl.uniform1f(timeLocation, t.count());
    gl.drawArrays(GL_TRIANGLES, 0, 3);
  }

  bool ready = false;
  GLFWwindow *window = nullptr;
  qvbench::BareGL gl;
  GLuint program = 0;
  GLint timeLocation = -1, resolutionLocation = -1;
  std::chrono::steady_clock::time_point start;
};

// The literal pipeline of the renderer's frame as it was, in bare OpenGL on
// a hidden 1280 × 720 window of its own: two clears and four draws over
// RGBA32F targets. The output ring's slot is cleared; the pass's target is
// cleared with a D16 depth buffer and the template's fragment shader drawn
// into it with the depth test on; then three LINEAR copy draws: pass slot to
// colour texture, colour texture to ring slot, ring slot to master image.
struct LiteralPipeline {
  template <class F> F Load(const char *name) { return qvbench::BareGL::Entry<F>(name); }
  GLuint Texture(GLenum internalFormat) {
    GLuint name = 0;
    genTextures(1, &name);
    bindTexture(GL_TEXTURE_2D, name);
    texStorage2D(GL_TEXTURE_2D, 1, internalFormat, kWidth, kHeight);
    texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
  }
  GLuint Framebuffer(GLuint color, GLuint depth) {
    GLuint name = 0;
    genFramebuffers(1, &name);
    bindFramebuffer(GL_FRAMEBUFFER, name);
    framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth != 0)
      framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    return name;
  }

  LiteralPipeline() {
    DocumentScene &document = GetDocumentScene();
    if (!document.ready)
      return;
    const std::string templateSource =
        v::Resources::GetInstance().GetShaderSource(QVBuiltInResources::kFragment, "GL3");
    window = qvbench::CreateHiddenCoreWindow(kWidth, kHeight, "literal");
    if (window == nullptr || templateSource.empty())
      return;
    glfwMakeContextCurrent(window);
    gl.Load();
    genTextures = Load<PFNGLGENTEXTURESPROC>("glGenTextures");
    bindTexture = Load<PFNGLBINDTEXTUREPROC>("glBindTexture");
    texStorage2D = Load<PFNGLTEXSTORAGE2DPROC>("glTexStorage2D");
    texParameteri = Load<PFNGLTEXPARAMETERIPROC>("glTexParameteri");
    genFramebuffers = Load<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    bindFramebuffer = Load<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    framebufferTexture2D = Load<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
    clearColor = Load<PFNGLCLEARCOLORPROC>("glClearColor");
    clear = Load<PFNGLCLEARPROC>("glClear");
    enable = Load<PFNGLENABLEPROC>("glEnable");
    disable = Load<PFNGLDISABLEPROC>("glDisable");

    const char *copyVertex = "#version 150\n"
                             "out vec2 uv;\n"
                             "void main() {\n"
                             "  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                             "  uv = p;\n"
                             "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                             "}\n";
    const char *copyFragment = "#version 150\n"
                               "uniform sampler2D texture0;\n"
                               "in vec2 uv;\n"
                               "out vec4 color;\n"
                               "void main() { color = texture(texture0, uv); }\n";
    passProgram = gl.Compile(qvbench::kTriangleVertexShader, templateSource.c_str());
    copyProgram = gl.Compile(copyVertex, copyFragment);
    if (passProgram == 0 || copyProgram == 0)
      return;
    timeLocation = gl.getUniformLocation(passProgram, "time");
    gl.useProgram(passProgram);
    gl.uniform2f(gl.getUniformLocation(passProgram, "resolution"), kWidth, kHeight);
    gl.BindEmptyVertexArray();

    ringTexture = Texture(GL_RGBA32F);
    slotTexture = Texture(GL_RGBA32F);
    colour = Texture(GL_RGBA32F);
    const GLuint master = Texture(GL_RGBA32F), depth = Texture(GL_DEPTH_COMPONENT16);
    ringTarget = Framebuffer(ringTexture, 0);
    passTarget = Framebuffer(slotTexture, depth);
    colourTarget = Framebuffer(colour, 0);
    masterTarget = Framebuffer(master, 0);
    gl.viewport(0, 0, kWidth, kHeight);
    clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    start = std::chrono::steady_clock::now();
    Frame();
    gl.finish();
    ready = true;
  }
  void MakeCurrent() { glfwMakeContextCurrent(window); }
  void Copy(GLuint source, GLuint target) {
    bindFramebuffer(GL_FRAMEBUFFER, target);
    bindTexture(GL_TEXTURE_2D, source);
    gl.drawArrays(GL_TRIANGLES, 0, 3);
  }
  void Frame() {
    bindFramebuffer(GL_FRAMEBUFFER, ringTarget);
    clear(GL_COLOR_BUFFER_BIT);
    bindFramebuffer(GL_FRAMEBUFFER, passTarget);
    enable(GL_DEPTH_TEST);
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.useProgram(passProgram);
    const std::chrono::duration<float> t = std::chrono::steady_clock::now() - start;
    gl.uniform1f(timeLocation, t.count());
    gl.drawArrays(GL_TRIANGLES, 0, 3);
    disable(GL_DEPTH_TEST);
    gl.useProgram(copyProgram);
    Copy(slotTexture, colourTarget);
    Copy(colour, ringTarget);
    Copy(ringTexture, masterTarget);
  }

  bool ready = false;
  GLFWwindow *window = nullptr;
  qvbench::BareGL gl;
  GLuint passProgram = 0, copyProgram = 0;
  GLuint ringTarget = 0, passTarget = 0, colourTarget = 0, masterTarget = 0;
  GLuint ringTexture = 0, slotTexture = 0, colour = 0;
  GLint timeLocation = -1;
  std::chrono::steady_clock::time_point start;
  PFNGLGENTEXTURESPROC genTextures = nullptr;
  PFNGLBINDTEXTUREPROC bindTexture = nullptr;
  PFNGLTEXSTORAGE2DPROC texStorage2D = nullptr;
  PFNGLTEXPARAMETERIPROC texParameteri = nullptr;
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLCLEARCOLORPROC clearColor = nullptr;
  PFNGLCLEARPROC clear = nullptr;
  PFNGLENABLEPROC enable = nullptr;
  PFNGLDISABLEPROC disable = nullptr;
};

// One frame of a bare scene, waited for, a benchmark iteration. Each scene
// is made on first use and lives until the process ends.
template <class Scene> void RunBareFrames(benchmark::State &state) {
  static Scene *scene = new Scene;
  if (!scene->ready) {
    state.SkipWithError("no GL 3.3 context (run under xvfb-run)");
    return;
  }
  scene->MakeCurrent();
  for (auto _ : state) {
    scene->Frame();
    scene->gl.finish();
  }
}

void BM_BareLiteralPipelineFrame(benchmark::State &state) {
  RunBareFrames<LiteralPipeline>(state);
  state.SetLabel("reference: the renderer's former frame in bare OpenGL");
}
BENCHMARK(BM_BareLiteralPipelineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareProgramFrame(benchmark::State &state) {
  RunBareFrames<BareScene>(state);
}
BENCHMARK(BM_BareProgramFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the default document: parameters, the pass drawn into its
// colour texture, the one copy into the master image; the GL calls and heap
// allocations it makes are counted. Argument 1 switches the
// document and its pass to 8-bit colour for the run, to show what the
// default 32-bit float format costs.
void BM_DefaultDocumentFrame(benchmark::State &state) {
  DocumentScene &s = GetDocumentScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  s.MakeCurrent();
  const v::TextureFormat format =
      state.range(0) == 1 ? v::TextureFormat::RGBA8 : v::TextureFormat::RGBA32F;
  auto *pass = static_cast<QVRenderPass *>(s.document->GetPass(0));
  if (s.document->format != format) {
    s.document->format = format;
    s.document->UpdateTextures();
    pass->format = format;
    pass->UpdateTextures();
    for (int i = 0; i < 3; ++i)
      s.renderer->Render(*s.context, *s.document);
    gl::Finish();
  }
  std::uint64_t calls = 0, uniforms = 0, draws = 0, allocations = 0;
  for (auto _ : state) {
    gl::CallCounter counter;
    {
      qvtest::AllocationCounter allocated;
      s.renderer->Render(*s.context, *s.document);
      allocations += allocated.Count();
    }
    calls += counter.Total();
    for (gl::Id id :
         {gl::Id::Uniform1fv, gl::Id::Uniform2fv, gl::Id::Uniform3fv, gl::Id::Uniform4fv,
          gl::Id::UniformMatrix4fv, gl::Id::Uniform1iv, gl::Id::Uniform1i})
      uniforms += counter.Count(id);
    draws += counter.Count(gl::Id::DrawArrays) + counter.Count(gl::Id::DrawArraysInstanced);
    gl::Finish();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["GLCallsPerFrame"] = static_cast<double>(calls) / frames;
  state.counters["UniformCallsPerFrame"] = static_cast<double>(uniforms) / frames;
  state.counters["DrawsPerFrame"] = static_cast<double>(draws) / frames;
  state.counters["AllocationsPerFrame"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(BM_DefaultDocumentFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A render pass's textures made again after its colour format changed from
// RGBA8 to RGBA32F, as the render-target inspector does it (the format
// written, then UpdateTextures), at a custom target size: the change and
// the next frame of the document, which builds the GPU textures on first
// use, waited for. Argument 2 set: the same frame without a change, the
// steady reference; the difference is what the change costs. The way back
// to RGBA8 between iterations is not timed. A second reference allocates
// and frees one bare RGBA32F texture of the same size with OpenGL alone.
void BM_RenderPassFormatChange(benchmark::State &state) {
  DocumentScene &s = GetDocumentScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  s.MakeCurrent();
  const bool change = state.range(2) != 0;
  auto *pass = static_cast<QVRenderPass *>(s.document->GetPass(0));
  pass->SetResolutionMode(QVRenderPass::CUSTOM);
  pass->SetResolution(static_cast<std::int32_t>(state.range(0)),
                      static_cast<std::int32_t>(state.range(1)));
  pass->format = v::TextureFormat::RGBA32F;
  pass->UpdateTextures();
  s.renderer->Render(*s.context, *s.document);
  gl::Finish();
  for (auto _ : state) {
    if (change) {
      state.PauseTiming();
      pass->format = v::TextureFormat::RGBA8;
      pass->UpdateTextures();
      s.renderer->Render(*s.context, *s.document);
      gl::Finish();
      state.ResumeTiming();
      pass->format = v::TextureFormat::RGBA32F;
      pass->UpdateTextures();
    }
    s.renderer->Render(*s.context, *s.document);
    gl::Finish();
  }
  if (pass->GetColorTexture() == nullptr || pass->GetColorTexture()->GetWidth() != state.range(0))
    state.SkipWithError("the pass has no texture of the asked size");
  pass->SetResolutionMode(QVRenderPass::PROJECT);
  state.SetLabel(change ? "format change and frame" : "reference: steady frame");
}
BENCHMARK(BM_RenderPassFormatChange)
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReferenceTextureAllocation(benchmark::State &state) {
  DocumentScene &s = GetDocumentScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  s.MakeCurrent();
  const auto w = static_cast<GLsizei>(state.range(0));
  const auto h = static_cast<GLsizei>(state.range(1));
  for (auto _ : state) {
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl::Finish();
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::DeleteTextures(1, &texture);
  }
}
BENCHMARK(BM_ReferenceTextureAllocation)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The GL calls of one steady frame by entry point, printed once to stderr,
// and their number a frame.
void BM_DefaultDocumentFrameCalls(benchmark::State &state) {
  DocumentScene &s = GetDocumentScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  s.MakeCurrent();
  std::map<std::string, int> byName;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    gl::CallCounter counter(true);
    s.renderer->Render(*s.context, *s.document);
    calls += counter.Total();
    byName.clear();
    for (const std::string &name : counter.TraceNames())
      ++byName[name];
    gl::Finish();
  }
  static bool printed = false;
  if (!printed) {
    printed = true;
    std::fprintf(stderr, "GL calls of one steady frame of the default document:\n");
    for (const auto &entry : byName)
      std::fprintf(stderr, "  %-28s %d\n", entry.first.c_str(), entry.second);
  }
  state.counters["GLCallsPerFrame"] =
      static_cast<double>(calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DefaultDocumentFrameCalls)->Unit(benchmark::kMillisecond)->Iterations(20);

// A size preset chosen in the Dialbay panel's document page: the output
// textures made anew at 3840 x 2160 in RGBA32F and the first frame drawn
// into them, against the same for the smallest preset, 640 x 360, in the
// same run (each iteration does both, timed apart).
void BM_PresetChangeTo2160p(benchmark::State &state) {
  DocumentScene &s = GetDocumentScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  s.MakeCurrent();
  QVDocumentPropertiesView *page = new QVDocumentPropertiesView;
  page->SetDocument(s.document.get());
  s.document->format = v::TextureFormat::RGBA32F;
  s.document->UpdateTextures();
  const auto choose = [&](std::int32_t preset) {
    const auto start = std::chrono::steady_clock::now();
    page->presetsMenu->highlightedIndex = preset;
    page->presetsMenu->itemChosenEvent.Notify(page->presetsMenu);
    s.renderer->Render(*s.context, *s.document);
    gl::Finish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  double large = 0.0, small = 0.0;
  for (auto _ : state) {
    large += choose(0);
    small += choose(8);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["2160p_ms"] = large / n;
  state.counters["360p_ms"] = small / n;
  state.counters["2160p/360p"] = large / std::max(small, 1e-9);
  page->SetDocument(nullptr);
  page->Release();
  s.document->SetSize(kWidth, kHeight);
}
BENCHMARK(BM_PresetChangeTo2160p)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

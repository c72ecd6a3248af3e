// One steady frame of the default document at 1280 × 720 through the
// document renderer on the GL 3 back-end, against a bare program that draws
// the same fragment shader as one full-window triangle with the window
// library and OpenGL alone, in the same run. Also the GL calls of a steady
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

#include "qvbench_GLWindow.h"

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
  template <class F> F Load(const char *name) {
    return reinterpret_cast<F>(glfwGetProcAddress(name));
  }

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
    createShader = Load<PFNGLCREATESHADERPROC>("glCreateShader");
    auto shaderSource = Load<PFNGLSHADERSOURCEPROC>("glShaderSource");
    auto compileShader = Load<PFNGLCOMPILESHADERPROC>("glCompileShader");
    auto createProgram = Load<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    auto attachShader = Load<PFNGLATTACHSHADERPROC>("glAttachShader");
    auto linkProgram = Load<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    auto getProgramiv = Load<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
    auto getUniformLocation = Load<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
    auto genVertexArrays = Load<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    auto bindVertexArray = Load<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    useProgram = Load<PFNGLUSEPROGRAMPROC>("glUseProgram");
    uniform1f = Load<PFNGLUNIFORM1FPROC>("glUniform1f");
    uniform2f = Load<PFNGLUNIFORM2FPROC>("glUniform2f");
    drawArrays = Load<PFNGLDRAWARRAYSPROC>("glDrawArrays");
    viewport = Load<PFNGLVIEWPORTPROC>("glViewport");
    finish = Load<PFNGLFINISHPROC>("glFinish");

    const char *vertexSource = "#version 150\n"
                               "out VertexData {\n"
                               "  vec4 v_position;\n"
                               "  vec3 v_normal;\n"
                               "  vec2 v_texcoord;\n"
                               "} outData;\n"
                               "void main() {\n"
                               "  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                               "  outData.v_position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                               "  outData.v_normal = vec3(0.0, 0.0, 1.0);\n"
                               "  outData.v_texcoord = p;\n"
                               "  gl_Position = outData.v_position;\n"
                               "}\n";
    const char *fragment = fragmentSource.c_str();
    const GLuint vs = createShader(GL_VERTEX_SHADER);
    shaderSource(vs, 1, &vertexSource, nullptr);
    compileShader(vs);
    const GLuint fs = createShader(GL_FRAGMENT_SHADER);
    shaderSource(fs, 1, &fragment, nullptr);
    compileShader(fs);
    program = createProgram();
    attachShader(program, vs);
    attachShader(program, fs);
    linkProgram(program);
    GLint linked = 0;
    getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
      return;
    timeLocation = getUniformLocation(program, "time");
    resolutionLocation = getUniformLocation(program, "resolution");
    GLuint vao = 0;
    genVertexArrays(1, &vao);
    bindVertexArray(vao);
    useProgram(program);
    viewport(0, 0, kWidth, kHeight);
    uniform2f(resolutionLocation, kWidth, kHeight);
    start = std::chrono::steady_clock::now();
    Frame();
    finish();
    ready = true;
  }
  void MakeCurrent() { glfwMakeContextCurrent(window); }
  void Frame() {
    const std::chrono::duration<float> t = std::chrono::steady_clock::now() - start;
    uniform1f(timeLocation, t.count());
    drawArrays(GL_TRIANGLES, 0, 3);
  }

  bool ready = false;
  GLFWwindow *window = nullptr;
  GLuint program = 0;
  GLint timeLocation = -1, resolutionLocation = -1;
  std::chrono::steady_clock::time_point start;
  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
  PFNGLUNIFORM1FPROC uniform1f = nullptr;
  PFNGLUNIFORM2FPROC uniform2f = nullptr;
  PFNGLDRAWARRAYSPROC drawArrays = nullptr;
  PFNGLVIEWPORTPROC viewport = nullptr;
  PFNGLFINISHPROC finish = nullptr;
};

BareScene &GetBareScene() {
  static BareScene *scene = new BareScene; // lives until the process ends
  return *scene;
}

void BM_BareProgramFrame(benchmark::State &state) {
  BareScene &s = GetBareScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3.3 context (run under xvfb-run)");
    return;
  }
  s.MakeCurrent();
  for (auto _ : state) {
    s.Frame();
    s.finish();
  }
}
BENCHMARK(BM_BareProgramFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the default document: parameters, the pass, the output
// copies; the GL calls it makes are counted. Argument 1 switches the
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
  std::uint64_t calls = 0, uniforms = 0, draws = 0;
  for (auto _ : state) {
    gl::CallCounter counter;
    s.renderer->Render(*s.context, *s.document);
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
}
BENCHMARK(BM_DefaultDocumentFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The GL calls of one steady frame by entry point, printed once to stderr.
void BM_DefaultDocumentFrameCalls(benchmark::State &state) {
  DocumentScene &s = GetDocumentScene();
  if (!s.ready) {
    state.SkipWithError("no GL 3 context (run under xvfb-run)");
    return;
  }
  s.MakeCurrent();
  std::map<std::string, int> byName;
  for (auto _ : state) {
    gl::CallCounter counter(true);
    s.renderer->Render(*s.context, *s.document);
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

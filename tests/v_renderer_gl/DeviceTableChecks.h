#pragma once

// Checks of a GL back-end device's object tables, its release operations and
// its shader checks on a real driver, shared by the test files of the GL
// back-ends. Each file includes its back-end's header first, which fixes
// VGL_NAMESPACE.

#include "GLObjectFixture.h"

#include "v/v_Log.h"
#include "v/v_Texture.h"
#include "v_renderer_gl/v_NativeRenderContext_GLFW_GL.h"

#include <Poco/Message.h>

namespace {

using Counts = vgl::PdrRenderDevice::ObjectCounts;

const char *const kEmptyMessage = "ERROR: 0:0: empty source string!";
const char *const kTessMessage = "ERROR: 0:0: tessellation shader stages not supported!";
const char *const kGeometryMessage = "ERROR: 0:0: geometry shader stage not supported!";
const char *const kComputeMessage = "ERROR: 0:0: compute shader stage not supported!";
// What a log holds when a check must leave it alone.
const char *const kUntouched = "untouched";

// The checks take the caller's text unchanged, so every source brings its
// own version line.
#if VGL_API3
#if VGL_ES3
#define VGL_TEST_VERSION "#version 300 es\n"
#define VGL_TEST_PRECISION "precision mediump float; "
#else
#define VGL_TEST_VERSION "#version 150\n"
#define VGL_TEST_PRECISION ""
#endif
const char *const kCheckFragment =
    VGL_TEST_VERSION VGL_TEST_PRECISION "out vec4 color;\n"
                                        "void main() { color = vec4(1.0); }\n";
// Compiles, but calls a function that no stage defines.
const char *const kUnlinkedFragment =
    VGL_TEST_VERSION VGL_TEST_PRECISION "out vec4 color;\n"
                                        "vec4 nowhere();\n"
                                        "void main() { color = nowhere(); }\n";
// Two kinds of sampler: a fresh program has both on unit 0.
const char *const kTwoSamplersFragment =
    VGL_TEST_VERSION VGL_TEST_PRECISION "uniform sampler2D picture;\n"
                                        "uniform samplerCube sky;\n"
                                        "out vec4 color;\n"
                                        "void main() { color = texture(picture, vec2(0.5)) + "
                                        "texture(sky, vec3(1.0)); }\n";
#else
#if VGL_ES2
#define VGL_TEST_VERSION "#version 100\n"
#else
#define VGL_TEST_VERSION "#version 120\n"
#endif
const char *const kCheckFragment = VGL_TEST_VERSION "#ifdef GL_ES\n"
                                                    "precision mediump float;\n"
                                                    "#endif\n"
                                                    "void main() { gl_FragColor = vec4(1.0); }\n";
const char *const kUnlinkedFragment =
    VGL_TEST_VERSION "#ifdef GL_ES\n"
                     "precision mediump float;\n"
                     "#endif\n"
                     "vec4 nowhere();\n"
                     "void main() { gl_FragColor = nowhere(); }\n";
const char *const kTwoSamplersFragment =
    VGL_TEST_VERSION "#ifdef GL_ES\n"
                     "precision mediump float;\n"
                     "#endif\n"
                     "uniform sampler2D picture;\n"
                     "uniform samplerCube sky;\n"
                     "void main() { gl_FragColor = texture2D(picture, vec2(0.5)) + "
                     "textureCube(sky, vec3(1.0)); }\n";
#endif
const char *const kCheckVertex = VGL_TEST_VERSION "void main() { gl_Position = vec4(0.0); }\n";
// The undeclared name is on line 3.
const char *const kUndeclaredVertex = VGL_TEST_VERSION "void main() {\n"
                                                       "  gl_Position = vec4(notDeclared);\n"
                                                       "}\n";
const char *const kAnyBody = "void main() {}\n";

// One stage check: a passing one leaves the log alone; a failing one writes
// exactly `log`, or, for driver errors, a log containing every `logHas` text.
struct StageCase {
  const char *what;
  int stage;
  std::string source;
  bool ok;
  std::string log;
  std::vector<std::string> logHas = {};
  // False where the device must refuse before asking the driver.
  bool compiles = true;
};

inline std::size_t LineCount(const std::string &text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<StageCase> CommonStageCases() {
  return {
      {"empty vertex", v::ShaderStage::Vertex, "", false, kEmptyMessage, {}, false},
      // Emptiness is tested before support.
      {"empty geometry", v::ShaderStage::Geometry, "", false, kEmptyMessage, {}, false},
      {"empty compute", v::ShaderStage::Compute, "", false, kEmptyMessage, {}, false},
      {"vertex", v::ShaderStage::Vertex, kCheckVertex, true, kUntouched},
      {"fragment", v::ShaderStage::Fragment, kCheckFragment, true, kUntouched},
      {"undeclared name",
       v::ShaderStage::Vertex,
       kUndeclaredVertex,
       false,
       "",
       {"0:3(", "notDeclared"}},
      // Characters other than ASCII: the driver would drop the rest of the
      // text; in code they are refused on their line, in comments they pass.
      {"non-ASCII in code",
       v::ShaderStage::Fragment,
       std::string(kCheckFragment) + "float x\xc3\xbc;\n\xc3\xa4\n",
       false,
       "0:" + std::to_string(LineCount(kCheckFragment) + 1) +
           "(8): error: the character \"\xc3\xbc\" is not allowed outside a comment (shader "
           "code is ASCII)\n",
       {},
       false},
      {"non-ASCII after a closed comment",
       v::ShaderStage::Vertex,
       VGL_TEST_VERSION "/* \xc3\xbc */ \xe2\x9c\x93\nvoid main() { gl_Position = vec4(0.0); }\n",
       false,
       "",
       {"0:2(9): error", "\xe2\x9c\x93"},
       false},
      {"a byte of a binary file",
       v::ShaderStage::Fragment,
       "\x89PNG\r\n\x1a\n",
       false,
       "0:1(1): error: the byte 0x89 is not allowed outside a comment (shader code is ASCII)\n",
       {},
       false},
      {"non-ASCII in comments", v::ShaderStage::Fragment,
       std::string(kCheckFragment) + "// gr\xc3\xbc\xc3\x9f \xe2\x9c\x93\n" +
           "/* \xc3\xa4\n\xc3\xb6 */ // \xc3\xbc\n",
       true, kUntouched},
      // A code from outside the numbering is refused, not looked up.
      {"stage code 6", 6, kAnyBody, false, "ERROR: 0:0: unknown shader stage!", {}, false},
      {"stage code -1", -1, kAnyBody, false, "ERROR: 0:0: unknown shader stage!", {}, false},
  };
}

// The refusals of a back-end without the optional stages.
inline std::vector<StageCase> RefusedStageCases() {
  return {
      {"tessellation control",
       v::ShaderStage::TessControl,
       kAnyBody,
       false,
       kTessMessage,
       {},
       false},
      {"tessellation evaluation",
       v::ShaderStage::TessEval,
       kAnyBody,
       false,
       kTessMessage,
       {},
       false},
      {"geometry", v::ShaderStage::Geometry, kAnyBody, false, kGeometryMessage, {}, false},
      {"compute", v::ShaderStage::Compute, kAnyBody, false, kComputeMessage, {}, false},
  };
}

// A back-end that draws a text without a leading version line after a
// version line of its own: a version line further down compiles when
// checked alone but not when drawn, so the check refuses it on its line.
inline std::vector<StageCase> LateVersionCases() {
  return {
      {"version line after a comment",
       v::ShaderStage::Fragment,
       "// header\n" + std::string(kCheckFragment),
       false,
       "",
       {"0:2(1): error: #version must be the first line"},
       false},
      {"version line after a blank line, spaced",
       v::ShaderStage::Vertex,
       "\n  #  version 100\nvoid main() { gl_Position = vec4(0.0); }\n",
       false,
       "",
       {"0:2(1): error: #version must be the first line"},
       false},
      // A comment before the code of a text without any version line draws.
      {"comment without a version line", v::ShaderStage::Vertex,
       "// header\nvoid main() { gl_Position = vec4(0.0); }\n", true, kUntouched},
  };
}

void CheckStageChecks(vgl::PdrRenderDevice &device, const std::vector<StageCase> &backendCases) {
  std::vector<StageCase> cases = CommonStageCases();
  cases.insert(cases.end(), backendCases.begin(), backendCases.end());
  for (const StageCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string log = kUntouched;
    gl::CallCounter calls;
    const bool ok =
        device.CheckShaderStage(static_cast<v::ShaderStage::Type>(c.stage), c.source, log);
    EXPECT_EQ(ok, c.ok) << log;
    if (c.logHas.empty()) {
      EXPECT_EQ(log, c.log);
    } else {
      for (const std::string &text : c.logHas)
        EXPECT_NE(log.find(text), std::string::npos) << log;
    }
    EXPECT_EQ(calls.Count(gl::Id::CreateShader), c.compiles ? 1u : 0u);
    // Only a passing text that a draw would compile unchanged keeps its
    // shader for that draw; nothing else outlives the check.
    const bool kept = c.ok && !vgl::PdrShader::NeedsPrefix(c.source);
    EXPECT_EQ(calls.Count(gl::Id::DeleteShader) + (kept ? 1u : 0u),
              calls.Count(gl::Id::CreateShader));
    EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
  }
}

// The draw after a passing check uses the shader the check compiled: an
// evaluated edit of one stage compiles that stage once. Kept shaders are few
// and all deleted with the device's objects.
void CheckCheckedShadersServeTheDraw(vgl::PdrRenderDevice &device) {
  // The table of linked programs; the stage programs have checks of their own.
  const LinkedProgramsOnly linked(device);
  device.ReleaseAll();
  std::string log;
  ASSERT_TRUE(device.CheckShaderStage(v::ShaderStage::Fragment, kCheckFragment, log)) << log;
  v::ShaderResource *vs = MakeShader("checked.vs", v::ShaderResourceType::Vertex, kCheckVertex, {});
  v::ShaderResource *fs =
      MakeShader("checked.fs", v::ShaderResourceType::Fragment, kCheckFragment, {});
  {
    gl::CallCounter calls;
    vgl::PdrShader *fragment = device.GetPdrShader(fs);
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(calls.Count(gl::Id::CompileShader), 0u);
    GLint status = GL_FALSE;
    gl::GetShaderiv(fragment->GetName(), GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    // The vertex stage was never checked: it compiles.
    vgl::PdrShaderProgram *program = device.GetPdrShaderProgram(
        {device.GetPdrShader(vs), nullptr, nullptr, nullptr, fragment, nullptr});
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(LinkStatus(*program), "GL_TRUE");
    EXPECT_EQ(calls.Count(gl::Id::CompileShader), 1u);
  }

  const struct {
    const char *what;
    int stage;
    const char *source;
    // Whether the shader after the check compiles the text again.
    bool compiles;
  } cases[] = {
      // Handed over once: the checked shader now belongs to "checked.fs".
      {"the same text again", v::ShaderStage::Fragment, nullptr, true},
      {"a failed check", v::ShaderStage::Vertex, kUndeclaredVertex, true},
      {"a passed check", v::ShaderStage::Vertex, kCheckVertex, false},
  };
  int serial = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto type = c.stage == v::ShaderStage::Vertex ? v::ShaderResourceType::Vertex
                                                        : v::ShaderResourceType::Fragment;
    const std::string source = c.source != nullptr ? c.source : kCheckFragment;
    if (c.source != nullptr)
      device.CheckShaderStage(static_cast<v::ShaderStage::Type>(c.stage), source, log);
    v::ShaderResource *resource =
        MakeShader("checked.case" + std::to_string(++serial), type, source, {});
    gl::CallCounter calls;
    ASSERT_NE(device.GetPdrShader(resource), nullptr);
    EXPECT_EQ(calls.Count(gl::Id::CompileShader), c.compiles ? 1u : 0u);
  }

  // Checking one text twice keeps one shader; past eight texts the oldest
  // goes. The eight left are deleted with everything else.
  device.ReleaseAll();
  const auto numbered = [](int n) {
    return std::string(kCheckFragment) + "// " + std::to_string(n) + "\n";
  };
  for (int n = 0; n < 9; ++n) {
    gl::CallCounter calls;
    ASSERT_TRUE(device.CheckShaderStage(v::ShaderStage::Fragment, numbered(n), log)) << log;
    EXPECT_EQ(calls.Count(gl::Id::DeleteShader), n == 8 ? 1u : 0u) << n;
  }
  {
    gl::CallCounter calls;
    ASSERT_TRUE(device.CheckShaderStage(v::ShaderStage::Fragment, numbered(8), log)) << log;
    EXPECT_EQ(calls.Count(gl::Id::DeleteShader), 1u);
  }
  {
    gl::CallCounter calls;
    device.ReleaseAll();
    EXPECT_EQ(calls.Count(gl::Id::DeleteShader), 8u);
  }
  v::ShaderResource *first =
      MakeShader("checked.first", v::ShaderResourceType::Fragment, numbered(0), {});
  gl::CallCounter calls;
  device.GetPdrShader(first);
  EXPECT_EQ(calls.Count(gl::Id::CompileShader), 1u) << "deleted, not handed over";
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Whole programs: which log a failure writes, and that every GL object made
// for the check is deleted again.
void CheckProgramChecks(vgl::PdrRenderDevice &device, bool geometryRefused) {
  using Sources = std::array<std::string, v::ShaderStage::kCount>;
  struct Case {
    const char *what;
    Sources sources;
    bool ok;
    // The one log written (-1 the program log, -2 none); its text must
    // contain `logHas` ("" for any).
    int written;
    std::string logHas;
  };
  const int program = -1;
  const int none = -2;
  std::vector<Case> cases = {
      {"vertex and fragment", {kCheckVertex, "", "", "", kCheckFragment, ""}, true, none, ""},
      {"empty fragment", {kCheckVertex, "", "", "", "", ""}, false, 4, kEmptyMessage},
      {"empty vertex", {"", "", "", "", kCheckFragment, ""}, false, 0, kEmptyMessage},
      // The first failing stage ends the check: the empty fragment is not
      // reported.
      {"vertex fails first", {kUndeclaredVertex, "", "", "", "", ""}, false, 0, "notDeclared"},
      {"not linked", {kCheckVertex, "", "", "", kUnlinkedFragment, ""}, false, program, ""},
      // Refused on its own line before the driver would compile it to nothing.
      {"non-ASCII in code",
       {kCheckVertex, "", "", "", std::string(kCheckFragment) + "\xc3\xbc\n", ""},
       false,
       4,
       "0:" + std::to_string(LineCount(kCheckFragment) + 1) + "(1): error"},
      // Draws once the renderer gives each sampler its unit, so the check
      // must not judge the throw-away program's all-on-unit-0 state.
      {"two kinds of sampler", {kCheckVertex, "", "", "", kTwoSamplersFragment, ""}, true, none,
       ""},
  };
  if (geometryRefused) {
    cases.push_back({"geometry refused",
                     {kCheckVertex, "", "", kAnyBody, kCheckFragment, ""},
                     false,
                     3,
                     kGeometryMessage});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::array<std::string, v::ShaderStage::kCount> logs;
    logs.fill(kUntouched);
    std::string programLog = kUntouched;
    gl::CallCounter calls;
    EXPECT_EQ(device.CheckShaderProgram(c.sources, logs, programLog, nullptr), c.ok) << programLog;
    for (int i = 0; i < v::ShaderStage::kCount; ++i) {
      if (i == c.written) {
        EXPECT_NE(logs[static_cast<std::size_t>(i)], kUntouched);
        EXPECT_NE(logs[static_cast<std::size_t>(i)].find(c.logHas), std::string::npos)
            << logs[static_cast<std::size_t>(i)];
        // The back-end's own refusals are the whole log.
        if (c.logHas == kEmptyMessage || c.logHas == kGeometryMessage) {
          EXPECT_EQ(logs[static_cast<std::size_t>(i)], c.logHas);
        }
      } else {
        EXPECT_EQ(logs[static_cast<std::size_t>(i)], kUntouched) << i;
      }
    }
    if (c.written == program)
      EXPECT_NE(programLog.find("nowhere"), std::string::npos) << programLog;
    else
      EXPECT_EQ(programLog, kUntouched);
    EXPECT_EQ(calls.Count(gl::Id::CreateProgram), 1u);
    EXPECT_EQ(calls.Count(gl::Id::DeleteProgram), 1u);
    EXPECT_EQ(calls.Count(gl::Id::DeleteShader), calls.Count(gl::Id::CreateShader));
    EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
  }
}

#if VGL_API3
// What a linked program's report says it reads and writes: each stage's
// plain uniforms with their types (a sampler's type holds no value, a
// block's members are the block's), the blocks, and the fragment outputs.
void CheckProgramReport(vgl::PdrRenderDevice &device) {
  const std::array<std::string, v::ShaderStage::kCount> sources = {
      VGL_TEST_VERSION "uniform mat4 mvp;\n"
                       "layout(std140) uniform Camera { mat4 view; };\n"
                       "in vec4 a_position;\n"
                       "void main() { gl_Position = mvp * view * a_position; }\n",
      "",
      "",
      "",
      VGL_TEST_VERSION VGL_TEST_PRECISION "uniform float level;\n"
                                          "uniform sampler2D picture;\n"
                                          "out vec3 color;\n"
                                          "void main() { color = vec3(level) + "
                                          "texture(picture, vec2(0.5)).rgb; }\n",
      ""};
  std::array<std::string, v::ShaderStage::kCount> logs;
  std::string programLog;
  v::ProgramReads reads;
  ASSERT_TRUE(device.CheckShaderProgram(sources, logs, programLog, &reads)) << programLog;
  using Variables = std::vector<v::ProgramVariable>;
  EXPECT_EQ(reads.attributes, std::vector<std::string>{"a_position"});
  EXPECT_EQ(reads.uniformBlocks[v::ShaderStage::Vertex], std::vector<std::string>{"Camera"});
  EXPECT_EQ(reads.uniformBlocks[v::ShaderStage::Fragment], std::vector<std::string>{});
  EXPECT_EQ(reads.uniforms[v::ShaderStage::Vertex], (Variables{{"mvp", "mat4"}}));
  EXPECT_EQ(reads.uniforms[v::ShaderStage::Fragment],
            (Variables{{"level", "float"}, {"picture", ""}}));
  EXPECT_EQ(reads.fragmentOutputs, (Variables{{"color", "vec3"}}));
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}
#endif

// --- buffers --------------------------------------------------------------------

// Binds the copy and lets it upload, which clears the buffer's mark.
void Use(vgl::PdrBuffer &copy, v::Buffer &buffer) {
  gl::BindBuffer(GL_ARRAY_BUFFER, copy.GetName());
  copy.Upload(buffer, GL_ARRAY_BUFFER);
  gl::BindBuffer(GL_ARRAY_BUFFER, 0);
}

// A buffer moves to its next copy only when it was modified since its last
// use; the copies are deleted with the buffer.
void CheckBufferRing(vgl::PdrRenderDevice &device) {
  EXPECT_EQ(device.GetPdrBuffer(nullptr), nullptr);
  auto buffer = std::make_unique<v::VertexBuffer>(4, 16, v::Buffer::DYNAMIC, 3);
  std::vector<vgl::PdrBuffer *> seen;
  // First use, then three uses each after a refill: 0, 1, 2, 0.
  for (int use = 0; use < 4; ++use) {
    if (use > 0) {
      buffer->Lock(v::Buffer::WRITE);
      buffer->Unlock();
    }
    vgl::PdrBuffer *copy = device.GetPdrBuffer(buffer.get());
    ASSERT_NE(copy, nullptr);
    Use(*copy, *buffer);
    EXPECT_FALSE(buffer->IsModified());
    seen.push_back(copy);
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_NE(seen[0], seen[2]);
  EXPECT_EQ(seen[3], seen[0]);
  // Unmodified: the same copy every time.
  EXPECT_EQ(device.GetPdrBuffer(buffer.get()), seen[0]);
  EXPECT_EQ(device.GetPdrBuffer(buffer.get()), seen[0]);

  // Index buffers share the table; one copy never moves.
  v::IndexBuffer indices(6, 2, v::Buffer::STATIC, 1);
  vgl::PdrBuffer *single = device.GetPdrBuffer(&indices);
  EXPECT_EQ(device.GetPdrBuffer(&indices), single);
  EXPECT_EQ(device.CountObjects().buffers, 2u);

  std::vector<GLuint> names;
  for (std::size_t i = 0; i < 3; ++i)
    names.push_back(seen[i]->GetName());
  for (GLuint name : names)
    EXPECT_EQ(gl::IsBuffer(name), GL_TRUE);
  // Destroying the framework buffer releases its copies.
  buffer.reset();
  EXPECT_EQ(device.CountObjects().buffers, 1u);
  for (GLuint name : names)
    EXPECT_EQ(gl::IsBuffer(name), GL_FALSE);
  device.ReleaseIndexBuffer(&indices);
  EXPECT_EQ(device.CountObjects().buffers, 0u);
  // Releasing what the device does not hold changes nothing.
  device.ReleaseIndexBuffer(&indices);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- shaders and programs -------------------------------------------------------

const char *const kOtherFragmentSource = kFragmentSource;

// A program lives only while all of its stages do: the stage's release (here
// through a new source) takes every program that uses it.
void CheckShaderRelease(vgl::PdrRenderDevice &device) {
  // The table of linked programs; the stage programs have checks of their own.
  const LinkedProgramsOnly linked(device);
  v::ShaderResource *vsA =
      MakeShader("tables.vsA", v::ShaderResourceType::Vertex, kVertexSource, {});
  v::ShaderResource *vsB =
      MakeShader("tables.vsB", v::ShaderResourceType::Vertex, kVertexSource, {});
  v::ShaderResource *fsA =
      MakeShader("tables.fsA", v::ShaderResourceType::Fragment, kFragmentSource, {});
  v::ShaderResource *fsB =
      MakeShader("tables.fsB", v::ShaderResourceType::Fragment, kOtherFragmentSource, {});

  EXPECT_EQ(device.GetPdrShader(nullptr), nullptr);
  EXPECT_EQ(device.GetPdrShaderProgram({}), nullptr);
  vgl::PdrShader *a = device.GetPdrShader(vsA);
  EXPECT_EQ(device.GetPdrShader(vsA), a);
  auto slots = [&](v::ShaderResource *vs, v::ShaderResource *fs) {
    return vgl::PdrShaderProgram::Slots{device.GetPdrShader(vs), nullptr, nullptr, nullptr,
                                        device.GetPdrShader(fs), nullptr};
  };
  vgl::PdrShaderProgram *first = device.GetPdrShaderProgram(slots(vsA, fsA));
  vgl::PdrShaderProgram *second = device.GetPdrShaderProgram(slots(vsA, fsB));
  vgl::PdrShaderProgram *third = device.GetPdrShaderProgram(slots(vsB, fsA));
  EXPECT_EQ(device.GetPdrShaderProgram(slots(vsA, fsA)), first);
  EXPECT_NE(first, second);
  EXPECT_EQ(LinkStatus(*first), "GL_TRUE");
  const GLuint names[] = {first->GetName(), second->GetName(), third->GetName()};
  const GLuint shaderName = a->GetName();
  EXPECT_EQ((Counts{0, 3, 4, 0, 0, 0, 0}), device.CountObjects());

  vsA->SetSource(kVertexSource, vgl::kBackend.deviceName);
  EXPECT_EQ((Counts{0, 1, 3, 0, 0, 0, 0}), device.CountObjects());
  EXPECT_EQ(gl::IsProgram(names[0]), GL_FALSE);
  EXPECT_EQ(gl::IsProgram(names[1]), GL_FALSE);
  EXPECT_EQ(gl::IsProgram(names[2]), GL_TRUE);
  EXPECT_EQ(gl::IsShader(shaderName), GL_FALSE);
  EXPECT_EQ(device.GetPdrShaderProgram(slots(vsB, fsA)), third);

  // The next use builds the stage and its program again.
  vgl::PdrShaderProgram *again = device.GetPdrShaderProgram(slots(vsA, fsA));
  EXPECT_EQ(LinkStatus(*again), "GL_TRUE");
  EXPECT_EQ((Counts{0, 2, 4, 0, 0, 0, 0}), device.CountObjects());
  // A resource the device never compiled releases nothing.
  v::ShaderResource *unused =
      MakeShader("tables.unused", v::ShaderResourceType::Vertex, kVertexSource, {});
  device.ReleaseShader(unused);
  device.ReleaseShader(nullptr);
  EXPECT_EQ((Counts{0, 2, 4, 0, 0, 0, 0}), device.CountObjects());
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// --- textures and samplers ------------------------------------------------------

std::vector<std::uint8_t> Pixels(std::uint8_t value) {
  return std::vector<std::uint8_t>(2 * 2 * 4, value);
}

std::uint64_t UploadCalls(const gl::CallCounter &calls) {
#if VGL_ES2
  return calls.Count(gl::Id::TexImage2D);
#else
  return calls.Count(gl::Id::TexImage2D) + calls.Count(gl::Id::TexStorage2D) +
         calls.Count(gl::Id::TexImage3D) + calls.Count(gl::Id::TexStorage3D);
#endif
}

// 2D textures are shared by resource; array and cube textures are their own
// objects. A released texture is deleted and the next use uploads anew.
void CheckTextureRelease(vgl::PdrRenderDevice &device) {
  v::TextureResource *resource =
      MakeTexture("tables.tex", v::TextureFormat::RGBA8, 2, 2, Pixels(7));
  v::TextureResource *layer = MakeTexture("tables.layer", v::TextureFormat::RGBA8, 2, 2, Pixels(8));
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(layer, nullptr);
  v::Texture2D plain(resource);
  v::Texture2D sameResource(resource);
  auto array = std::make_unique<v::Texture2DArray>(2, 2, 2, v::TextureFormat::RGBA8);
  array->SetLayer(0, layer);
  array->SetLayer(1, layer);
  auto cube = std::make_unique<v::TextureCube>(
      std::array<v::TextureResource *, 6>{layer, layer, layer, layer, layer, layer});

  vgl::PdrTexture *texture = device.GetPdrTexture(&plain);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(device.GetPdrTexture(&sameResource), texture);
  EXPECT_EQ(device.GetPdrTexture2D(resource), texture);
  vgl::PdrTexture *arrayTexture = device.GetPdrTexture(array.get());
  vgl::PdrTexture *cubeTexture = device.GetPdrTexture(cube.get());
  ASSERT_NE(arrayTexture, nullptr);
  ASSERT_NE(cubeTexture, nullptr);
  EXPECT_EQ(arrayTexture->GetKind(), v::TextureKind::Texture2DArray);
  EXPECT_EQ(cubeTexture->GetKind(), v::TextureKind::Cube);
  EXPECT_EQ((Counts{0, 0, 0, 1, 1, 1, 0}), device.CountObjects());

  // Kinds without a back-end texture, and a texture without a resource.
  v::Texture notA2DTexture(v::TextureKind::Texture2D);
  v::Texture unknownKind(static_cast<v::TextureKind>(7));
  v::Texture2D noResource(nullptr);
  EXPECT_EQ(device.GetPdrTexture(&notA2DTexture), nullptr);
  EXPECT_EQ(device.GetPdrTexture(&unknownKind), nullptr);
  EXPECT_EQ(device.GetPdrTexture(&noResource), nullptr);
  EXPECT_EQ(device.GetPdrTexture(nullptr), nullptr);

  texture->Bind();
  ASSERT_TRUE(texture->IsUploaded());
  const GLuint name = texture->GetName();
  EXPECT_EQ(gl::IsTexture(name), GL_TRUE);

  // The resource's release leaves array and cube textures alone.
  device.ReleaseTexture(resource);
  EXPECT_EQ((Counts{0, 0, 0, 0, 1, 1, 0}), device.CountObjects());
  EXPECT_EQ(gl::IsTexture(name), GL_FALSE);
  vgl::PdrTexture *renewed = device.GetPdrTexture(&plain);
  ASSERT_NE(renewed, nullptr);
  EXPECT_FALSE(renewed->IsUploaded());
  {
    gl::CallCounter calls;
    renewed->Bind();
    EXPECT_EQ(UploadCalls(calls), 1u);
  }

#if !VGL_ES2
  arrayTexture->Bind();
  ASSERT_TRUE(arrayTexture->IsUploaded());
  const GLuint arrayName = arrayTexture->GetName();
  device.ReleaseTextureObject(array.get());
  EXPECT_EQ(gl::IsTexture(arrayName), GL_FALSE);
  EXPECT_EQ((Counts{0, 0, 0, 1, 0, 1, 0}), device.CountObjects());
  vgl::PdrTexture *arrayAgain = device.GetPdrTexture(array.get());
  ASSERT_NE(arrayAgain, nullptr);
  EXPECT_FALSE(arrayAgain->IsUploaded());
  {
    gl::CallCounter calls;
    arrayAgain->Bind();
    EXPECT_EQ(UploadCalls(calls), 1u);
  }
#endif
  // Dying framework textures take their back-end textures along; a 2D
  // texture's stays with its resource.
  array.reset();
  cube.reset();
  EXPECT_EQ((Counts{0, 0, 0, 1, 0, 0, 0}), device.CountObjects());
  device.ReleaseTextureObject(&plain);
  device.ReleaseTexture(nullptr);
  EXPECT_EQ((Counts{0, 0, 0, 1, 0, 0, 0}), device.CountObjects());
  gl::BindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Sampler states with one key share one sampler.
void CheckSamplerTable(vgl::PdrRenderDevice &device) {
  v::SamplerState linear;
  v::SamplerState nearest;
  nearest.minFilter = 0;
  nearest.magFilter = 0;
  vgl::PdrSampler *sampler = device.GetPdrSampler(linear);
  ASSERT_NE(sampler, nullptr);
  EXPECT_EQ(device.GetPdrSampler(v::SamplerState{}), sampler);
  vgl::PdrSampler *other = device.GetPdrSampler(nearest);
  EXPECT_NE(other, sampler);
  EXPECT_EQ(other->GetState(), nearest);
  EXPECT_EQ(device.CountObjects().samplers, 2u);
}

// --- everything at once ---------------------------------------------------------

// ReleaseAll empties every table and says so in the debug log; on an empty
// device it only logs.
void CheckReleaseAll(vgl::PdrRenderDevice &device) {
  Poco::Logger &logger =
      v::Log::GetLogger(std::string("v.") + vgl::kBackend.space + ".PdrRenderDevice");
  const int level = logger.getLevel();
  logger.setLevel(Poco::Message::PRIO_DEBUG);
  qvtest::LogCapture &capture = qvtest::LogCapture::Get();

  v::VertexBuffer buffer(3, 12, v::Buffer::STATIC, 2);
  v::TextureResource *resource =
      MakeTexture("tables.all", v::TextureFormat::RGBA8, 2, 2, Pixels(1));
  v::Texture2DArray array(1, 2, 2, v::TextureFormat::RGBA8);
  array.SetLayer(0, resource);
  v::TextureCube cube(std::array<v::TextureResource *, 6>{resource, resource, resource, resource,
                                                          resource, resource});
  v::ShaderResource *vs =
      MakeShader("tables.all.vs", v::ShaderResourceType::Vertex, kVertexSource, {});
  v::ShaderResource *fs =
      MakeShader("tables.all.fs", v::ShaderResourceType::Fragment, kFragmentSource, {});
  device.GetPdrBuffer(&buffer);
  vgl::PdrShaderProgram *program = device.GetPdrShaderProgram(
      {device.GetPdrShader(vs), nullptr, nullptr, nullptr, device.GetPdrShader(fs), nullptr});
  ASSERT_NE(program, nullptr);
  // The GL programs: the linked one, or a pipeline's two stage programs.
  std::vector<GLuint> programNames;
  for (const vgl::PdrShaderProgram *stage : program->GetStages()) {
    if (stage != nullptr)
      programNames.push_back(stage->GetName());
  }
  if (!program->IsPipeline())
    programNames.push_back(program->GetName());
  device.GetPdrTexture2D(resource);
  device.GetPdrTexture(&array);
  device.GetPdrTexture(&cube);
  device.GetPdrSampler(v::SamplerState{});
  const std::size_t stagePrograms = program->IsPipeline() ? 2 : 0;
  EXPECT_EQ((Counts{1, 1, 2, 1, 1, 1, 1, stagePrograms}), device.CountObjects());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "filled" : "empty");
    capture.Clear();
    device.ReleaseAll();
    EXPECT_EQ(Counts{}, device.CountObjects());
    // The device's two lines, in order and next to each other (the captured
    // lines carry the log's prefix).
    std::vector<std::string> mine;
    for (std::string line : capture.Lines()) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
      if (line.find(".PdrRenderDevice") != std::string::npos)
        mine.push_back(line.substr(line.rfind("] ") + 2));
    }
    EXPECT_EQ(mine, (std::vector<std::string>{"ReleaseAll...", "ReleaseAll... DONE!"}));
  }
  for (const GLuint name : programNames)
    EXPECT_EQ(gl::IsProgram(name), GL_FALSE);
  logger.setLevel(level);
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

// Releases visit the other contexts of the device with their own GL context
// current and leave the caller's current again, also when the caller has
// none.
void CheckReleaseKeepsCurrentContext(vgl::PdrRenderDevice &device, vgl::PdrRenderContext &context) {
  std::unique_ptr<vgl::PdrRenderContext> second(
      static_cast<vgl::PdrRenderContext *>(device.CreateRenderContext({})));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(device.GetContexts().size(), 2u);
  ASSERT_TRUE(context.BeginGPUFrame());
  GLFWwindow *const window = context.GetNativeContext().GetWindow();
  ASSERT_EQ(glfwGetCurrentContext(), window);

  v::TextureResource *resource =
      MakeTexture("tables.ctx", v::TextureFormat::RGBA8, 2, 2, Pixels(3));
  const struct {
    const char *what;
    GLFWwindow *caller;
  } cases[] = {{"caller's context", window}, {"no context", nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(context.BeginGPUFrame());
    vgl::PdrTexture *texture = device.GetPdrTexture2D(resource);
    texture->Bind();
    const GLuint name = texture->GetName();
    gl::BindTexture(GL_TEXTURE_2D, 0);
    glfwMakeContextCurrent(c.caller);
    device.ReleaseTexture(resource);
    EXPECT_EQ(glfwGetCurrentContext(), c.caller);
    ASSERT_TRUE(context.BeginGPUFrame());
    // Deleted even where no context was current.
    EXPECT_EQ(gl::IsTexture(name), GL_FALSE);
  }
  ASSERT_TRUE(context.BeginGPUFrame());
  device.ReleaseAll();
  EXPECT_EQ(glfwGetCurrentContext(), window);
  second.reset();
  ASSERT_TRUE(context.BeginGPUFrame());
  EXPECT_EQ(TakeErrors(), std::vector<GLenum>{});
}

} // namespace

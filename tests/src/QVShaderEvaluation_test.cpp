// Preparing compute stages for the OpenGL family and reading the line to mark
// from compiler logs.
#include "QVShaderEvaluation.h"

#include <Poco/RegularExpression.h>
#include <Poco/String.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using QVShaderEvaluation::ErrorLine;

TEST(QVShaderEvaluation, LocalSizeGoesAfterTheFirstVersionLineWithTheUsersLineNumber) {
  const struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"#version 430\nvoid main() {}",
       "#version 430\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
       "#line 2\nvoid main() {}"},
      // Two line feeds before the version line: the code after it is line 4.
      {"// a\n\n#version 430 core\nvoid main() {}\n",
       "// a\n\n#version 430 core\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n"
       "#define LOCAL_SIZE_Z 1\n#line 4\nvoid main() {}\n"},
      // A second "#version" changes neither the place nor the number.
      {"#version 430\n#version 450\nx",
       "#version 430\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
       "#line 2\n#version 450\nx"},
      // A version line without a line feed after it.
      {"#version 310 es",
       "#version 310 es\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
       "#line 2"},
      {"void main() {}\n", "void main() {}\n"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(QVShaderEvaluation::InsertLocalSize(c.text, 8, 8, 1), c.expected) << c.text;
}

TEST(QVShaderEvaluation, LocalSizeWritesEachAxis) {
  EXPECT_EQ(QVShaderEvaluation::InsertLocalSize("#version 430\n", 16, 4, 2),
            "#version 430\n#define LOCAL_SIZE_X 16\n#define LOCAL_SIZE_Y 4\n"
            "#define LOCAL_SIZE_Z 2\n#line 2\n");
}

TEST(QVShaderEvaluation, RemovingTheLocalSizeGivesBackTheUsersText) {
  const char *texts[] = {
      "#version 430\nvoid main() {}",
      "// a\n\n#version 430 core\nvoid main() {}\n",
      "#version 430\n#version 450\nx",
      "#version 310 es",
      "#version 430\n",
      "void main() {}\n",
      "",
  };
  for (const char *text : texts) {
    const std::string inserted = QVShaderEvaluation::InsertLocalSize(text, 16, 4, 1);
    EXPECT_EQ(QVShaderEvaluation::RemoveLocalSize(inserted), text) << text;
    EXPECT_EQ(QVShaderEvaluation::RemoveLocalSize(text), text) << "nothing inserted: " << text;
  }
}

TEST(QVShaderEvaluation, DefinesNotInTheInsertedFormStay) {
  const char *texts[] = {
      // The author's own defines.
      "#version 430\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
      "void main() {}",
      // A directive that does not give the next line its own number.
      "#version 430\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
      "#line 7\nvoid main() {}",
      // More on the directive's line.
      "#version 430\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
      "#line 2 1\nvoid main() {}",
      // Not right after the version line.
      "#version 430\n\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
      "#line 2\nvoid main() {}",
      // A size without digits.
      "#version 430\n#define LOCAL_SIZE_X N\n#define LOCAL_SIZE_Y 8\n#define LOCAL_SIZE_Z 1\n"
      "#line 2\nvoid main() {}",
  };
  for (const char *text : texts)
    EXPECT_EQ(QVShaderEvaluation::RemoveLocalSize(text), text) << text;
}

TEST(QVShaderEvaluation, ErrorLineComesFromTheFirstErrorMessage) {
  const Poco::RegularExpression fallback("([1-9]\\d*)", 0, true);
  using Kind = ErrorLine::Kind;
  const struct {
    const char *log;
    Kind kind;
    std::int32_t line;
  } cases[] = {
      {"", Kind::None, -1},
      {"0:3(5): warning: unused\n", Kind::None, -1},
      {"0:12(10): error: syntax error, unexpected IDENTIFIER", Kind::Line, 11},
      {"ERROR: 0:7: 'x' : undeclared identifier\nERROR: 1 compilation errors.", Kind::Line, 6},
      {"0(5) : error C0000: syntax error", Kind::Line, 4},
      // The first line with an error decides, warnings before it are skipped.
      {"0:2(1): warning: w\n  0:9(3): error: e\n0:4(1): error: f", Kind::Line, 8},
      {"WARNING: 0:3: w\nerror in line 42 of the text", Kind::Line, 41},
      // Line 0 names no line: the column must not be taken for it.
      {"0:0(10): error: no main", Kind::Unknown, -1},
      {"ERROR: 0:0: empty source string!", Kind::Unknown, -1},
      {"Error: no shader", Kind::Unknown, -1},
      {"error at 99999999999999999999", Kind::Unknown, -1},
  };
  for (const auto &c : cases) {
    const ErrorLine result = QVShaderEvaluation::FindErrorLine(c.log, fallback);
    EXPECT_EQ(result.kind, c.kind) << c.log;
    EXPECT_EQ(result.line, c.line) << c.log;
  }
}

// Whether an edit can change a link's answer: the link interface stays for
// edits inside function bodies that use no global name anew, and for
// comments and white space; it changes with every declaration, with a body's
// first use of a global name or call of a function, and with directives.
TEST(QVShaderEvaluation, TheLinkInterfaceChangesOnlyWithWhatALinkSees) {
  const char *base = "#version 150\n"
                     "uniform float time;\n"
                     "in VertexData { vec2 uv; } inData;\n"
                     "out vec4 colour;\n"
                     "float wave(float x) { return sin(x * 3.0); }\n"
                     "void main() {\n"
                     "  colour = vec4(wave(inData.uv.x + time), 0.0, 0.0, 1.0);\n"
                     "}\n";
  const struct {
    const char *edit;
    const char *from;
    const char *to;
    bool same;
  } cases[] = {
      {"a constant in a body", "3.0", "4.5", true},
      {"a local and a built-in function", "return sin(x * 3.0);",
       "float y = cos(x); return sin(y * 3.0);", true},
      {"a constructor and a loop", "0.0, 0.0,", "float(1), 0.0,", true},
      {"a comment", "void main() {\n", "// the colour\nvoid main() { /* here */\n", true},
      {"white space between declarations", "uniform float time;\n", "uniform  float\ttime;\n\n",
       true},
      {"an input's type", "vec2 uv;", "vec3 uv;", false},
      {"a block member added", "vec2 uv;", "vec2 uv; float extra;", false},
      {"a uniform added", "uniform float time;\n", "uniform float time;\nuniform vec2 mouse;\n",
       false},
      {"a function's parameter type", "float wave(float x)", "float wave(vec2 x)", false},
      {"a layout qualifier", "out vec4 colour;", "layout(location = 1) out vec4 colour;", false},
      {"a body's first use of a uniform", "sin(x * 3.0)", "sin(x * time)", false},
      {"a body's first call of a function", "return sin(x * 3.0);", "return sin(x * 3.0) + wave(x);",
       false},
      {"a body's first built-in variable", "colour = ", "gl_FragDepth = 0.5; colour = ", false},
      {"a directive", "#version 150\n", "#version 150\n#define SCALE 2.0\n", false},
      {"a brace that does not pair", "\n}\n", "\n", false},
  };
  const std::string interface = QVShaderEvaluation::LinkInterface(base);
  for (const auto &c : cases) {
    std::string edited = base;
    const std::size_t at = edited.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.edit;
    edited.replace(at, std::char_traits<char>::length(c.from), c.to);
    EXPECT_EQ(QVShaderEvaluation::LinkInterface(edited) == interface, c.same) << c.edit;
  }
}

// The stage whose editor shows a link failure: the one on screen when the
// log names it or no stage, else the first stage the log names, else the
// fragment stage; only stages of the pass count.
TEST(QVShaderEvaluation, ALinkFailureShowsOnTheStageItsLogPointsAt) {
  constexpr std::uint32_t kVertex = 1u << 0, kGeometry = 1u << 3, kFragment = 1u << 4;
  const char *mismatch = "error: vertex shader output `v_uv' declared as type `vec2', but "
                         "fragment shader input declared as type `vec3'\n";
  const char *unmatched = "error: fragment shader input `foo' has no matching output in the "
                          "previous stage\n";
  const char *unnamed = "error: unresolved reference to function `f'\n";
  const struct {
    const char *what;
    const char *log;
    std::uint32_t stages;
    std::int32_t shown;
    std::int32_t expected;
  } cases[] = {
      {"both named, fragment shown", mismatch, kVertex | kFragment, 4, 4},
      {"both named, vertex shown", mismatch, kVertex | kFragment, 0, 0},
      {"both named, shown stage not in the log", mismatch, kVertex | kGeometry | kFragment, 3, 0},
      {"one named, the other shown", unmatched, kVertex | kFragment, 0, 4},
      {"named in capitals", "ERROR: FRAGMENT SHADER input", kVertex | kFragment, 0, 4},
      {"named stage not in the pass", "error: geometry shader input", kVertex | kFragment, 0, 0},
      {"none named, shown stage", unnamed, kVertex | kFragment, 0, 0},
      {"none named, shown stage not in the pass", unnamed, kVertex | kFragment, 5, 4},
      {"none named, no fragment stage", unnamed, kVertex | kGeometry, 5, 0},
      {"empty log", "", kVertex | kFragment, 4, 4},
      {"no stages", mismatch, 0, 4, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(QVShaderEvaluation::LinkFailureStage(c.log, c.stages, c.shown), c.expected) << c.what;
}

// A link log names neither the stages linked nor where they declare what
// it speaks of; the lines after it do, with each stage's declaration as
// written and, in an OpenGL ES text, the precision it has and why.
TEST(QVShaderEvaluation, ALinkFailureNamesTheStagesAndTheirDeclarations) {
  const std::array<std::string, 6> names = {"Vertex",   "Tess.Control", "Tess.Eval",
                                            "Geometry", "Fragment",     "Compute"};
  const std::string vertex = "#version 320 es\n"
                             "uniform float time;\n"
                             "uniform vec2 resolution; // the output's size\n"
                             "void main() { gl_Position = vec4(resolution, time, 1.0); }\n";
  const std::string mediump = "#version 320 es\n"
                              "precision mediump float;\n"
                              "uniform vec2 resolution;\n"
                              "out vec4 colour;\n"
                              "void main() { colour = vec4(resolution, 0.0, 1.0); }\n";
  const std::string older = "#version 300 es\n"
                            "precision highp float;\n"
                            "uniform lowp vec2 resolution;\n"
                            "out vec4 colour;\n"
                            "void main() { colour = vec4(resolution, 0.0, 1.0); }\n";
  const std::string desktop = "#version 330\n"
                              "layout(std140) uniform Block { vec4 tint; };\n"
                              "uniform vec2 mouse, resolution;\n"
                              "out vec4 colour;\n"
                              "void main() { colour = tint * resolution.x; }\n";
  const struct {
    const char *what;
    const char *log;
    std::string fragment;
    std::string note;
  } cases[] = {
      {"a uniform's precision",
       "error: declarations for uniform `resolution` have mismatching "
       "precision qualifiers\n",
       mediump,
       "Stages linked: Vertex, Fragment.\n"
       "uniform `resolution`:\n"
       "  Vertex tab, line 3: uniform vec2 resolution; (highp, the stage's default)\n"
       "  Fragment tab, line 3: uniform vec2 resolution; (mediump, by \"precision mediump "
       "float;\" on line 2)\n"},
      {"a precision written in the declaration",
       "error: declarations for uniform `resolution' have mismatching precision qualifiers\n",
       older,
       "Stages linked: Vertex, Fragment.\n"
       "uniform `resolution`:\n"
       "  Vertex tab, line 3: uniform vec2 resolution; (highp, the stage's default)\n"
       "  Fragment tab, line 3: uniform lowp vec2 resolution; (lowp, as written)\n"},
      {"the version", "error: all shaders must use same shading language version\n", older,
       "Stages linked: Vertex, Fragment.\n"
       "Versions:\n"
       "  Vertex tab, line 1: #version 320 es\n"
       "  Fragment tab, line 1: #version 300 es\n"},
      {"a desktop text has no precision; a name among several",
       "error: uniform `resolution' declared as type `vec2' and type `vec3'\n", desktop,
       "Stages linked: Vertex, Fragment.\n"
       "uniform `resolution`:\n"
       "  Vertex tab, line 3: uniform vec2 resolution; (highp, the stage's default)\n"
       "  Fragment tab, line 3: uniform vec2 mouse, resolution;\n"},
      {"a uniform only one stage declares",
       "error: uniform `time' is not declared in the fragment stage\n", mediump,
       "Stages linked: Vertex, Fragment.\n"
       "uniform `time`:\n"
       "  Vertex tab, line 2: uniform float time; (highp, the stage's default)\n"},
      {"nothing named", "error: vertex shader output `v_uv' has no matching input\n", mediump,
       "Stages linked: Vertex, Fragment.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::array<std::string, 6> texts;
    texts[0] = vertex;
    texts[4] = c.fragment;
    const std::string note = QVShaderEvaluation::DescribeLinkFailure(c.log, texts, names);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(Poco::toLower(note).find("error"), std::string::npos) << "no second error line";
  }
}

// The line a link failure marks in the stage that shows it: that stage's
// own declaration of the uniform the first error names, or its version
// line; none for what it does not declare or a log that names neither.
TEST(QVShaderEvaluation, ALinkFailureMarksTheShownStagesOwnDeclaration) {
  const std::string text = "// a comment\n"
                           "#version 300 es\n"
                           "precision mediump float;\n"
                           "uniform vec2 mouse;\n"
                           "layout(location = 0) uniform highp vec2 resolution;\n"
                           "void main() {}\n";
  const struct {
    const char *log;
    std::int32_t line;
  } cases[] = {
      {"error: declarations for uniform `resolution` have mismatching precision qualifiers", 4},
      {"warning: uniform `mouse' unused\nerror: uniform `resolution' declared twice", 4},
      {"error: uniform `mouse' declared as type `vec2' and type `vec3'", 3},
      {"error: all shaders must use same shading language version", 1},
      {"error: uniform `time' declared as type `float' and type `int'", -1},
      {"error: vertex shader output `v_uv' has no matching input", -1},
      {"", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(QVShaderEvaluation::LinkDeclarationLine(c.log, text), c.line) << c.log;
  EXPECT_EQ(QVShaderEvaluation::LinkDeclarationLine(
                "error: all shaders must use same shading language version", "void main() {}\n"),
            -1);
}

} // namespace

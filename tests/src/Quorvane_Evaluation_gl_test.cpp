// Evaluation on the real OpenGL 3 and OpenGL ES 3 drivers as a user meets
// it.
//
// Link failures: a fragment stage written the way shader tutorials write
// them (an older version line, medium precision) does not link with the
// default document's vertex stage, whose uniforms are high precision. The
// message names the stages linked and where each declares the version or
// the uniform the driver names, so the user knows to look in the Vertex
// tab; the fragment stage's own declaration is marked.
//
// What a pass's stages read and the pass does not feed: inputs no
// attribute feeds, uniform blocks, parameters of one name with two values
// (on two stages, or on a stage and the project), a parameter of another
// type than its uniform and a fragment output without alpha are said as
// warnings in the stage's messages and the log, once per evaluation; one
// uniform name with two types fails the pass in both program modes alike,
// shown on each stage that declares it. No sample says any of them.
#include "Quorvane.h"

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageTextView.h"
#include "QVLoader.h"
#include "QVParameterFloat1.h"
#include "QVParameterTexture2D.h"
#include "QVParameterTransformNormal.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVRenderTestSupport.h"
#include "QVRootView.h"
#include "QVShaderStage.h"
#include "qvtest_LogCapture.h"
#include "qvtest_ProgramMode.h"
#include "qvtest_ReadBack.h"
#include "qvtest_StockSamples.h"

#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class EvaluationOnES3 : public rendertest::AppGLTest {
protected:
  std::string BackEnd() const override { return "ES3"; }
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mRendererName = "ES3";
    app->mSupportedStages = (1u << v::ShaderStage::Vertex) | (1u << v::ShaderStage::Fragment);
    app->mRootView = new QVRootView;
    doc = new QVDocument();
    doc->AddRenderPass();
    app->AddDocument(doc); // the application owns it now
  }
  QVEditorShaderStageTextView *Editor(int type) {
    auto *editor = dynamic_cast<QVEditorDocumentView *>(
        app->mRootView->mEditorTabPanel->GetTabView(app->mCurrentDocumentIndex));
    return editor != nullptr
               ? dynamic_cast<QVEditorShaderStageTextView *>(editor->GetStageView(0, type))
               : nullptr;
  }
  std::string Stored(int type) {
    return v::Resources::GetInstance().GetShaderSource(
        doc->GetPasses().front()->GetShaderStage(static_cast<std::size_t>(type))->GetShaderId(),
        "");
  }

  QVDocument *doc = nullptr;
};

TEST_F(EvaluationOnES3, AFragmentStageThatDoesNotLinkWithTheDefaultVertexStageSaysWhereToLook) {
  const struct {
    const char *what;
    const char *text;
    std::vector<std::string> lines; // of the message, after the driver's log
    std::int32_t marked;            // from 0, in the fragment stage
  } cases[] = {
      {"an older version",
       "#version 300 es\n"
       "precision mediump float;\n"
       "uniform float time;\n"
       "uniform vec2 resolution;\n"
       "out vec4 fragColor;\n"
       "void main() {\n"
       "    vec2 uv = gl_FragCoord.xy / resolution;\n"
       "    fragColor = vec4(uv, 0.5 + 0.5 * sin(time), 1.0);\n"
       "}\n",
       {"Stages linked: Vertex, Fragment.", "Versions:", "  Vertex tab, line 1: #version 320 es",
        "  Fragment tab, line 1: #version 300 es"},
       0},
      {"medium precision",
       "#version 320 es\n"
       "precision mediump float;\n"
       "\n"
       "uniform vec2 resolution;\n"
       "out vec4 fragColor;\n"
       "void main() {\n"
       "    fragColor = vec4(gl_FragCoord.xy / resolution, 0.0, 1.0);\n"
       "}\n",
       {"Stages linked: Vertex, Fragment.", "uniform `resolution`:",
        "  Vertex tab, line 7: uniform vec2 resolution; (highp, the stage's default)",
        "  Fragment tab, line 4: uniform vec2 resolution; (mediump, by \"precision mediump "
        "float;\" on line 2)"},
       3},
  };
  const std::string fragment = Stored(v::ShaderStage::Fragment);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QVEditorShaderStageTextView *view = Editor(v::ShaderStage::Fragment);
    ASSERT_NE(view, nullptr);
    view->SetText(c.text);
    view->SetModified(true);
    app->EvaluateShaders();
    // Refused: the default text stays the one drawn.
    EXPECT_EQ(Stored(v::ShaderStage::Fragment), fragment);
    const std::string message = view->mMessagePanel->GetText();
    // The driver's own words first, then where to look.
    EXPECT_THAT(message, StartsWith("error: ")) << message;
    for (const std::string &line : c.lines)
      EXPECT_THAT(message, HasSubstr("\n" + line + "\n")) << message;
    EXPECT_EQ(view->GetTextArea()->mErrorLine, c.marked) << message;
    EXPECT_EQ(view->GetTextArea()->mShowErrorLine, app->mMarkErrorLine);
  }
}

// A small project per row, opened from its file on each back-end: the
// stages' messages after the check of an opened document and after an
// edit, the log lines of both, none more over later frames, and the
// centre pixel in both program modes.
class StageReads : public rendertest::AppGLTest,
                   public ::testing::WithParamInterface<const char *> {
protected:
  std::string BackEnd() const override { return GetParam(); }
  void SetUp() override {
    rendertest::AppGLTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mRendererName = BackEnd();
    app->mSupportedStages = (1u << v::ShaderStage::Vertex) | (1u << v::ShaderStage::Fragment);
    app->mRootView = new QVRootView;
    quad = std::make_unique<rendertest::FullScreenQuad>();
  }
  void BeforeTearDown() override {
    qvtest::UseSeparablePrograms(*device, true);
    app.reset();
    quad.reset();
  }

  // The version lines both stages start with.
  std::string Header() const {
    return BackEnd() == "ES3" ? "#version 320 es\nprecision highp float;\n" : "#version 330\n";
  }
  // A project of one render pass with these stage texts, a Float "xv" with
  // each given value attached to its stage and what `attach` adds, written
  // to a project file and opened from it.
  void Open(const std::string &vertex, const std::string &fragment,
            std::optional<float> vertexXv, std::optional<float> fragmentXv,
            const std::function<void(QVRenderPass &)> &attach = {}) {
    auto made = std::make_unique<QVDocument>();
    made->AddRenderPass();
    made->SetSize(8, 8);
    QVPass *pass = made->GetPass(0);
    const std::pair<int, std::string> texts[] = {{v::ShaderStage::Vertex, Header() + vertex},
                                                 {v::ShaderStage::Fragment, Header() + fragment}};
    for (const auto &[type, text] : texts) {
      QVShaderStage *stage = pass->GetShaderStage(static_cast<std::size_t>(type));
      v::Resources::GetInstance().GetShaderResource(stage->GetShaderId())->SetSource(text, "");
    }
    const std::pair<int, std::optional<float>> values[] = {{v::ShaderStage::Vertex, vertexXv},
                                                           {v::ShaderStage::Fragment, fragmentXv}};
    for (const auto &[type, value] : values) {
      if (!value)
        continue;
      auto *xv = new QVParameterFloat1("xv", "xv");
      xv->GetUniform()->SetFloat(*value);
      pass->GetShaderStage(static_cast<std::size_t>(type))->AddParameter(xv);
    }
    if (attach)
      attach(*static_cast<QVRenderPass *>(pass));
    std::vector<QVDocument *> read = QVLoader::LoadString(QVLoader::WriteProjectXML(made.get()));
    ASSERT_EQ(read.size(), 1u);
    app->OpenDocument(read.front());
  }
  QVRenderPass *Pass() {
    return static_cast<QVRenderPass *>(app->GetCurrentDocument()->GetPass(0));
  }
  QVEditorShaderStageTextView *Editor(int type) {
    auto *editor = dynamic_cast<QVEditorDocumentView *>(
        app->mRootView->mEditorTabPanel->GetTabView(app->mCurrentDocumentIndex));
    return editor != nullptr
               ? dynamic_cast<QVEditorShaderStageTextView *>(editor->GetStageView(0, type))
               : nullptr;
  }
  std::string Message(int type) { return Editor(type)->mMessagePanel->GetText(); }
  // What the program's loop does in a frame around the document's draw.
  void Frame() {
    app->CheckOpenedDocument();
    app->CheckSwitchedStages();
    app->EvaluateShaders();
    QVDocument *document = app->GetCurrentDocument();
    document->Update();
    Pass()->Render(*context);
    if (document->GetSerial() == app->mUncheckedDocument)
      app->mUncheckedDocumentDrawn = true;
  }
  // The centre pixel of the pass's output: red, green, blue, alpha.
  std::vector<int> Centre() {
    const std::vector<std::uint8_t> bytes =
        qvtest::ReadTextureRGBA(*context, Pass()->GetColorTexture()->GetResource());
    if (bytes.size() != 8u * 8u * 4u)
      return {};
    const std::size_t at = (4u * 8u + 4u) * 4u;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  }

  std::unique_ptr<rendertest::FullScreenQuad> quad;
};

// The warning lines of a stage's message or of the log that say what the
// program reads and the pass does not feed.
std::vector<std::string> ReadWarnings(const std::vector<std::string> &lines) {
  std::vector<std::string> found;
  for (const std::string &line : lines)
    for (const char *kind : {"warning: vertex input `", "warning: uniform block `",
                             "warning: parameter `", "warning: Parameter '",
                             "warning: fragment output `"})
      if (line.find(kind) != std::string::npos)
        found.push_back(line);
  return found;
}
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST_P(StageReads, WhatTheStagesReadAndThePassDoesNotFeedIsSaidOncePerEvaluation) {
  const std::string fed = "the full-screen quad feeds inputs named a_position, a_normal and "
                          "a_texcoord";
  const int nothing = -1; // the clear colour: the pass drew nothing
  // An 8 x 8 image in a folder of the test's own, gone with it.
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("qv-stage-reads-" + BackEnd());
  std::filesystem::create_directories(folder);
  const struct Removed {
    std::filesystem::path path;
    ~Removed() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removed{folder};
  const std::string image = (folder / "eight.png").string();
  const std::vector<unsigned char> pixels(8 * 8 * 3, 200);
  ASSERT_NE(stbi_write_png(image.c_str(), 8, 8, 3, pixels.data(), 8 * 3), 0);
  const auto texture0 = [&image](bool withImage) {
    auto *texture = new QVParameterTexture2D("Texture", "texture0");
    if (withImage)
      texture->SetFilePath(image);
    return texture;
  };
  // The width of texture0 as green: 8 pixels read 128.
  const char *textureWidth = "uniform sampler2D texture0;\nout vec4 color;\n"
                             "void main() { color = vec4(0.0, float(textureSize(texture0, 0).x) "
                             "/ 16.0, 0.0, 1.0); }\n";
  const char *plainVertex =
      "in vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  const struct {
    const char *what;
    const char *vertex;
    const char *fragment;
    std::optional<float> vertexXv, fragmentXv;
    std::vector<std::string> vertexSays, fragmentSays; // each warning, in order
    int green;     // of the centre pixel, `nothing` for the clear colour
    bool failure;  // the pass does not link: shown on both stages
    std::function<void(QVRenderPass &)> attach; // more parameters
  } cases[] = {
      {"inputs of other names",
       "layout(location = 0) in vec3 aPos;\nin vec3 aNormal;\nin vec2 aTexCoords;\n"
       "out vec2 uv;\n"
       "void main() { uv = aTexCoords + aNormal.xy; gl_Position = vec4(aPos, 1.0); }\n",
       "in vec2 uv;\nout vec4 color;\nvoid main() { color = vec4(uv, 0.0, 1.0); }\n",
       {},
       {},
       {"warning: vertex input `aNormal` is fed by no attribute, so it reads (0, 0, 0, 1) at "
        "every vertex: " + fed,
        "warning: vertex input `aPos` is fed by no attribute, so it reads (0, 0, 0, 1) at every "
        "vertex: " + fed,
        "warning: vertex input `aTexCoords` is fed by no attribute, so it reads (0, 0, 0, 1) at "
        "every vertex: " + fed},
       {},
       nothing,
       false,
       {}},
      {"inputs of the fed names",
       "in vec2 a_position;\nin vec3 a_normal;\nin vec2 a_texcoord;\nout vec2 uv;\n"
       "void main() { uv = a_texcoord + a_normal.xy * 0.0; gl_Position = vec4(a_position, "
       "0.0, 1.0); }\n",
       // At the pixel read, (4.5/8, 3.5/8): the coordinates add up to 1.
       "in vec2 uv;\nout vec4 color;\nvoid main() { color = vec4(0.0, uv.x + uv.y, 0.0, 1.0); }\n",
       {},
       {},
       {},
       {},
       255,
       false,
       {}},
      {"gl_VertexID only",
       "void main() { vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), "
       "float((gl_VertexID & 2) * 2 - 1));\n"
       "  gl_Position = vec4(gl_VertexID < 3 ? p : vec2(0.0), 0.0, 1.0); }\n",
       "out vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n",
       {},
       {},
       {},
       {},
       255,
       false,
       {}},
      {"a uniform block",
       "layout(std140) uniform Matrices { mat4 projection; mat4 view; };\n"
       "in vec2 a_position;\n"
       "void main() { gl_Position = projection * view * vec4(a_position, 0.0, 1.0); }\n",
       "out vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n",
       {},
       {},
       {"warning: uniform block `Matrices` is not fed: parameters set plain uniforms (`uniform "
        "mat4 view;`), never the members of a block, so they read zero"},
       {},
       nothing,
       false,
       {}},
      {"one name, two values on two stages",
       "uniform float xv;\nin vec2 a_position;\nout float seen;\n"
       "void main() { seen = xv; gl_Position = vec4(a_position, 0.0, 1.0); }\n",
       "uniform float xv;\nin float seen;\nout vec4 color;\n"
       "void main() { color = vec4(seen, xv, 0.0, 1.0); }\n",
       0.25f,
       0.75f,
       {"warning: parameter `xv` is attached to the Vertex stage (0.25) and to the Fragment "
        "stage (0.75) with different values: the stages of a pass share one uniform of a name, "
        "and each stage reads the Fragment stage's value (0.75)"},
       {"warning: parameter `xv` is attached to the Vertex stage (0.25) and to the Fragment "
        "stage (0.75) with different values: the stages of a pass share one uniform of a name, "
        "and each stage reads the Fragment stage's value (0.75)"},
       191,
       false,
       {}},
      {"one name, one value on two stages",
       "uniform float xv;\nin vec2 a_position;\nout float seen;\n"
       "void main() { seen = xv; gl_Position = vec4(a_position, 0.0, 1.0); }\n",
       "uniform float xv;\nin float seen;\nout vec4 color;\n"
       "void main() { color = vec4(seen, xv, 0.0, 1.0); }\n",
       0.5f,
       0.5f,
       {},
       {},
       128,
       false,
       {}},
      {"one name, float and vec2",
       "uniform float u;\nin vec2 a_position;\nout float seen;\n"
       "void main() { seen = u; gl_Position = vec4(a_position, 0.0, 1.0); }\n",
       "uniform vec2 u;\nin float seen;\nout vec4 color;\n"
       "void main() { color = vec4(seen, u.y + 1.0, 0.0, 1.0); }\n",
       {},
       {},
       {},
       {},
       nothing,
       true,
       {}},
      {"one name, float and sampler2D",
       "uniform float u;\nin vec2 a_position;\nout float seen;\n"
       "void main() { seen = u; gl_Position = vec4(a_position, 0.0, 1.0); }\n",
       "uniform sampler2D u;\nin float seen;\nout vec4 color;\n"
       "void main() { color = vec4(seen, texture(u, vec2(0.5)).a + 1.0, 0.0, 1.0); }\n",
       {},
       {},
       {},
       {},
       nothing,
       true,
       {}},

      {"a project texture with an image hidden by a stage texture without one",
       plainVertex,
       textureWidth,
       {},
       {},
       {},
       {"warning: parameter `texture0` is attached to the project (a texture) and to the "
        "Fragment stage (no texture) with different values: the Fragment stage reads its own "
        "(no texture), and the project's only once it changes"},
       16, // the 1 x 1 texture a sampler without one reads
       false,
       [&](QVRenderPass &pass) {
         pass.GetDocument()->AddParameter(texture0(true));
         pass.GetShaderStage(v::ShaderStage::Fragment)->AddParameter(texture0(false));
       }},
      {"a project texture and a stage texture of one image",
       plainVertex,
       textureWidth,
       {},
       {},
       {},
       {},
       128,
       false,
       [&](QVRenderPass &pass) {
         pass.GetDocument()->AddParameter(texture0(true));
         pass.GetShaderStage(v::ShaderStage::Fragment)->AddParameter(texture0(true));
       }},
      {"one name, two values on the project and a stage",
       plainVertex,
       "uniform float xv;\nout vec4 color;\nvoid main() { color = vec4(0.0, xv, 0.0, 1.0); }\n",
       {},
       0.75f,
       {},
       {"warning: parameter `xv` is attached to the project (0.25) and to the Fragment stage "
        "(0.75) with different values: the Fragment stage reads its own (0.75), and the "
        "project's only once it changes"},
       191,
       false,
       [](QVRenderPass &pass) {
         auto *xv = new QVParameterFloat1("xv", "xv");
         xv->GetUniform()->SetFloat(0.25f);
         pass.GetDocument()->AddParameter(xv);
       }},
      {"one name, two values on the project and the pass, read by one stage",
       plainVertex,
       "uniform float xv;\nout vec4 color;\nvoid main() { color = vec4(0.0, xv, 0.0, 1.0); }\n",
       {},
       {},
       {},
       {"warning: parameter `xv` is attached to the project (0.25) and to the pass (0.5) with "
        "different values: the Fragment stage reads the pass's (0.5), and the project's only "
        "once it changes"},
       128,
       false,
       [](QVRenderPass &pass) {
         auto *projectXv = new QVParameterFloat1("xv", "xv");
         projectXv->GetUniform()->SetFloat(0.25f);
         pass.GetDocument()->AddParameter(projectXv);
         auto *passXv = new QVParameterFloat1("xv", "xv");
         passXv->GetUniform()->SetFloat(0.5f);
         pass.AddParameter(passXv);
       }},
      {"a three-component output",
       plainVertex,
       "out vec3 color;\nvoid main() { color = vec3(0.0, 1.0, 0.0); }\n",
       {},
       {},
       {},
       {"warning: fragment output `color` is a vec3: its alpha is not written, so what the "
        "pass shows depends on the alpha the driver leaves in its target (write a vec4 with the "
        "alpha you mean, 1.0 for opaque)"},
       255,
       false,
       {}},
      {"a four-component output",
       plainVertex,
       "out vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n",
       {},
       {},
       {},
       {},
       255,
       false,
       {}},
      {"a mat3 parameter on a mat4 uniform",
       plainVertex,
       "uniform mat4 nrm;\nout vec4 color;\n"
       "void main() { color = vec4(0.0, nrm[2][2] + nrm[3][3], 0.0, 1.0); }\n",
       {},
       {},
       {},
       {"warning: Parameter 'nrm' is mat3, but the shader declares it as mat4: its value does "
        "not reach the shader"},
       0,
       false,
       [](QVRenderPass &pass) {
         pass.GetShaderStage(v::ShaderStage::Fragment)
             ->AddParameter(new QVParameterTransformNormal("Normal Matrix", "nrm", &pass));
       }},
  };
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.vertex, c.fragment, c.vertexXv, c.fragmentXv, c.attach);
    if (HasFatalFailure())
      return;
    const std::array<std::pair<int, const std::vector<std::string> *>, 2> says = {
        {{v::ShaderStage::Vertex, &c.vertexSays}, {v::ShaderStage::Fragment, &c.fragmentSays}}};

    // Opened: the first frame draws, the second checks the stored texts.
    log.Clear();
    Frame();
    Frame();
    for (const auto &[type, expected] : says) {
      SCOPED_TRACE(type);
      const std::string message = Message(type);
      EXPECT_EQ(ReadWarnings(Lines(message)), *expected) << message;
      if (c.failure) {
        // The driver's words on each stage, with its declaration marked.
        EXPECT_THAT(message, HasSubstr("error")) << message;
        EXPECT_THAT(message, HasSubstr("`u")) << message;
        const std::int32_t marked = Editor(type)->GetTextArea()->mErrorLine;
        ASSERT_GE(marked, 0) << message;
        EXPECT_THAT(Lines(Editor(type)->GetText())[static_cast<std::size_t>(marked)],
                    StartsWith("uniform "));
      } else {
        EXPECT_THAT(message, Not(HasSubstr("error"))) << message;
      }
    }
    // The log says each warning once, as the stages' messages do.
    const std::size_t opened = c.vertexSays.size() + c.fragmentSays.size();
    EXPECT_EQ(ReadWarnings(log.Messages()).size(), opened);

    // An edit of each stage evaluates it: its warnings again, once.
    for (const auto &[type, expected] : says) {
      SCOPED_TRACE(type);
      if (c.failure)
        continue;
      log.Clear();
      Editor(type)->SetModified(true);
      Frame();
      EXPECT_EQ(ReadWarnings(Lines(Message(type))), *expected) << Message(type);
      EXPECT_EQ(ReadWarnings(log.Messages()).size(), expected->size());
    }

    // Later frames say nothing more.
    log.Clear();
    for (int i = 0; i < 5; ++i)
      Frame();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});

    // The same pixels in either program mode.
    std::vector<std::vector<int>> pixels;
    for (const bool separable : {true, false}) {
      ASSERT_TRUE(qvtest::UseSeparablePrograms(*device, separable));
      Frame();
      pixels.push_back(Centre());
    }
    ASSERT_TRUE(qvtest::UseSeparablePrograms(*device, true));
    ASSERT_EQ(pixels.front().size(), 4u);
    EXPECT_EQ(pixels.front(), pixels.back()) << "separable, then linked";
    const std::array<float, 4> clear = Pass()->clearColor;
    const std::vector<int> cleared = {static_cast<int>(std::lround(clear[0] * 255.0f)),
                                      static_cast<int>(std::lround(clear[1] * 255.0f)),
                                      static_cast<int>(std::lround(clear[2] * 255.0f)),
                                      static_cast<int>(std::lround(clear[3] * 255.0f))};
    if (c.green == nothing)
      EXPECT_EQ(pixels.front(), cleared);
    else
      EXPECT_NEAR(pixels.front()[1], c.green, 2);
  }
}

// The samples and the default document, opened and then each stage edited:
// no stage says it reads what the pass does not feed.
TEST_P(StageReads, NoSampleAndNotTheDefaultDocumentSaysItReadsWhatThePassDoesNotFeed) {
  std::vector<std::pair<std::string, std::unique_ptr<QVDocument>>> documents;
  for (const qvtest::StockSample &sample : qvtest::StockSamples()) {
    std::vector<QVDocument *> read = QVLoader::LoadString(sample.text);
    ASSERT_EQ(read.size(), 1u) << sample.file;
    documents.emplace_back(sample.file, read.front());
  }
  documents.emplace_back("the default document", QVDocument::CreateDefault());
  EXPECT_GT(documents.size(), 10u);
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  for (auto &[name, opened] : documents) {
    SCOPED_TRACE(name);
    log.Clear();
    QVDocument *document = opened.release(); // the application's now
    app->OpenDocument(document);
    auto *editor = dynamic_cast<QVEditorDocumentView *>(
        app->mRootView->mEditorTabPanel->GetTabView(app->mCurrentDocumentIndex));
    ASSERT_NE(editor, nullptr);
    // Checked as opened, then each stage evaluated as after an edit.
    app->mUncheckedDocumentDrawn = true;
    app->CheckOpenedDocument();
    const std::vector<QVPass *> &passes = document->GetPasses();
    int stages = 0;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      for (int type = 0; type < v::ShaderStage::kCount; ++type) {
        auto *view = dynamic_cast<QVEditorShaderStageTextView *>(editor->GetStageView(i, type));
        if (view == nullptr || !passes[i]->IsShaderStageEnabled(type) ||
            !app->IsShaderStageSupported(type))
          continue;
        view->SetModified(true);
        app->EvaluateShaders();
        const std::string message = view->mMessagePanel->GetText();
        EXPECT_EQ(ReadWarnings(Lines(message)), std::vector<std::string>{})
            << "pass " << i << " stage " << type;
        EXPECT_THAT(message, Not(HasSubstr("error"))) << "pass " << i << " stage " << type;
        ++stages;
      }
    }
    EXPECT_GE(stages, 2);
    EXPECT_EQ(ReadWarnings(log.Messages()), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, StageReads, ::testing::Values("GL3", "ES3"));

} // namespace

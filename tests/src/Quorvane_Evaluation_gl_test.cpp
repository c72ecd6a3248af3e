// Link failures on the real OpenGL ES 3 driver as a user meets them: a
// fragment stage written the way shader tutorials write them (an older
// version line, medium precision) does not link with the default
// document's vertex stage, whose uniforms are high precision. The message
// names the stages linked and where each declares the version or the
// uniform the driver names, so the user knows to look in the Vertex tab;
// the fragment stage's own declaration is marked.
#include "Quorvane.h"

#include "QVAppGLTestSupport.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageTextView.h"
#include "QVPass.h"
#include "QVRootView.h"
#include "QVShaderStage.h"

#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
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

} // namespace

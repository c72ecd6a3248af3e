// Shader evaluation of the application object on a scripted device: what is
// compiled, what becomes the stage's source, and how the error line and the
// log reach the stage editor.
#include "Quorvane.h"
#include "QVComputePass.h"
#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVEditorPassView.h"
#include "QVEditorShaderStageTextView.h"
#include "QVRootView.h"
#include "QVShaderStage.h"

#include "QVRenderTestSupport.h"
#include "qvtest_LogCapture.h"

#include "v/v_GUITabPanel.h"
#include "v/v_GUITextArea.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_Time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Evaluation : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    app->mRendererName = "GL3";
    app->mSupportedStages = (1u << v::ShaderStage::Vertex) | (1u << v::ShaderStage::Fragment);
    app->mRootView = new QVRootView;
    doc = new QVDocument();
    renderPass = doc->AddRenderPass();
    app->AddDocument(doc); // the application owns it now
  }
  QVEditorShaderStageView *Editor(QVPass *pass, int type) {
    for (std::size_t i = 0; i < doc->GetPasses().size(); ++i)
      if (doc->GetPasses()[i] == pass)
        return EditorAt(i, type);
    return nullptr;
  }
  QVEditorShaderStageView *EditorAt(std::size_t passIndex, int type) {
    auto *editor = dynamic_cast<QVEditorDocumentView *>(
        app->mRootView->mEditorTabPanel->GetTabView(app->mCurrentDocumentIndex));
    return editor != nullptr ? editor->GetStageView(passIndex, type) : nullptr;
  }
  std::string StoredSource(QVPass *pass, int type) {
    return v::Resources::GetInstance().GetShaderSource(
        pass->GetShaderStage(static_cast<std::size_t>(type))->GetShaderId(), "");
  }
  // The editor's message panel text, without the line feed the panel ends
  // every text with.
  static std::string Message(QVEditorShaderStageView *view) {
    const auto *text = dynamic_cast<QVEditorShaderStageTextView *>(view);
    std::string message = text != nullptr ? text->mMessagePanel->GetText() : "(no editor)";
    if (!message.empty() && message.back() == '\n')
      message.pop_back();
    return message;
  }
  // Types the text into the editor as an edit would leave it: changed.
  QVEditorShaderStageView *Edit(QVPass *pass, int type, const std::string &text) {
    QVEditorShaderStageView *view = Editor(pass, type);
    view->SetText(text);
    view->SetModified(true);
    return view;
  }

  QVDocument *doc = nullptr;
  QVPass *renderPass = nullptr;
};

TEST_F(Evaluation, ACompilingStageBecomesTheSourceOnceAndLosesItsMark) {
  QVEditorShaderStageView *view =
      Edit(renderPass, v::ShaderStage::Fragment, "void main() { /* new */ }\n");
  view->SetErrorLine(3);
  view->SetErrorLineEnabled(true);
  device->checkResult = true;
  device->checkLog = "0:1(1): warning: something";
  app->EvaluateShaders();
  ASSERT_EQ(device->checked.size(), 1u);
  EXPECT_EQ(device->checked[0].first, v::ShaderStage::Fragment);
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), "void main() { /* new */ }\n");
  EXPECT_FALSE(view->IsModified());
  EXPECT_EQ(view->GetTextArea()->mErrorLine, -1);
  EXPECT_FALSE(view->GetTextArea()->mShowErrorLine);
  EXPECT_EQ(Message(view), "0:1(1): warning: something");
  // Nothing changed since: nothing is compiled.
  app->EvaluateShaders();
  EXPECT_EQ(device->checked.size(), 1u);
}

// A stage that compiles alone is linked with the pass's other stages as they
// are stored; one that does not link keeps the old source and shows the
// program's log, its line marked like a compile error's.
TEST_F(Evaluation, AStageThatDoesNotLinkKeepsTheOldSourceAndShowsTheProgramLog) {
  const std::string vertex = StoredSource(renderPass, v::ShaderStage::Vertex);
  const std::string before = StoredSource(renderPass, v::ShaderStage::Fragment);
  QVEditorShaderStageView *view =
      Edit(renderPass, v::ShaderStage::Fragment, "in vec4 missing;\nvoid main() {}\n");
  device->checkResult = true;
  device->linkResult = false;
  device->linkLog = "error: 0:2: fragment shader input `missing' has no matching output";
  app->EvaluateShaders();
  ASSERT_EQ(device->linked.size(), 1u);
  EXPECT_EQ(device->linked[0][v::ShaderStage::Vertex], vertex);
  EXPECT_EQ(device->linked[0][v::ShaderStage::Fragment], "in vec4 missing;\nvoid main() {}\n");
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), before);
  // The driver's log, then the stages it linked (this back-end has no
  // vertex text).
  EXPECT_EQ(Message(view), device->linkLog + "\nStages linked: Fragment.");
  EXPECT_EQ(view->GetTextArea()->mErrorLine, 1);

  // A link log's other numbers belong to names and types: no line of its
  // own, so the mark stays where it was.
  device->linkLog = "error: vertex shader output `v_uv' declared as type `vec3', but fragment "
                    "shader input declared as type `vec4'";
  Edit(renderPass, v::ShaderStage::Fragment, "in vec4 v_uv;\nvoid main() {}\n");
  app->EvaluateShaders();
  EXPECT_EQ(Message(view), device->linkLog + "\nStages linked: Fragment.");
  EXPECT_EQ(view->GetTextArea()->mErrorLine, 1);

  // A link failure without any log still says so.
  device->linkLog.clear();
  Edit(renderPass, v::ShaderStage::Fragment, "void main() { /* b */ }\n");
  app->EvaluateShaders();
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), before);
  EXPECT_FALSE(Message(view).empty());

  // Once it links, the text is taken.
  device->linkResult = true;
  Edit(renderPass, v::ShaderStage::Fragment, "void main() { /* c */ }\n");
  app->EvaluateShaders();
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), "void main() { /* c */ }\n");
  EXPECT_EQ(device->linked.size(), 4u);
}

// Switching a stage changes which stages link without any edit: the pass's
// stored texts are linked once, in the next frame. A set that does not link
// (OpenGL ES refuses an evaluation stage without a control stage) shows on
// the stage the log names, with a warning; once the set links again, that
// mark goes.
TEST_F(Evaluation, ASwitchedSetOfStagesThatDoesNotLinkShowsOnTheStageTheLogNames) {
  app->mSupportedStages |= (1u << v::ShaderStage::TessControl) | (1u << v::ShaderStage::TessEval);
  QVEditorShaderStageView *evaluation = Editor(renderPass, v::ShaderStage::TessEval);
  ASSERT_NE(evaluation, nullptr);
  // Texts of the device's profile, as the pass draws them.
  for (int type : {v::ShaderStage::Vertex, v::ShaderStage::TessControl, v::ShaderStage::TessEval,
                   v::ShaderStage::Fragment}) {
    v::Resources::GetInstance().SetShaderSource(
        renderPass->GetShaderStage(static_cast<std::size_t>(type))->GetShaderId(),
        "void main() { /* stage " + std::to_string(type) + " */ }\n", "");
  }
  device->linkResult = false;
  device->linkLog = "error: GLSL ES requires non-separable programs containing a tessellation "
                    "evaluation shader to also be linked with a tessellation control shader";
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  renderPass->SetShaderStageEnabled(v::ShaderStage::TessEval, true);
  app->CheckSwitchedStages();
  ASSERT_EQ(device->linked.size(), 1u);
  EXPECT_EQ(device->linked[0][v::ShaderStage::TessEval], "void main() { /* stage 2 */ }\n");
  EXPECT_EQ(device->linked[0][v::ShaderStage::Fragment], "void main() { /* stage 4 */ }\n");
  EXPECT_TRUE(device->linked[0][v::ShaderStage::TessControl].empty());
  EXPECT_EQ(Message(evaluation), device->linkLog + "\nStages linked: Vertex, Tess.Eval, Fragment.");
  EXPECT_EQ(Message(Editor(renderPass, v::ShaderStage::Fragment)), "");
  bool warned = false;
  for (const std::string &line : log.Lines())
    warned = warned || (line.find("[W]") != std::string::npos &&
                        line.find("pass 0 does not link") != std::string::npos &&
                        line.find(device->linkLog) != std::string::npos);
  EXPECT_TRUE(warned);
  // Nothing changed since: the driver is not asked again.
  app->CheckSwitchedStages();
  EXPECT_EQ(device->linked.size(), 1u);

  // With the control stage the set links, and the mark goes.
  device->linkResult = true;
  renderPass->SetShaderStageEnabled(v::ShaderStage::TessControl, true);
  app->CheckSwitchedStages();
  ASSERT_EQ(device->linked.size(), 2u);
  EXPECT_EQ(device->linked[1][v::ShaderStage::TessControl], "void main() { /* stage 1 */ }\n");
  EXPECT_EQ(Message(evaluation), "");
}

// The scripted driver links a vertex and a fragment text when both or
// neither hold "vec4 a": their shared interface.
bool SameInterface(const std::array<std::string, v::ShaderStage::kCount> &sources) {
  const auto wide = [&](int type) {
    return sources[static_cast<std::size_t>(type)].find("vec4 a") != std::string::npos;
  };
  return wide(v::ShaderStage::Vertex) == wide(v::ShaderStage::Fragment);
}

// An interface two stages share changes one stage at a time, in either
// order: the first edit is refused with the link log and held; the second
// links with the held text, and both are stored, neither editor showing an
// error or a mark.
TEST_F(Evaluation, AHeldTextIsStoredWithTheEditOfAnotherStageThatLinksWithIt) {
  const struct {
    int first, second;
    const char *linked; // the stages with a text when the first is linked
  } orders[] = {{v::ShaderStage::Vertex, v::ShaderStage::Fragment, "Vertex"},
                {v::ShaderStage::Fragment, v::ShaderStage::Vertex, "Vertex, Fragment"}};
  device->checkResult = true;
  device->checkLog = "warning: compiled";
  device->linkRule = SameInterface;
  device->linkLog = "0:1(1): error: a declared as vec4 and vec3";
  int serial = 0;
  for (const auto &order : orders) {
    const std::string firstBefore = StoredSource(renderPass, order.first);
    const std::string firstText = "vec4 a; void main() { /* " + std::to_string(++serial) + " */ }\n";
    QVEditorShaderStageView *first = Edit(renderPass, order.first, firstText);
    app->EvaluateShaders();
    EXPECT_EQ(StoredSource(renderPass, order.first), firstBefore);
    EXPECT_EQ(Message(first),
              device->linkLog + "\nStages linked: " + std::string(order.linked) + ".");
    EXPECT_EQ(first->GetTextArea()->mErrorLine, 0);

    const std::string secondText = "vec4 a; void main() { /* " + std::to_string(++serial) + " */ }\n";
    QVEditorShaderStageView *second = Edit(renderPass, order.second, secondText);
    app->EvaluateShaders();
    ASSERT_FALSE(device->linked.empty());
    EXPECT_EQ(device->linked.back()[static_cast<std::size_t>(order.first)], firstText);
    EXPECT_EQ(StoredSource(renderPass, order.first), firstText);
    EXPECT_EQ(StoredSource(renderPass, order.second), secondText);
    for (QVEditorShaderStageView *view : {first, second}) {
      EXPECT_EQ(Message(view), "warning: compiled");
      EXPECT_EQ(view->GetTextArea()->mErrorLine, -1);
      EXPECT_FALSE(view->GetTextArea()->mShowErrorLine);
      EXPECT_EQ(view->GetHeldText(), nullptr);
    }
    // Back to the narrow interface for the other order, both at once.
    Edit(renderPass, v::ShaderStage::Vertex, "vec3 a; void main() {}\n");
    Edit(renderPass, v::ShaderStage::Fragment, "vec3 a; void main() {}\n");
    app->EvaluateShaders();
    ASSERT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), "vec3 a; void main() {}\n");
  }
}

// A held text waits, and does not stand in the way of edits that link
// without it; edited again so that it no longer compiles, it is no longer
// held.
TEST_F(Evaluation, AHeldTextNeitherBlocksOtherEditsNorOutlivesItsNextEdit) {
  device->checkResult = true;
  device->linkRule = SameInterface;
  const std::string vertexBefore = StoredSource(renderPass, v::ShaderStage::Vertex);
  QVEditorShaderStageView *vertex =
      Edit(renderPass, v::ShaderStage::Vertex, "vec4 a; void main() {}\n");
  app->EvaluateShaders();
  ASSERT_NE(vertex->GetHeldText(), nullptr);

  // A fragment edit that links only with the stored vertex text.
  Edit(renderPass, v::ShaderStage::Fragment, "void main() { /* body */ }\n");
  app->EvaluateShaders();
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), "void main() { /* body */ }\n");
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Vertex), vertexBefore);
  EXPECT_NE(vertex->GetHeldText(), nullptr);

  // The held vertex text edited into one that does not compile.
  device->checkResult = false;
  Edit(renderPass, v::ShaderStage::Vertex, "vec4 a; void main() {\n");
  app->EvaluateShaders();
  EXPECT_EQ(vertex->GetHeldText(), nullptr);
  device->checkResult = true;
  Edit(renderPass, v::ShaderStage::Fragment, "vec4 a; void main() {}\n");
  app->EvaluateShaders();
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Vertex), vertexBefore);
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), "void main() { /* body */ }\n");
}

// Once a set links, an edit that keeps its stage's link interface (a body
// change) is stored without asking the driver while the other stages are
// the texts that linked; a changed interface, another stage's text stored
// around the evaluation (as a save stores a text that may not compile), or
// another device has it checked.
TEST_F(Evaluation, TheLinkCheckIsSkippedWhileTheInterfacesStayAsTheyLinked) {
  device->checkResult = true;
  const char *texts[] = {
      "uniform float t; out vec4 c; void main() { c = vec4(t); }\n",
      // The body alone: skipped.
      "uniform float t; out vec4 c; void main() { c = vec4(t * 2.0, 0.0, 0.0, 1.0); }\n",
      "uniform float t; out vec4 c; void main() { c = vec4(t * 3.0); } // note\n",
  };
  for (const char *text : texts) {
    Edit(renderPass, v::ShaderStage::Fragment, text);
    app->EvaluateShaders();
    EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), text);
    EXPECT_EQ(device->linked.size(), 1u) << text;
  }
  // A new uniform: asked, and refused.
  device->linkResult = false;
  const std::string added = "uniform float t; uniform vec2 r; out vec4 c; void main() { c = vec4(t); }\n";
  Edit(renderPass, v::ShaderStage::Fragment, added);
  app->EvaluateShaders();
  EXPECT_EQ(device->linked.size(), 2u);
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), texts[2]);
  // The body edit of a text that linked still skips.
  Edit(renderPass, v::ShaderStage::Fragment, texts[1]);
  app->EvaluateShaders();
  EXPECT_EQ(device->linked.size(), 2u);
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), texts[1]);
  // The vertex stage's text stored behind the evaluation's back: asked.
  const std::string vertexId = renderPass->GetShaderStage(v::ShaderStage::Vertex)->GetShaderId();
  v::Resources::GetInstance().SetShaderSource(vertexId, "void main() { broken\n", "");
  Edit(renderPass, v::ShaderStage::Fragment, texts[0]);
  app->EvaluateShaders();
  EXPECT_EQ(device->linked.size(), 3u);
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), texts[1]);
  // A set that linked on another device (by name): asked.
  device->linkResult = true;
  Edit(renderPass, v::ShaderStage::Fragment, texts[2]);
  app->EvaluateShaders();
  ASSERT_EQ(device->linked.size(), 4u);
  auto *passView = dynamic_cast<QVEditorDocumentView *>(
                       app->mRootView->mEditorTabPanel->GetTabView(app->mCurrentDocumentIndex))
                       ->GetPassView(0);
  passView->mLinkedDevice = "ES3";
  device->linkResult = false;
  Edit(renderPass, v::ShaderStage::Fragment, texts[0]);
  app->EvaluateShaders();
  EXPECT_EQ(device->linked.size(), 5u);
  EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), texts[2]);
}

// A compute pass has nothing to link its one stage with.
TEST_F(Evaluation, AComputeStageIsNotLinkChecked) {
  doc = new QVDocument();
  QVPass *compute = doc->AddComputePass();
  app->AddDocument(doc);
  app->SelectDocument(app->GetDocuments().size() - 1);
  device->checkResult = true;
  device->linkResult = false;
  Edit(compute, v::ShaderStage::Compute, "void main() {}\n");
  app->EvaluateShaders();
  EXPECT_EQ(device->checked.size(), 1u);
  EXPECT_TRUE(device->linked.empty());
}

TEST_F(Evaluation, AFailingStageKeepsTheSourceAndMarksTheNamedLine) {
  const std::string before = StoredSource(renderPass, v::ShaderStage::Fragment);
  const struct {
    bool mark;
    const char *log;
    std::int32_t line;
    bool shown;
  } cases[] = {
      {true, "ERROR: 0:7: 'x' : undeclared identifier", 6, true},
      {false, "ERROR: 0:7: 'x' : undeclared identifier", 6, false},
      {true, "0:3(12): error: syntax error", 2, true},
      // No line named: the previous mark stays.
      {true, "ERROR: 0:0: empty source string!", 2, true},
      {true, "0:0(10): error: main missing", 2, true},
      // No error at all: the mark goes.
      {true, "warning only", -1, false},
  };
  QVEditorShaderStageView *view = Editor(renderPass, v::ShaderStage::Fragment);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    app->mMarkErrorLine = c.mark;
    device->checkLog = c.log;
    Edit(renderPass, v::ShaderStage::Fragment, "broken");
    app->EvaluateShaders();
    EXPECT_EQ(view->GetTextArea()->mErrorLine, c.line);
    EXPECT_EQ(view->GetTextArea()->mShowErrorLine, c.shown);
    EXPECT_EQ(Message(view), c.log);
    EXPECT_EQ(StoredSource(renderPass, v::ShaderStage::Fragment), before);
    EXPECT_FALSE(view->IsModified());
  }
}

// After a back-end switch an editor shows the new profile's text, or none
// when the new back-end cannot run its stage (a geometry stage on a device
// without one) or the stage has no text for it: the mark and log the old
// back-end's compile left there must go, while an editor being edited keeps
// its own.
TEST_F(Evaluation, ASwitchClearsTheOldMarkOfAStageWithoutATextOnTheNewBackEnd) {
  renderPass->SetShaderStageEnabled(v::ShaderStage::Geometry, true);
  ASSERT_TRUE(renderPass->IsShaderStageEnabled(v::ShaderStage::Geometry));
  v::Resources::GetInstance().SetShaderSource(
      renderPass->GetShaderStage(v::ShaderStage::Vertex)->GetShaderId(), "", "");
  device->checkResult = true;
  device->linkResult = true;
  const struct {
    int type;
    bool edited;
    bool cleared;
  } cases[] = {
      {v::ShaderStage::Geometry, false, true}, // the device runs no geometry stage
      {v::ShaderStage::Vertex, false, true},   // no text for this profile
      {v::ShaderStage::Geometry, true, false}, // the user's edit is the evaluation's
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    QVEditorShaderStageView *view = Editor(renderPass, c.type);
    ASSERT_NE(view, nullptr);
    view->SetErrorLine(14);
    view->SetErrorLineEnabled(true);
    view->SetMessage("0:15(1): error: syntax error");
    view->SetModified(c.edited);
    app->mUncheckedDocument = doc->GetSerial();
    app->mUncheckedDocumentDrawn = true;
    app->mUncheckedAfterSwitch = true;
    app->CheckOpenedDocument();
    EXPECT_EQ(view->GetTextArea()->mErrorLine, c.cleared ? -1 : 14);
    EXPECT_EQ(view->GetTextArea()->mShowErrorLine, !c.cleared);
    EXPECT_EQ(Message(view), c.cleared ? "" : "0:15(1): error: syntax error");
    view->SetModified(false);
  }
}

TEST_F(Evaluation, AComputeStageGetsItsLocalSizeOnTheOpenGLFamilyOnly) {
  // A document of one compute pass, made current.
  doc = new QVDocument();
  auto *compute = static_cast<QVComputePass *>(doc->AddComputePass());
  compute->SetThreads(8, 8, 1);
  app->AddDocument(doc);
  app->SelectDocument(app->GetDocuments().size() - 1);
  device->checkResult = true;
  const struct {
    const char *renderer;
    const char *expected;
  } cases[] = {
      {"GL3", "#version 430\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n"
              "#define LOCAL_SIZE_Z 1\n#line 2\nvoid main() {}\n"},
      {"ES3", "#version 430\n#define LOCAL_SIZE_X 8\n#define LOCAL_SIZE_Y 8\n"
              "#define LOCAL_SIZE_Z 1\n#line 2\nvoid main() {}\n"},
      {"DX9", "#version 430\nvoid main() {}\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.renderer);
    app->mRendererName = c.renderer;
    device->checked.clear();
    QVEditorShaderStageView *view =
        Edit(compute, v::ShaderStage::Compute, "#version 430\nvoid main() {}\n");
    app->EvaluateShaders();
    ASSERT_EQ(device->checked.size(), 1u);
    EXPECT_EQ(device->checked[0].first, v::ShaderStage::Compute);
    EXPECT_EQ(device->checked[0].second, c.expected);
    EXPECT_EQ(StoredSource(compute, v::ShaderStage::Compute), c.expected);
    // The editor keeps what the user typed.
    EXPECT_EQ(view->GetText(), "#version 430\nvoid main() {}\n");
  }
}

TEST_F(Evaluation, PreValidationFailureNeverAsksTheDevice) {
  app->mPreValidate = true;
  QVEditorShaderStageView *view =
      Edit(renderPass, v::ShaderStage::Fragment, "#version 330\nvoid main() { x = 1; }\n");
  device->checkResult = true;
  app->EvaluateShaders();
  EXPECT_TRUE(device->checked.empty());
  EXPECT_NE(Message(view).find("ERROR: 0:2:"), std::string::npos) << Message(view);
  EXPECT_EQ(view->GetTextArea()->mErrorLine, 1);
}

// The framework clock stands still at `now` (milliseconds) while it lives.
struct StoppedClock {
  static double &Now() {
    static double now = 0.0;
    return now;
  }
  static double Read() { return Now(); }
  explicit StoppedClock(double start) {
    Now() = start;
    v::SetClockSource(&Read);
  }
  ~StoppedClock() { v::SetClockSource(nullptr); }
};

TEST_F(Evaluation, FrameEvaluationFollowsTheMode) {
  app->mSupportedStages = 0x3f;
  device->checkResult = true;
  // Far beyond the construction time the evaluation times start at.
  StoppedClock clock(1.0e9);
  const auto frameAt = [&](double ms) {
    StoppedClock::Now() = 1.0e9 + ms;
    app->EvaluateForFrame();
    return device->checked.size();
  };
  const auto editAt = [&](double ms) {
    StoppedClock::Now() = 1.0e9 + ms;
    Edit(renderPass, v::ShaderStage::Fragment, "void main() { /* " + std::to_string(ms) + " */ }\n");
  };

  // Mode 2: a burst of edits 300 ms apart for 3 s evaluates nothing, then
  // once a little over 1 s after the last edit, and not again.
  app->mShaderEvalMode = 2;
  for (double t = 0; t <= 3000; t += 300) {
    editAt(t);
    EXPECT_EQ(frameAt(t + 150), 0u) << t;
  }
  EXPECT_EQ(frameAt(3000 + 1000), 0u);
  EXPECT_EQ(frameAt(3000 + 1001), 1u);
  EXPECT_EQ(frameAt(3000 + 2000), 1u);
  EXPECT_EQ(frameAt(9000), 1u);

  // Mode 0 never evaluates in the frame; mode 1 in the next frame, once.
  app->mShaderEvalMode = 0;
  editAt(10000);
  EXPECT_EQ(frameAt(20000), 1u);
  app->mShaderEvalMode = 1;
  EXPECT_EQ(frameAt(20001), 2u);
  EXPECT_EQ(frameAt(20002), 2u);
}

TEST_F(Evaluation, EvaluationPreferencesTakeEffectWhenDelivered) {
  v::Config &config = app->GetConfig();
  for (const int mode : {0, 2, 1}) {
    config.SetInt(v::Pref::ShaderEval, mode);
    app->GetNotificationQueue().Dispatch();
    EXPECT_EQ(app->mShaderEvalMode, mode);
  }
  for (const bool on : {true, false}) {
    config.SetBool(v::Pref::ShaderValidatePre, on);
    app->GetNotificationQueue().Dispatch();
    EXPECT_EQ(app->mPreValidate, on);
  }
  // A value that is no number is ignored.
  config.SetString(v::Pref::ShaderEval, "often");
  EXPECT_NO_THROW(app->GetNotificationQueue().Dispatch());
  EXPECT_EQ(app->mShaderEvalMode, 1);
}

} // namespace

// The document renderer against a context that records what reaches it:
// the order of a frame, previous-pass feeding, the output copies with and
// without anti-aliasing, all-compute documents, the combined image, the
// recorder hand-off and the clean uniforms at the end of a frame.

#include "QVRenderer.h"

#include "QVComputePass.h"
#include "QVEditorShaderStageTextView.h"
#include "QVRootView.h"
#include "QVParameterFloat1.h"
#include "QVParameterPrevFrame.h"
#include "QVParameterPrevPass.h"
#include "QVRecorder.h"
#include "QVRenderTestSupport.h"
#include "QVTextureCopy.h"

#include "v/v_GUITextArea.h"
#include "v/v_Notification.h"
#include "v/v_SyntaxHighlightingGLSL.h"
#include "v/v_NotificationQueue.h"
#include "v/v_VertexFormat.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using rendertest::Call;

class FakeRecorder : public QVRecorder {
public:
  void Start(const QVRecorderFrameSize &size) override { starts.push_back(size); }
  void Stop() override { ++stops; }
  bool AddFrame(v::Texture2D *texture) override {
    frames.push_back(texture);
    return accept;
  }
  std::vector<QVRecorderFrameSize> starts;
  int stops = 0;
  std::vector<v::Texture2D *> frames;
  bool accept = true;
};

class Renderer : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) {
      return;
    }
    device->Caps().SHADER_COMPUTE = true;
    MakeContext();
    // The queue preference changes are posted to, as the program has it.
    app->SetNotificationQueue(&requests);
    renderer = std::make_unique<QVRenderer>();
  }
  void TearDown() override {
    renderer.reset();
    if (app) {
      app->SetNotificationQueue(nullptr);
    }
    rendertest::RenderModelTest::TearDown();
  }

  // A document with one master render pass and nothing else.
  QVDocument &Plain() {
    document = std::make_unique<QVDocument>();
    document->AddRenderPass();
    return *document;
  }
  QVRenderPass *RenderPass(std::size_t index) const {
    return static_cast<QVRenderPass *>(document->GetPass(index));
  }
  // The draws whose colour target is the texture.
  std::vector<Call> DrawsInto(v::Texture2D *target) const {
    std::vector<Call> found;
    for (const Call &call : context->Of(Call::DRAW)) {
      if (call.color == target) {
        found.push_back(call);
      }
    }
    return found;
  }
  std::vector<Call> ClearsOf(v::Texture2D *target) const {
    std::vector<Call> found;
    for (const Call &call : context->Of(Call::CLEAR)) {
      if (call.color == target) {
        found.push_back(call);
      }
    }
    return found;
  }
  void Frame() { renderer->Render(*context, *document); }
  void SetPreference(const std::string &key, bool value) {
    app->GetConfig().SetBool(key, value);
    requests.Dispatch();
  }

  v::NotificationQueue requests;
  std::unique_ptr<QVRenderer> renderer;
};

TEST_F(Renderer, HandsItsQuadToRenderPassesWhileItLives) {
  const v::VertexFormat *format = renderer->GetVertexFormat();
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->GetAttributeCount(), 3u);
  EXPECT_EQ(format->GetAttribute(0)->name, "a_position");
  EXPECT_EQ(format->GetAttribute(1)->name, "a_normal");
  EXPECT_EQ(format->GetAttribute(2)->name, "a_texcoord");
  EXPECT_EQ(format->GetStride(0), 28);
  ASSERT_NE(renderer->GetQuad(), nullptr);
  EXPECT_EQ(renderer->GetQuad()->GetElementCount(), 6);
  const auto *vertices = static_cast<const float *>(renderer->GetQuad()->GetData());
  // The last vertex: the top-right corner with texture coordinate (1, 1).
  EXPECT_THAT(std::vector<float>(vertices + 35, vertices + 42),
              ::testing::ElementsAre(1, 1, 0, 0, 1, 1, 1));
  EXPECT_EQ(QVRenderPass::GetQuadFormat(), format);
  EXPECT_EQ(QVRenderPass::GetQuad(), renderer->GetQuad());

  renderer.reset();
  EXPECT_EQ(QVRenderPass::GetQuadFormat(), nullptr);
  EXPECT_EQ(QVRenderPass::GetQuad(), nullptr);
}

TEST_F(Renderer, EnabledPassesDrawInOrderAndTheLastRenderPassBecomesTheOutput) {
  Plain();
  document->AddRenderPass();
  document->AddRenderPass();
  RenderPass(1)->SetEnabled(false);
  const int frameBefore = document->frameNumber;

  Frame();

  // Pass A, then C; B is skipped.
  std::vector<v::Texture2D *> drawnPasses;
  for (const Call &call : context->Of(Call::DRAW)) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (call.target == RenderPass(i)->GetRenderTarget()) {
        drawnPasses.push_back(RenderPass(i)->GetColorTexture());
      }
    }
  }
  EXPECT_THAT(drawnPasses, ::testing::ElementsAre(RenderPass(0)->GetColorTexture(),
                                                  RenderPass(2)->GetColorTexture()));

  // C's colour goes straight into the master image, over the whole of it
  // (so it needs no clear first); nothing reads the previous frame, so
  // nothing is copied out of the master image.
  v::Texture2D *master = document->GetMasterTexture();
  EXPECT_TRUE(ClearsOf(master).empty());
  const std::vector<Call> intoMaster = DrawsInto(master);
  ASSERT_EQ(intoMaster.size(), 1u);
  EXPECT_EQ(intoMaster[0].texture0, RenderPass(2)->GetColorTexture());
  EXPECT_FALSE(intoMaster[0].state.blend.enabled);
  EXPECT_EQ(intoMaster[0].viewport,
            (v::RenderContext::Viewport{0, 0, master->GetWidth(), master->GetHeight()}));
  EXPECT_EQ(context->calls.back().color, master);
  // Each pass drew into its colour texture: two clears, two draws, one copy.
  EXPECT_EQ(context->Of(Call::CLEAR).size(), 2u);
  EXPECT_EQ(context->Of(Call::DRAW).size(), 3u);
  EXPECT_EQ(document->frameNumber, frameBefore + 1);
}

TEST_F(Renderer, AnAllComputeDocumentDispatchesAndClearsItsOutput) {
  document = std::make_unique<QVDocument>();
  document->AddComputePass();
  document->AddComputePass();
  document->clearColor = {0.25f, 0.5f, 0.75f, 1.0f};

  Frame();

  EXPECT_EQ(context->Of(Call::DISPATCH).size(), 2u);
  EXPECT_TRUE(context->Of(Call::DRAW).empty());
  const std::vector<Call> clears = context->Of(Call::CLEAR);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].color, document->GetMasterTexture());
  EXPECT_EQ(clears[0].clear.color, document->clearColor);
}

// The master image holds the last frame's output until this frame's output
// replaces it: the first pass of a frame that reads the previous frame has
// it copied into the previous-frame texture, once; a frame where nothing
// reads it copies nothing.
TEST_F(Renderer, ThePreviousFrameIsCopiedOutOfTheMasterImageBeforeTheFirstPassThatReadsIt) {
  struct Case {
    const char *name;
    bool templatesRead;  // the compiler keeps the templates' prevFrame
    bool secondReads;    // the second render pass reads one of its own
    bool secondEnabled;
    bool computeHoldsIt; // a compute pass before them holds one
    int copies;          // per frame
    int before;          // the call after the copy: 0 the first pass's clear,
                         // 1 the second pass's clear, 2 the dispatch
  };
  const Case cases[] = {
      {"declared but unused", false, false, true, false, 0, 0},
      {"read by both passes", true, true, true, false, 1, 0},
      {"read by the second pass only", false, true, true, false, 1, 1},
      {"read only by a disabled pass", false, true, false, false, 0, 0},
      {"held by a compute pass first", false, false, true, true, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    document = std::make_unique<QVDocument>();
    if (c.computeHoldsIt) {
      QVPass *compute = document->AddComputePass();
      compute->AddParameter(new QVParameterPrevFrame("Previous", "computePrev", document.get()));
    }
    QVPass *first = document->AddRenderPass();
    QVPass *second = document->AddRenderPass();
    second->SetEnabled(c.secondEnabled);
    if (c.secondReads) {
      second->GetShaderStage(v::ShaderStage::Fragment)
          ->AddParameter(new QVParameterPrevFrame("Previous", "secondPrev", document.get()));
    }
    context->unused.clear();
    if (!c.templatesRead) {
      context->unused.insert("prevFrame");
    }
    for (int frame = 0; frame < 2; ++frame) {
      context->calls.clear();
      Frame();
      v::Texture2D *previous = document->FindPreviousFrameTexture();
      ASSERT_NE(previous, nullptr);
      const std::vector<Call> copies = DrawsInto(previous);
      ASSERT_EQ(copies.size(), static_cast<std::size_t>(c.copies));
      if (c.copies == 0) {
        continue;
      }
      EXPECT_EQ(copies[0].texture0, document->GetMasterTexture());
      // Right before the work of the first pass that reads it.
      std::size_t at = 0;
      while (at < context->calls.size() && context->calls[at].color != previous) {
        ++at;
      }
      ASSERT_LT(at + 1, context->calls.size());
      const Call &next = context->calls[at + 1];
      if (c.before == 2) {
        EXPECT_EQ(next.kind, Call::DISPATCH);
      } else {
        EXPECT_EQ(next.kind, Call::CLEAR);
        QVPass *reader = c.before == 0 ? first : second;
        EXPECT_EQ(next.color, static_cast<QVRenderPass *>(reader)->GetColorTexture());
      }
      // The parameters sample that texture, not the master image.
      v::ShaderParameters *fragment =
          first->GetShaderStage(v::ShaderStage::Fragment)->GetShaderParameters();
      EXPECT_EQ(fragment->GetParameter("prevFrame")->GetTexture(), previous);
    }
  }
}

TEST_F(Renderer, PreviousPassParametersWithoutALinkSampleTheLastRenderPassBeforeThem) {
  Plain();
  document->AddComputePass();
  document->AddRenderPass();
  QVRenderPass *first = RenderPass(0);
  QVRenderPass *third = RenderPass(2);
  auto previousOf = [](QVPass *pass, int stage) {
    for (QVParameter *parameter : pass->GetShaderStage(stage)->GetParameters()) {
      if (auto *previous = dynamic_cast<QVParameterPrevPass *>(parameter)) {
        return previous;
      }
    }
    return static_cast<QVParameterPrevPass *>(nullptr);
  };
  QVParameterPrevPass *ofFirst = previousOf(first, v::ShaderStage::Fragment);
  QVParameterPrevPass *ofCompute = previousOf(document->GetPass(1), v::ShaderStage::Compute);
  QVParameterPrevPass *ofThird = previousOf(third, v::ShaderStage::Fragment);
  ASSERT_TRUE(ofFirst && ofCompute && ofThird);
  // A depth choice on a pass-level parameter, and a linked one left alone.
  auto *depth = new QVParameterPrevPass("Depth", "prevDepth", document.get());
  depth->SetAttachment(false);
  third->AddParameter(depth);
  auto *linked = new QVParameterPrevPass("Linked", "linked", document.get());
  linked->SetRenderPass(third);
  first->AddParameter(linked);
  ofFirst->SetTexture(third->GetColorTexture());

  Frame();

  EXPECT_EQ(ofFirst->GetUniform()->GetTexture(), nullptr);
  EXPECT_EQ(ofCompute->GetUniform()->GetTexture(), first->GetColorTexture());
  // The compute pass never becomes the last pass.
  EXPECT_EQ(ofThird->GetUniform()->GetTexture(), first->GetColorTexture());
  EXPECT_EQ(depth->GetUniform()->GetTexture(), first->GetDepthTexture());
  EXPECT_EQ(linked->GetUniform()->GetTexture(), third->GetColorTexture());
  // What the third pass drew with.
  v::ShaderParameters *values =
      third->GetShaderStage(v::ShaderStage::Fragment)->GetShaderParameters();
  EXPECT_EQ(values->GetParameter("prevPass")->GetTexture(), first->GetColorTexture());
}

TEST_F(Renderer, ADocumentLevelPreviousPassReachesThePassItWasFedFor) {
  Plain();
  document->AddRenderPass();
  auto *previous = new QVParameterPrevPass("Previous", "documentPrev", document.get());
  document->AddParameter(previous);

  Frame();

  v::ShaderParameters *second =
      RenderPass(1)->GetShaderStage(v::ShaderStage::Fragment)->GetShaderParameters();
  ASSERT_NE(second->GetParameter("documentPrev"), nullptr);
  EXPECT_EQ(second->GetParameter("documentPrev")->GetTexture(), RenderPass(0)->GetColorTexture());
}

TEST_F(Renderer, TheOutputGoesThroughTheAntiAliasingShaderOnlyWhileItIsOn) {
  Plain();
  document->SetSize(320, 200);
  ASSERT_NE(renderer->GetFXAAParameters(), nullptr);
  const struct { bool on; } cases[] = {{false}, {true}, {false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.on);
    SetPreference("output.aa", c.on);
    EXPECT_EQ(renderer->IsAntialiasing(), c.on);
    context->calls.clear();
    Frame();
    const std::vector<Call> intoMaster = DrawsInto(document->GetMasterTexture());
    ASSERT_EQ(intoMaster.size(), 1u);
    EXPECT_EQ(intoMaster[0].texture0, RenderPass(0)->GetColorTexture());
    v::ShaderParameters *fragment = intoMaster[0].state.parameters[v::ShaderStage::Fragment];
    if (c.on) {
      EXPECT_EQ(fragment, renderer->GetFXAAParameters());
      const auto *resolution =
          reinterpret_cast<const float *>(fragment->GetParameter("fs_pcs.resolution")->GetData());
      EXPECT_FLOAT_EQ(resolution[0], 320.0f);
      EXPECT_FLOAT_EQ(resolution[1], 200.0f);
    } else {
      EXPECT_EQ(fragment, QVTextureCopy::GetInstance().GetCopyParameters());
    }
  }
}

TEST_F(Renderer, TheCombinedImageIsComposedOnlyInTheFrameItWasAskedFor) {
  Plain();
  v::Texture2D *combined = document->GetCombinedTexture();
  v::Texture2D *editor = document->GetEditorTexture();

  // Asked for another frame, or only the editor image: untouched.
  document->combinedImageFrame = document->frameNumber + 1;
  document->editorImageFrame = document->frameNumber;
  Frame();
  EXPECT_TRUE(DrawsInto(combined).empty());
  EXPECT_TRUE(ClearsOf(combined).empty());

  context->calls.clear();
  document->combinedImageFrame = document->frameNumber;
  Frame();
  const std::vector<Call> draws = DrawsInto(combined);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].texture0, document->GetMasterTexture());
  EXPECT_FALSE(draws[0].state.blend.enabled);
  EXPECT_EQ(draws[1].texture0, editor);
  const v::BlendState &blend = draws[1].state.blend;
  EXPECT_TRUE(blend.enabled);
  EXPECT_EQ(blend.srcColor, v::SrcBlendFactor::ONE);
  EXPECT_EQ(blend.dstColor, v::DstBlendFactor::ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(blend.srcAlpha, v::SrcBlendFactor::ONE);
  EXPECT_EQ(blend.dstAlpha, v::DstBlendFactor::ONE);
  EXPECT_EQ(blend.colorEquation, v::BlendEquation::ADD);
  EXPECT_EQ(blend.alphaEquation, v::BlendEquation::ADD);
}

// The editor image is drawn by a copy of the shown stage's editor: same
// text, cursor, error mark and selection, at the output's size, over a
// transparent clear. A document without an editor keeps its image.
TEST_F(Renderer, TheEditorImageCopiesTheShownEditorInTheFramesItIsAskedFor) {
  app->mRootView = new QVRootView;
  app->AddDocument(QVDocument::CreateDefault());
  QVDocument *current = app->GetCurrentDocument();
  current->SetSize(64, 48);
  auto *view = dynamic_cast<QVEditorShaderStageTextView *>(app->GetCurrentStageView(current));
  ASSERT_NE(view, nullptr);
  v::GUITextArea &source = *view->GetTextArea();
  source.SetText("first\nsecond line\nthird\n");
  // Selected backwards: the cursor at the selection's start.
  source.SetSelectionRange({{2, 0}, {4, 1}, 1});
  source.mCursorWidth = 3.0f;
  source.mShowErrorLine = true;
  source.mErrorLine = 2;
  v::Texture2D *editor = current->GetEditorTexture();

  // Not asked for this frame: untouched.
  current->editorImageFrame = current->frameNumber + 1;
  renderer->Render(*context, *current);
  EXPECT_TRUE(ClearsOf(editor).empty());
  EXPECT_EQ(renderer->GetEditorTextArea()->GetText(), "\n");

  current->editorImageFrame = current->frameNumber;
  renderer->Render(*context, *current);
  const v::GUITextArea &copy = *renderer->GetEditorTextArea();
  EXPECT_EQ(copy.GetText(), source.GetText());
  EXPECT_EQ(copy.GetCursorOffset(), 2u);
  const v::TextRange selection = copy.GetSelection();
  EXPECT_EQ(selection.start, (v::TextPosition{2, 0}));
  EXPECT_EQ(selection.end, (v::TextPosition{4, 1}));
  EXPECT_EQ(selection.direction, 1);
  EXPECT_EQ(copy.mCursorWidth, 3.0f);
  EXPECT_TRUE(copy.mShowErrorLine);
  EXPECT_EQ(copy.mErrorLine, 2);
  EXPECT_EQ(copy.frame, glm::vec4(0.0f, 0.0f, 64.0f, 48.0f));
  const std::vector<Call> clears = ClearsOf(editor);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].clear.color, (std::array<float, 4>{0, 0, 0, 0}));

  // The combined image asks for it too; without an editor view it stays.
  context->calls.clear();
  current->combinedImageFrame = current->frameNumber;
  renderer->Render(*context, *current);
  EXPECT_EQ(ClearsOf(editor).size(), 1u);
  context->calls.clear();
  auto other = std::unique_ptr<QVDocument>(QVDocument::CreateDefault());
  other->editorImageFrame = other->frameNumber;
  renderer->Render(*context, *other);
  EXPECT_TRUE(ClearsOf(other->GetEditorTexture()).empty());
}

// The copy follows the editor's look: the font size as stored when it is
// made, at least 8 when it changes; the other keys as the editors read them.
TEST_F(Renderer, TheEditorImageFollowsTheEditorPreferences) {
  app->GetConfig().SetInt("editor.font.size", 6);
  app->GetConfig().SetBool("editor.code.highlight", true);
  app->mHighlighterGLSL = std::make_unique<v::SyntaxHighlightingGLSL>();
  renderer = std::make_unique<QVRenderer>();
  const v::GUITextArea &copy = *renderer->GetEditorTextArea();
  EXPECT_EQ(copy.mFontSize, 6);
  EXPECT_TRUE(copy.mFocused) << "draws its cursor";

  app->GetConfig().SetInt("editor.font.size", 7);
  requests.Dispatch();
  EXPECT_EQ(copy.mFontSize, 8);
  app->GetConfig().SetInt("editor.font.size", 20);
  requests.Dispatch();
  EXPECT_EQ(copy.mFontSize, 20);

  EXPECT_EQ(copy.mHighlighter, app->mHighlighterGLSL.get());
  SetPreference("editor.code.highlight", false);
  EXPECT_EQ(copy.mHighlighter, nullptr);
  SetPreference("editor.wordWrap", true);
  EXPECT_TRUE(copy.mWordWrap);
  SetPreference("editor.gutter", false);
  EXPECT_FALSE(copy.mShowGutter);
  app->GetConfig().SetString("editor.text.shadow.color", "#FF0000FF");
  requests.Dispatch();
  EXPECT_EQ(copy.mTextShadowColor, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  app->GetConfig().SetInt("editor.padding.left", 9);
  requests.Dispatch();
  EXPECT_EQ(copy.mPadding.left, 9.0f);
}

TEST_F(Renderer, AfterAFrameNoUniformOfTheDocumentIsDirty) {
  document.reset(QVDocument::CreateDefault());
  document->AddComputePass();
  document->AddRenderPass();
  auto *value = new QVParameterFloat1("Value", "value");
  RenderPass(0)->AddParameter(value);
  document->GetPass(1)->SetEnabled(false); // the compute pass

  Frame();

  std::vector<std::string> dirty;
  auto check = [&dirty](const std::vector<QVParameter *> &list) {
    for (const QVParameter *parameter : list) {
      for (std::size_t i = 0; i < parameter->GetUniformCount(); ++i) {
        if (parameter->GetUniform(i)->IsDirty()) {
          dirty.push_back(parameter->GetUniform(i)->GetName());
        }
      }
    }
  };
  check(document->GetParameters());
  std::size_t count = document->GetParameters().size();
  for (const QVPass *pass : document->GetPasses()) {
    check(pass->GetParameters());
    count += pass->GetParameters().size();
    for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type) {
      if (const QVShaderStage *stage = pass->GetShaderStage(type)) {
        check(stage->GetParameters());
        count += stage->GetParameters().size();
      }
    }
  }
  EXPECT_GT(count, 10u);
  EXPECT_THAT(dirty, ::testing::IsEmpty());
}

TEST_F(Renderer, RecordingStartsOnceAndEndsWhenTheRecorderRefusesAFrame) {
  app->AddDocument(QVDocument::CreateDefault());
  QVDocument *current = app->GetCurrentDocument();
  current->SetSize(64, 48);
  FakeRecorder recorder;

  // Without a recorder nothing happens.
  renderer->SetRecording(true);
  EXPECT_FALSE(renderer->IsRecording());

  renderer->SetRecorder(&recorder);
  renderer->SetRecording(true);
  renderer->SetRecording(true);
  EXPECT_TRUE(renderer->IsRecording());
  ASSERT_EQ(recorder.starts.size(), 1u);
  EXPECT_EQ(recorder.starts[0].width, 64);
  EXPECT_EQ(recorder.starts[0].height, 48);
  EXPECT_EQ(recorder.starts[0].channels, 3);

  renderer->Render(*context, *current);
  renderer->Render(*context, *current);
  EXPECT_THAT(recorder.frames,
              ::testing::ElementsAre(current->GetMasterTexture(), current->GetMasterTexture()));
  EXPECT_EQ(recorder.stops, 0);

  recorder.accept = false;
  renderer->Render(*context, *current);
  EXPECT_FALSE(renderer->IsRecording());
  EXPECT_EQ(recorder.stops, 1);
  renderer->Render(*context, *current);
  EXPECT_EQ(recorder.frames.size(), 3u);

  // Stopping a stopped recording does nothing; a started one stops once.
  renderer->SetRecording(false);
  EXPECT_EQ(recorder.stops, 1);
  recorder.accept = true;
  renderer->SetRecording(true);
  renderer->SetRecording(false);
  renderer->SetRecording(false);
  EXPECT_EQ(recorder.starts.size(), 2u);
  EXPECT_EQ(recorder.stops, 2);
}

} // namespace

// The stand-in stage editor and document editor: what the stage editor sets
// up on its text areas, how the preferences feed the source area, the
// message panel's visibility, invalid UTF-8, storing the source; and the
// document editor's tabs.
#include "QVEditorDocumentView.h"
#include "QVEditorShaderStageTextView.h"

#include "QVRenderTestSupport.h"
#include "QVStrings.h"

#include "v/v_CodeCompletion.h"
#include "v/v_GUITextArea.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_SyntaxHighlightingGLSL.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

class StageEditor : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
      return;
    v::SetDefaultPreferences(app->GetConfig());
    doc.reset(new QVDocument());
    pass = doc->AddRenderPass();
    SetSource(v::ShaderStage::Fragment, "void main() {}\n");
  }
  void TearDown() override {
    doc.reset();
    rendertest::RenderModelTest::TearDown();
  }
  std::string Id(int type) const {
    return pass->GetShaderStage(static_cast<std::size_t>(type))->GetShaderId();
  }
  void SetSource(int type, const std::string &text) {
    v::Resources::GetInstance().SetShaderSource(Id(type), text, "FAKE");
  }
  void Deliver() { app->GetNotificationQueue().Dispatch(); }

  std::unique_ptr<QVDocument> doc;
  QVPass *pass = nullptr;
};

TEST_F(StageEditor, SetsUpItsAreasAndShowsTheStageSource) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    pass->GetShaderStage(v::ShaderStage::Fragment)->locked = locked;
    auto *view = new QVEditorShaderStageTextView(pass, v::ShaderStage::Fragment);
    const v::GUITextArea &source = *view->sourceArea;
    EXPECT_TRUE(source.mCommentToggleEnabled);
    EXPECT_EQ(source.mCommentPrefix, "//");
    EXPECT_TRUE(source.mAutoIndent);
    EXPECT_TRUE(source.mDuplicateEnabled);
    EXPECT_TRUE(source.mSmartHome);
    EXPECT_EQ(source.mEditable, !locked);
    EXPECT_FALSE(view->messageArea->mEditable);
    EXPECT_FALSE(view->messageArea->mUndoStack.enabled);
    EXPECT_EQ(view->GetText(), "void main() {}\n");
    // Loading is no edit.
    EXPECT_FALSE(view->IsSourceChanged());
    view->Release();
  }
}

TEST_F(StageEditor, InvalidUtf8IsReplacedAndLoggedOnce) {
  SetSource(v::ShaderStage::Fragment, "a\xff" "b\n");
  qvtest::LogCapture::Get().Clear();
  auto *view = new QVEditorShaderStageTextView(pass, v::ShaderStage::Fragment);
  EXPECT_EQ(view->GetText(), "a\xEF\xBF\xBD" "b\n");
  view->SetText("\xc3(\n");
  EXPECT_EQ(view->GetText(), "\xEF\xBF\xBD(\n");
  const auto lines = qvtest::LogCapture::Get().Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string &l) {
                            return l.find("not valid UTF-8") != std::string::npos;
                          }),
            1);
  view->Release();
}

TEST_F(StageEditor, PreferencesFeedTheSourceArea) {
  auto *view = new QVEditorShaderStageTextView(pass, v::ShaderStage::Fragment);
  const v::GUITextArea &area = *view->sourceArea;
  v::Config &config = app->GetConfig();
  const struct {
    const char *what;
    std::function<void()> set;
    std::function<bool()> check;
  } cases[] = {
      {"font size at least 8", [&] { config.SetInt(v::Pref::EditorFontSize, 4); },
       [&] { return area.mFontSize == 8; }},
      {"font size", [&] { config.SetInt(v::Pref::EditorFontSize, 18); },
       [&] { return area.mFontSize == 18; }},
      {"tab size at most 16", [&] { config.SetInt(v::Pref::EditorTabSize, 40); },
       [&] { return area.mTabSize == 16u; }},
      {"tab size at least 1", [&] { config.SetInt(v::Pref::EditorTabSize, 0); },
       [&] { return area.mTabSize == 1u; }},
      {"word wrap", [&] { config.SetBool(v::Pref::EditorWordWrap, true); },
       [&] { return area.mWordWrap; }},
      {"line numbers", [&] { config.SetBool(v::Pref::EditorGutterLineNumbers, false); },
       [&] { return !area.mShowLineNumbers; }},
      {"error line colour", [&] { config.SetString(v::Pref::EditorLineErrorColor, "00FF0080"); },
       [&] { return area.mErrorLineColor == glm::vec4(0.0f, 1.0f, 0.0f, 128.0f / 255.0f); }},
      {"one padding side, the others kept",
       [&] { config.SetInt(v::Pref::EditorPaddingTop, 7); },
       [&] {
         return area.mPadding.top == 7.0f && area.mPadding.left == 2.0f &&
                area.mPadding.bottom == 0.0f;
       }},
      {"both scroll-bar modes", [&] { config.SetInt(v::Pref::EditorScrollH, 2); },
       [&] { return area.mScrollbarModeH == 2 && area.mScrollbarModeV == 0; }},
      {"highlighter off", [&] { config.SetBool(v::Pref::EditorCodeHighlight, false); },
       [&] { return area.mHighlighter == nullptr; }},
      {"background only in split modes", [&] { config.SetInt(v::Pref::GeneralDisplayMode, 1); },
       [&] { return view->backgroundColor.a == 1.0f; }},
      {"transparent again in mode 0", [&] { config.SetInt(v::Pref::GeneralDisplayMode, 0); },
       [&] { return view->backgroundColor.a == 0.0f; }},
      {"evaluation on marks the source changed", [&] { config.SetInt(v::Pref::ShaderEval, 0);
         Deliver(); config.SetInt(v::Pref::ShaderEval, 2); },
       [&] { return view->IsSourceChanged(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    Deliver();
    EXPECT_TRUE(c.check());
  }
  view->Release();
}

TEST_F(StageEditor, HighlighterAndCompletionAreTheApplicationsWhileSwitchedOn) {
  v::SyntaxHighlightingGLSL glsl;
  v::CodeCompletion words("GL");
  app->mHighlighter = &glsl;
  app->mCompletion = &words;
  auto *view = new QVEditorShaderStageTextView(pass, v::ShaderStage::Fragment);
  EXPECT_EQ(view->sourceArea->mHighlighter, &glsl);
  EXPECT_EQ(view->sourceArea->mCompletion, &words);
  app->GetConfig().SetBool(v::Pref::EditorCodeHighlight, false);
  Deliver();
  EXPECT_EQ(view->sourceArea->mHighlighter, nullptr);
  EXPECT_EQ(view->sourceArea->mCompletion, &words);
  app->GetConfig().SetBool(v::Pref::EditorCodeComplete, false);
  Deliver();
  EXPECT_EQ(view->sourceArea->mCompletion, nullptr);
  view->Release();
  app->mHighlighter = nullptr;
  app->mCompletion = nullptr;
}

TEST_F(StageEditor, MessagePanelShowsByItsPreferences) {
  const struct {
    bool panel, automatic;
    const char *log;
    bool shown;
  } cases[] = {
      {true, false, "", true},    {true, false, "error", true}, {true, true, "", false},
      {true, true, "error", true}, {false, false, "error", false},
  };
  auto *view = new QVEditorShaderStageTextView(pass, v::ShaderStage::Fragment);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.log) + (c.panel ? " panel" : "") + (c.automatic ? " auto" : ""));
    app->GetConfig().SetBool(v::Pref::EditorMessagepanel, c.panel);
    app->GetConfig().SetBool(v::Pref::EditorMessagepanelAuto, c.automatic);
    view->SetLog(c.log);
    EXPECT_EQ(view->messageArea->GetFlag(v::GUIViewFlag::Visible), c.shown);
    EXPECT_EQ(view->messageArea->GetText(), std::string(c.log) + "\n");
  }
  view->Release();
}

TEST_F(StageEditor, ErrorLineAndSourceGoWhereTheyBelong) {
  auto *view = new QVEditorShaderStageTextView(pass, v::ShaderStage::Fragment);
  view->SetErrorLineShown(true);
  view->SetErrorLine(3);
  EXPECT_TRUE(view->sourceArea->mShowErrorLine);
  EXPECT_EQ(view->sourceArea->mErrorLine, 3);
  view->SetErrorLine(-7);
  EXPECT_EQ(view->sourceArea->mErrorLine, -1);

  view->SetText("void main() { discard; }\n");
  EXPECT_TRUE(view->IsSourceChanged());
  view->SetSourceChanged(false);
  EXPECT_FALSE(view->IsSourceChanged());
  view->StoreSource();
  EXPECT_EQ(v::Resources::GetInstance().GetShaderSource(Id(v::ShaderStage::Fragment), "FAKE"),
            "void main() { discard; }\n");
  view->Release();
}

TEST_F(StageEditor, DocumentEditorHasAPassTabPerPassAndAStageTabPerStage) {
  QVPass *second = doc->AddRenderPass();
  second->SetName("second");
  second->SelectShaderStage(v::ShaderStage::Fragment);
  auto *editor = new QVEditorDocumentView(doc.get());
  ASSERT_EQ(editor->GetTabCount(), 2u);
  EXPECT_EQ(editor->document, doc.get());
  for (std::size_t p = 0; p < 2; ++p) {
    auto *stages = dynamic_cast<v::GUITabPanel *>(editor->GetTabView(p));
    ASSERT_NE(stages, nullptr);
    std::size_t expected = 0;
    for (int type = 0; type < v::ShaderStage::kCount; ++type)
      expected += doc->GetPass(p)->GetShaderStage(static_cast<std::size_t>(type)) != nullptr;
    EXPECT_EQ(stages->GetTabCount(), expected);
    EXPECT_GT(expected, 0u);
    for (std::size_t s = 0; s < stages->GetTabCount(); ++s) {
      auto *stage = dynamic_cast<QVEditorShaderStageTextView *>(stages->GetTabView(s));
      ASSERT_NE(stage, nullptr);
      EXPECT_EQ(stage->pass, doc->GetPass(p));
    }
  }
  // The selected stage of the selected pass.
  QVEditorShaderStageTextView *shown = editor->GetSelectedStageView();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->pass, doc->GetPass(doc->GetSelectedPassIndex()));
  EXPECT_EQ(static_cast<std::size_t>(shown->stageType),
            shown->pass->GetSelectedShaderStage());
  EXPECT_STREQ(QVEditorDocumentView::StageTitle(v::ShaderStage::Fragment), "Fragment");
  EXPECT_STREQ(QVEditorDocumentView::StageTitle(v::ShaderStage::TessControl), "Tess.Control");
  EXPECT_STREQ(QVEditorDocumentView::StageTitle(17), "");
  editor->Release();
}

} // namespace

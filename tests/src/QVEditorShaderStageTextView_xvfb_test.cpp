// The stage editor: what it sets up on its areas, how the preferences feed
// the code area (at construction and on every notification), when the
// message panel shows, the source per device profile and a compute pass's
// work-group size.
#include "QVEditorShaderStageTextView.h"

#include "QVComputePass.h"
#include "QVRenderTestSupport.h"

#include "v/v_CodeCompletion.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUISplitView.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextAreaSearchView.h"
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

// Starts each test with a document holding one render pass whose Fragment source is already
// stored, so a test needs only to build an editor on it. Editors are plain reference-counted
// pointers that the tests release themselves; the fixture does not keep track of them.
class StageEditor : public rendertest::RenderModelTest {
protected:
  void SetUp() override {
    rendertest::RenderModelTest::SetUp();
    // The base SetUp() returns here even after a fatal failure or a skip, so this check keeps the
    // lines below from using an application that may not be there.
    if (HasFatalFailure() || IsSkipped())
      return;
    // The editor reads the preferences while it is constructed, so the defaults have to be in the
    // config before a test calls Fragment(). Several expectations rest on them, such as tab size
    // 4, left padding 2 and a visible message panel.
    v::SetDefaultPreferences(app->GetConfig());
    doc.reset(new QVDocument());
    pass = doc->AddRenderPass();
    // Stored under the profile "FAKE", the one an editor built in these tests loads from and
    // StoreSource() writes back to.
    SetSource(v::ShaderStage::Fragment, "void main() {}\n", "FAKE");
  }
  void TearDown() override {
    // The document goes first, in the reverse order of SetUp(), while what the base fixture set up
    // is still there.
    doc.reset();
    rendertest::RenderModelTest::TearDown();
  }
  QVShaderStage *Stage(int type) const {
    return pass->GetShaderStage(static_cast<std::size_t>(type));
  }
  std::string Id(int type) const { return Stage(type)->GetShaderId(); }
  // Writes to the shared resource store, keyed by shader id and profile, and does not go through
  // an editor. A test calls it before building the editor, or calls LoadSource() afterwards to
  // bring the new text into an open one.
  void SetSource(int type, const std::string &text, const std::string &profile) {
    v::Resources::GetInstance().SetShaderSource(Id(type), text, profile);
  }
  // The caller owns the one reference of the new editor and gives it back with Release().
  QVEditorShaderStageTextView *Fragment() {
    return new QVEditorShaderStageTextView(Stage(v::ShaderStage::Fragment));
  }
  // Preference changes reach an editor through the notification queue, which nothing else pumps
  // here. Without this call after a config change, a check would still see the old state.
  void Deliver() { app->GetNotificationQueue().Dispatch(); }

  std::unique_ptr<QVDocument> doc;
  // Borrowed from the document, so it dangles once doc is reset.
  QVPass *pass = nullptr;
};

// The one child of the editor: the split view while the panel shows, the
// code container while it is hidden.
const v::GUIView *OnlyChild(const QVEditorShaderStageTextView &view) {
  // Any other number of children gives null, so an editor holding both the split view and the code
  // container, or neither, fails the comparison in the test.
  return view.children.size() == 1 ? view.children.front() : nullptr;
}

TEST_F(StageEditor, BuildsCodeFindBarAndMessagePanelAndShowsTheStageSource) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    // Written straight into the field before the editor exists, so no event announces it: the
    // editor has to read the lock while it is built.
    Stage(v::ShaderStage::Fragment)->locked = locked;
    QVEditorShaderStageTextView *view = Fragment();
    const v::GUITextArea &code = *view->mCodeArea;
    EXPECT_EQ(view->GetTextArea(), view->mCodeArea);
    EXPECT_EQ(code.mCursorWidth, 2.0f);
    EXPECT_EQ(code.mSelectionColor, glm::vec4(1.0f, 1.0f, 1.0f, 0.45f));
    EXPECT_TRUE(code.mCommentToggleEnabled);
    EXPECT_EQ(code.mCommentPrefix, "//");
    EXPECT_TRUE(code.mDuplicateEnabled);
    EXPECT_TRUE(code.mAutoIndent);
    EXPECT_TRUE(code.mSmartHome);
    EXPECT_TRUE(code.mSearchEnabled);
    EXPECT_FALSE(code.mScrollOnlyWhenOverflowing);
    EXPECT_TRUE(code.GetFlag(v::GUIViewFlag::AcceptsScroll));
    EXPECT_EQ(code.mCompletionMenu->backgroundColor, glm::vec4(0.1f, 0.1f, 0.1f, 0.83f));
    EXPECT_EQ(code.mCompletionMenu->highlightBackgroundColor, glm::vec4(0.33f, 0.33f, 0.0f, 0.93f));
    EXPECT_EQ(code.mEditable, !locked);
    // The find bar under the code, attached to it.
    ASSERT_EQ(view->mCodeContainer->children.size(), 2u);
    EXPECT_EQ(view->mCodeContainer->children[0], view->mCodeArea);
    EXPECT_EQ(view->mCodeContainer->children[1], view->mSearchBar);
    EXPECT_EQ(view->mSearchBar->GetTextArea(), view->mCodeArea);
    EXPECT_EQ(view->mSearchBar->backgroundColor, glm::vec4(0.0f, 0.0f, 0.0f, 0.25f));
    // The panel: read-only, no undo, dark, in the split view's second pane.
    EXPECT_FALSE(view->mMessagePanel->mEditable);
    EXPECT_FALSE(view->mMessagePanel->mUndoStack.enabled);
    EXPECT_EQ(view->mMessagePanel->backgroundColor, glm::vec4(0.0f, 0.0f, 0.0f, 0.75f));
    EXPECT_EQ(view->mMessagePanel->parent, view->mSplitView->secondPane);
    EXPECT_EQ(view->mSplitView->vertical, 1);
    EXPECT_FLOAT_EQ(view->mSplitView->ratio, 0.8f);
    // Shown by default ("editor.messagepanel" on, not automatic).
    EXPECT_EQ(OnlyChild(*view), view->mSplitView);
    // While the panel shows, the code container sits inside the split view; while it is hidden,
    // the container is a direct child of the editor.
    EXPECT_EQ(view->mCodeContainer->parent, view->mSplitView->firstPane);
    EXPECT_EQ(view->GetText(), "void main() {}\n");
    EXPECT_FALSE(view->IsModified()) << "loading is no edit";
    view->Release();
  }
}

TEST_F(StageEditor, WithoutAStageTheCodeIsEmptyEditableAndStoresNothing) {
  auto *view = new QVEditorShaderStageTextView(nullptr);
  EXPECT_EQ(view->mStage.Get(), nullptr);
  // An empty text reads back as one newline, since the text area ends its last line with one.
  EXPECT_EQ(view->GetText(), "\n");
  EXPECT_TRUE(view->mCodeArea->mEditable);
  view->SetText("kept\n");
  // With no stage there is nothing to read from or write to. LoadSource() has to leave the typed
  // text alone here and not replace it with an empty source.
  view->LoadSource();
  view->StoreSource();
  EXPECT_EQ(view->GetText(), "kept\n");
  view->Release();
}

TEST_F(StageEditor, InvalidUtf8IsReplacedAndLoggedOnce) {
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the "b" would become part of the \xff escape. The byte FF cannot occur in UTF-8, so
  // it comes back as U+FFFD, the bytes EF BF BD.
  SetSource(v::ShaderStage::Fragment,
            "a\xff"
            "b\n",
            "FAKE");
  // Cleared before the editor is built, so that a line logged while the source loads is counted
  // too.
  qvtest::LogCapture::Get().Clear();
  QVEditorShaderStageTextView *view = Fragment();
  EXPECT_EQ(view->GetText(), "a\xEF\xBF\xBD"
                             "b\n");
  // C3 opens a two-byte sequence, but "(" is no continuation byte. So C3 alone is replaced and the
  // "(" survives.
  view->SetText("\xc3(\n");
  EXPECT_EQ(view->GetText(), "\xEF\xBF\xBD(\n");
  const auto lines = qvtest::LogCapture::Get().Lines();
  // Two bad texts went through the same editor, one loaded and one set, yet a single line is
  // expected.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string &l) {
                            return l.find("not valid UTF-8") != std::string::npos;
                          }),
            1);
  view->Release();
}

TEST_F(StageEditor, EachNotificationSetsOnlyWhatItsKeyControls) {
  QVEditorShaderStageTextView *view = Fragment();
  const v::GUITextArea &code = *view->mCodeArea;
  const v::GUITextArea &panel = *view->mMessagePanel;
  v::Config &config = app->GetConfig();
  // The rows run in order on one editor and one config, and later rows build on earlier ones:
  // "padding bottom" expects the left padding of 9 set just before it, and "padding -50" the
  // bottom padding of 6. Tab sizes end within 1 to 16, and -3 ends at 16, not 1, as it would if
  // clamped as an unsigned number. A negative padding, by contrast, goes to 0.
  const struct {
    const char *what;
    std::function<void()> set;
    std::function<bool()> check;
  } cases[] = {
      {"tab 0 gives 1", [&] { config.SetInt(v::Pref::EditorTabSize, 0); },
       [&] { return code.mTabSize == 1u; }},
      {"tab 17 gives 16", [&] { config.SetInt(v::Pref::EditorTabSize, 17); },
       [&] { return code.mTabSize == 16u; }},
      {"tab 5", [&] { config.SetInt(v::Pref::EditorTabSize, 5); },
       [&] { return code.mTabSize == 5u; }},
      {"tab -3 gives 16", [&] { config.SetInt(v::Pref::EditorTabSize, -3); },
       [&] { return code.mTabSize == 16u; }},
      {"font 6 gives 8 in both areas", [&] { config.SetInt(v::Pref::EditorFontSize, 6); },
       [&] { return code.mFontSize == 8 && panel.mFontSize == 8; }},
      {"font 18 in both areas", [&] { config.SetInt(v::Pref::EditorFontSize, 18); },
       [&] { return code.mFontSize == 18 && panel.mFontSize == 18; }},
      {"padding left, the other sides kept",
       [&] {
         // The order is top, bottom, left, right. Four different values make a mixed-up side
         // visible: after the notification the left side alone has changed, from 2 to 9.
         view->mCodeArea->SetPadding({1.0f, 3.0f, 2.0f, 4.0f});
         config.SetInt(v::Pref::EditorPaddingLeft, 9);
       },
       [&] {
         return code.mPadding.top == 1.0f && code.mPadding.bottom == 3.0f &&
                code.mPadding.left == 9.0f && code.mPadding.right == 4.0f;
       }},
      {"padding bottom", [&] { config.SetInt(v::Pref::EditorPaddingBottom, 6); },
       [&] { return code.mPadding.bottom == 6.0f && code.mPadding.left == 9.0f; }},
      {"padding -50 gives 0", [&] { config.SetInt(v::Pref::EditorPaddingLeft, -50); },
       [&] { return code.mPadding.left == 0.0f && code.mPadding.bottom == 6.0f; }},
      {"padding 99999999 gives 10000", [&] { config.SetInt(v::Pref::EditorPaddingTop, 99999999); },
       [&] { return code.mPadding.top == 10000.0f; }},
      {"display mode 1: the background colour",
       [&] {
         // Colours are pairs of hex digits for red, green, blue and alpha: 10203040 gives 16, 32,
         // 48 and 64, each divided by 255. With six digits, as in the shadow colour row, alpha is
         // 1.
         config.SetString(v::Pref::EditorBackgroundColor, "10203040");
         // The background colour applies in mode 1. Back in mode 0 the area turns transparent
         // although the colour preference is still set.
         config.SetInt(v::Pref::GeneralDisplayMode, 1);
       },
       [&] {
         return code.backgroundColor ==
                glm::vec4(16.0f / 255.0f, 32.0f / 255.0f, 48.0f / 255.0f, 64.0f / 255.0f);
       }},
      {"a new background colour in mode 1",
       [&] { config.SetString(v::Pref::EditorBackgroundColor, "FF0000FF"); },
       [&] { return code.backgroundColor == glm::vec4(1.0f, 0.0f, 0.0f, 1.0f); }},
      {"display mode 0: transparent", [&] { config.SetInt(v::Pref::GeneralDisplayMode, 0); },
       [&] { return code.backgroundColor == glm::vec4(0.0f); }},
      {"word wrap", [&] { config.SetBool(v::Pref::EditorWordWrap, true); },
       [&] { return code.mWordWrap; }},
      {"gutter", [&] { config.SetBool(v::Pref::EditorGutter, false); },
       [&] { return !code.mShowGutter; }},
      {"line numbers", [&] { config.SetBool(v::Pref::EditorGutterLineNumbers, false); },
       [&] { return !code.mShowLineNumbers; }},
      {"line highlight style", [&] { config.SetBool(v::Pref::EditorLineHighlightType, true); },
       [&] { return code.mLineHighlightTextOnly; }},
      {"text background style", [&] { config.SetBool(v::Pref::EditorTextBackgroundType, true); },
       [&] { return code.mTextBackgroundType == 1; }},
      {"error line colour", [&] { config.SetString(v::Pref::EditorLineErrorColor, "00FF0080"); },
       [&] { return code.mErrorLineColor == glm::vec4(0.0f, 1.0f, 0.0f, 128.0f / 255.0f); }},
      {"shadow colour", [&] { config.SetString(v::Pref::EditorTextShadowColor, "FFFFFF"); },
       [&] { return code.mTextShadowColor == glm::vec4(1.0f); }},
      {"both scroll-bar modes", [&] { config.SetInt(v::Pref::EditorScrollH, 2); },
       [&] { return code.mScrollbarModeH == 2 && code.mScrollbarModeV == 0; }},
      {"highlighter off", [&] { config.SetBool(v::Pref::EditorCodeHighlight, false); },
       [&] { return code.mHighlighter == nullptr; }},
      {"shader.eval 0 leaves the text unmodified",
       [&] {
         // Puts the flag in a known state, so this row proves that value 0 does not set it and the
         // next row that value 2 does.
         view->SetModified(false);
         config.SetInt(v::Pref::ShaderEval, 0);
       },
       [&] { return !view->IsModified(); }},
      {"shader.eval 2 only marks the text modified", [&] { config.SetInt(v::Pref::ShaderEval, 2); },
       [&] { return view->IsModified() && view->GetText() == "void main() {}\n"; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    // Delivered once per row, so each check sees the editor right after its own row's change.
    Deliver();
    EXPECT_TRUE(c.check());
  }
  view->Release();
}

// Building an editor and notifying it do not follow quite the same rules: a font size of 6 is kept
// here, while the same value arriving as a notification becomes 8. The tab size is limited in both
// cases.
TEST_F(StageEditor, ConstructionTakesTheStoredValuesAndAMissingKeyReadsFalseZeroOrEmpty) {
  v::Config &config = app->GetConfig();
  config.SetInt(v::Pref::EditorFontSize, 6);
  config.SetInt(v::Pref::EditorTabSize, -3);
  QVEditorShaderStageTextView *stored = Fragment();
  EXPECT_EQ(stored->mCodeArea->mFontSize, 6) << "no lower bound when built";
  EXPECT_EQ(stored->mMessagePanel->mFontSize, 6);
  EXPECT_EQ(stored->mCodeArea->mTabSize, 16u);
  EXPECT_TRUE(stored->mCodeArea->mShowGutter);
  // The value from the default preferences; further down, with the key removed, the same padding
  // reads 0.
  EXPECT_EQ(stored->mCodeArea->mPadding.left, 2.0f);
  stored->Release();

  // The keys are removed without a notification, so what the next editor shows comes from its own
  // construction.
  for (const std::string *key :
       {&v::Pref::EditorGutter, &v::Pref::EditorLineHighlight, &v::Pref::EditorTextShadow,
        &v::Pref::EditorGutterColor, &v::Pref::EditorPaddingLeft, &v::Pref::EditorTabSize,
        &v::Pref::EditorMessagepanel, &v::Pref::EditorCodeHighlight})
    config.Remove(*key);
  // With a highlighter available in the application, the null pointer expected below can come only
  // from the missing preference.
  v::SyntaxHighlightingGLSL glsl;
  app->mHighlighter = &glsl;
  QVEditorShaderStageTextView *missing = Fragment();
  const v::GUITextArea &code = *missing->mCodeArea;
  EXPECT_FALSE(code.mShowGutter);
  EXPECT_FALSE(code.mLineHighlight);
  EXPECT_FALSE(code.mTextShadow);
  EXPECT_EQ(code.mGutterColor, glm::vec4(0.0f));
  EXPECT_EQ(code.mPadding.left, 0.0f);
  // The missing key reads as 0, which the lower limit then raises to 1.
  EXPECT_EQ(code.mTabSize, 1u);
  EXPECT_EQ(code.mHighlighter, nullptr);
  EXPECT_FALSE(missing->mMessagePanelEnabled);
  EXPECT_EQ(OnlyChild(*missing), missing->mCodeContainer);
  missing->Release();
  // The highlighter is a local object, so the application must let go of its address before the
  // test returns.
  app->mHighlighter = nullptr;
}

TEST_F(StageEditor, AValueThatDoesNotConvertIsLoggedAndChangesNothing) {
  QVEditorShaderStageTextView *view = Fragment();
  // Cleared after the editor is built, so the line looked for below comes from the notification.
  qvtest::LogCapture::Get().Clear();
  app->GetConfig().SetString(v::Pref::EditorTabSize, "wide");
  Deliver();
  // The size the editor had before stays in force.
  EXPECT_EQ(view->mCodeArea->mTabSize, 4u);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("ignoring 'editor.tab.size'"));
  // Built while the value is bad: the rest is still set up.
  QVEditorShaderStageTextView *built = Fragment();
  // Even a new editor, with no usable value to read, ends at 4, and the visible gutter shows that
  // one bad key does not stop the others from being applied.
  EXPECT_EQ(built->mCodeArea->mTabSize, 4u);
  EXPECT_TRUE(built->mCodeArea->mShowGutter);
  built->Release();
  view->Release();
}

TEST_F(StageEditor, HighlighterAndCompletionAreTheApplicationsWhileSwitchedOn) {
  v::SyntaxHighlightingGLSL glsl;
  v::CodeCompletion words("GL");
  // Set before the editor is built, because the constructor takes both pointers over. The editor
  // ends up with the very objects of the application, as the address comparisons show, so they
  // have to outlive its use of them.
  app->mHighlighter = &glsl;
  app->mCompletion = &words;
  QVEditorShaderStageTextView *view = Fragment();
  EXPECT_EQ(view->mCodeArea->mHighlighter, &glsl);
  EXPECT_EQ(view->mCodeArea->mCompletion, &words);
  app->GetConfig().SetBool(v::Pref::EditorCodeHighlight, false);
  Deliver();
  EXPECT_EQ(view->mCodeArea->mHighlighter, nullptr);
  EXPECT_EQ(view->mCodeArea->mCompletion, &words);
  app->GetConfig().SetBool(v::Pref::EditorCodeComplete, false);
  Deliver();
  EXPECT_EQ(view->mCodeArea->mCompletion, nullptr);
  // A device change brings the new language's tools, still only where on.
  v::CodeCompletion other("DX");
  // Replacing the application's pointer tells the editor nothing by itself; it picks up the new
  // object when the notifications of the keys set next are delivered.
  app->mCompletion = &other;
  app->GetConfig().SetBool(v::Pref::EditorCodeComplete, true);
  app->GetConfig().SetString(v::Pref::GeneralRenderer, "DX9");
  Deliver();
  EXPECT_EQ(view->mCodeArea->mCompletion, &other);
  // Highlighting was switched off earlier in this test and stays off through the device change.
  EXPECT_EQ(view->mCodeArea->mHighlighter, nullptr);
  view->Release();
  app->mHighlighter = nullptr;
  app->mCompletion = nullptr;
}

TEST_F(StageEditor, MessagePanelShowsByItsPreferencesAndKeepsItsTextWhileHidden) {
  // The panel shows when it is switched on and is either not automatic or has something to say. A
  // lone line break counts as nothing, but "\nsecond line" does count, so looking at the first
  // line alone would not be enough.
  const struct {
    bool panel, automatic;
    const char *log;
    bool shown;
  } cases[] = {
      {true, true, "", false},
      {true, true, "\n", false},
      {true, true, "ERROR: 0:3: x", true},
      {true, true, "\nsecond line", true},
      {true, false, "", true},
      {true, false, "ERROR: 0:3: x", true},
      {false, false, "ERROR: 0:3: x", false},
      {false, true, "ERROR: 0:3: x", false},
  };
  QVEditorShaderStageTextView *view = Fragment();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.log) + (c.panel ? " panel" : "") + (c.automatic ? " auto" : ""));
    app->GetConfig().SetBool(v::Pref::EditorMessagepanel, c.panel);
    app->GetConfig().SetBool(v::Pref::EditorMessagepanelAuto, c.automatic);
    Deliver();
    // Takes effect at once, with no Deliver() needed: the panel is shown or hidden within the
    // call.
    view->SetMessage(c.log);
    EXPECT_EQ(view->IsMessagePanelShown(), c.shown);
    EXPECT_EQ(OnlyChild(*view),
              c.shown ? static_cast<const v::GUIView *>(view->mSplitView) : view->mCodeContainer);
    // The same container moves between the split view's first pane and the editor itself, so the
    // code area and its text survive each switch.
    EXPECT_EQ(view->mCodeContainer->parent,
              c.shown ? view->mSplitView->firstPane : static_cast<v::GUIView *>(view));
    // The text area adds a final newline unless the text already ends in one, so "" and "\n" read
    // back alike.
    EXPECT_EQ(view->mMessagePanel->GetText(),
              std::string(c.log) + (std::string(c.log) == "\n" ? "" : "\n"));
  }
  // Hidden with its text; switching the panel on shows that text again.
  ASSERT_FALSE(view->IsMessagePanelShown());
  // The automatic mode is still on from the last row, so the panel appears because the text it
  // kept while hidden is not empty.
  app->GetConfig().SetBool(v::Pref::EditorMessagepanel, true);
  Deliver();
  EXPECT_TRUE(view->IsMessagePanelShown());
  EXPECT_EQ(view->mMessagePanel->GetText(), "ERROR: 0:3: x\n");
  // Automatic with an empty log: the panel goes on the notification.
  view->SetMessage("");
  EXPECT_FALSE(view->IsMessagePanelShown());
  view->Release();
}

// A notice (drafts that cannot be written) shows whatever the panel's
// preferences, first in the panel; a compile message goes beside it, not
// in its place, and the notice taken down leaves the message as it was.
TEST_F(StageEditor, ANoticeStaysInViewBesideTheMessagesUntilTakenDown) {
  const struct {
    bool panel, automatic;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  QVEditorShaderStageTextView *view = Fragment();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.panel ? "panel" : "no panel") + (c.automatic ? " auto" : ""));
    app->GetConfig().SetBool(v::Pref::EditorMessagepanel, c.panel);
    app->GetConfig().SetBool(v::Pref::EditorMessagepanelAuto, c.automatic);
    Deliver();
    // Drops the message left by the previous row. With an empty log, the notice alone has to bring
    // the panel up, even where the preferences would hide it.
    view->SetMessage("");
    view->SetNotice("Drafts are not kept");
    EXPECT_TRUE(view->IsMessagePanelShown());
    EXPECT_EQ(view->mMessagePanel->GetText(), "Drafts are not kept\n");
    view->SetMessage("ERROR: 0:3: x");
    EXPECT_TRUE(view->IsMessagePanelShown());
    // A blank line separates the notice from the compile message.
    EXPECT_EQ(view->mMessagePanel->GetText(), "Drafts are not kept\n\nERROR: 0:3: x\n");
    // A change of the preferences keeps it too.
    app->GetConfig().SetBool(v::Pref::EditorMessagepanel, !c.panel);
    Deliver();
    EXPECT_TRUE(view->IsMessagePanelShown());
    // Back to the row's own value, since the last check of the loop depends on it.
    app->GetConfig().SetBool(v::Pref::EditorMessagepanel, c.panel);
    Deliver();
    view->SetNotice("");
    EXPECT_EQ(view->mMessagePanel->GetText(), "ERROR: 0:3: x\n");
    // The message is still there and not empty, so automatic mode makes no difference and the
    // panel preference alone decides.
    EXPECT_EQ(view->IsMessagePanelShown(), c.panel);
  }
  view->Release();
}

TEST_F(StageEditor, ErrorLineAndStoredSourceGoWhereTheyBelong) {
  QVEditorShaderStageTextView *view = Fragment();
  view->SetErrorLineEnabled(true);
  view->SetErrorLine(3);
  EXPECT_TRUE(view->mCodeArea->mShowErrorLine);
  EXPECT_EQ(view->mCodeArea->mErrorLine, 3);
  // A negative line number is stored as -1, whatever its size: -7 becomes -1.
  view->SetErrorLine(-7);
  EXPECT_EQ(view->mCodeArea->mErrorLine, -1);

  view->SetText("void main() { discard; }\n");
  EXPECT_TRUE(view->IsModified());
  view->SetModified(false);
  EXPECT_FALSE(view->IsModified());
  // The modified flag is already off at this point, so storing must not depend on it.
  view->StoreSource();
  EXPECT_EQ(v::Resources::GetInstance().GetShaderSource(Id(v::ShaderStage::Fragment), "FAKE"),
            "void main() { discard; }\n");
  view->SetEditable(false);
  EXPECT_FALSE(view->mCodeArea->mEditable);
  view->Release();
}

TEST_F(StageEditor, LoadSourceShowsTheCurrentProfileAndKeepsTheModifiedFlag) {
  QVEditorShaderStageTextView *view = Fragment();
  // Changes the stored source behind the open editor, which has to fetch it through LoadSource().
  SetSource(v::ShaderStage::Fragment, "void main() { /* reloaded */ }\n", "FAKE");
  // SetText() marks the text as modified, so loading has to leave the flag as it found it, in both
  // states. Otherwise a reload would look like an edit or would hide one.
  for (const bool modified : {false, true}) {
    view->SetModified(modified);
    view->LoadSource();
    EXPECT_EQ(view->GetText(), "void main() { /* reloaded */ }\n");
    EXPECT_EQ(view->IsModified(), modified);
  }
  view->Release();
}

TEST_F(StageEditor, AComputePassWorkGroupSizeMarksItsEditorModified) {
  auto *compute = static_cast<QVComputePass *>(doc->AddComputePass());
  auto *view = new QVEditorShaderStageTextView(compute->GetShaderStage(v::ShaderStage::Compute));
  EXPECT_FALSE(view->IsModified());
  // The change arrives through the pass's own threadsChanged event, not the notification queue, so
  // no Deliver() is needed.
  compute->SetThreads(4, 4, 1);
  EXPECT_TRUE(view->IsModified());
  // A render stage's editor does not follow it.
  QVEditorShaderStageTextView *fragment = Fragment();
  // Both flags are cleared first, so that the next change of the size is the one thing that can
  // set either of them.
  fragment->SetModified(false);
  view->SetModified(false);
  compute->SetThreads(2, 2, 1);
  EXPECT_TRUE(view->IsModified());
  EXPECT_FALSE(fragment->IsModified());
  fragment->Release();

  // The editor goes: its handler goes with it.
  view->Release();
  EXPECT_EQ(compute->threadsChanged.HandlerCount(), 0u);
  // Raises the event once more after the editor is gone; a handler left behind would run on freed
  // memory here.
  compute->SetThreads(8, 8, 1);
}

TEST_F(StageEditor, AnEditorOutlivesItsComputePass) {
  doc->AddComputePass();
  // A new pass is appended, so the compute pass is the last one, and it is removed below by that
  // same position.
  auto *compute = static_cast<QVComputePass *>(doc->GetPasses().back());
  auto *view = new QVEditorShaderStageTextView(compute->GetShaderStage(v::ShaderStage::Compute));
  doc->RemovePass(doc->GetPasses().size() - 1);
  // RemovePass() leaves the deletion to the event queue, so without this call the stage would
  // still exist and the test would prove nothing.
  DeliverEvents(); // the pass is deleted now
  // The editor's reference to the stage clears itself when the stage is deleted, which puts the
  // editor in the same state as one built without a stage.
  EXPECT_EQ(view->mStage.Get(), nullptr);
  view->LoadSource();
  view->StoreSource();
  view->Release(); // touches no dead pass
}

} // namespace

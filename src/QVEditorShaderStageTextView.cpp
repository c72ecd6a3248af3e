#include "QVEditorShaderStageTextView.h"

#include "QVComputePass.h"
#include "QVEditorAppearance.h"
#include "QVPass.h"
#include "QVShaderEvaluation.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_EventHandler.h"
#include "v/v_GUILayoutStack.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUISplitView.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITextAreaSearchView.h"
#include "v/v_GUITheme.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Text.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <algorithm>

namespace {

using ConfigHandler = v::NotificationHandler<QVEditorShaderStageTextView, v::ConfigNotification>;
using ThreadsHandler = v::EventHandler<QVEditorShaderStageTextView, v::VoidEventArg>;

constexpr glm::vec4 kTransparent{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kSplitPosition = 0.8f;

// The keys read once at construction, in this order. The font size and the
// message panel's two flags have construction rules of their own;
// "general.renderer" and "shader.eval" only matter as changes. Pointers: the
// key constants live in another translation unit.
const std::string *const kConstructionKeys[] = {
    &v::Pref::GeneralDisplayMode,
    &v::Pref::EditorLineHighlight,
    &v::Pref::EditorLineHighlightType,
    &v::Pref::EditorLineHighlightColor,
    &v::Pref::EditorLineHighlightPulse,
    &v::Pref::EditorGutter,
    &v::Pref::EditorGutterColor,
    &v::Pref::EditorGutterLineNumbers,
    &v::Pref::EditorWordWrap,
    &v::Pref::EditorLineError,
    &v::Pref::EditorLineErrorColor,
    &v::Pref::EditorTextBackground,
    &v::Pref::EditorTextBackgroundType,
    &v::Pref::EditorTextBackgroundColor,
    &v::Pref::EditorTextShadow,
    &v::Pref::EditorTextShadowColor,
    &v::Pref::EditorPaddingTop,
    &v::Pref::EditorPaddingBottom,
    &v::Pref::EditorPaddingLeft,
    &v::Pref::EditorPaddingRight,
    &v::Pref::EditorScrollV,
    &v::Pref::EditorCodeHighlight,
    &v::Pref::EditorCodeComplete,
    &v::Pref::EditorTabSize,
};

Quorvane *App() {
  return Quorvane::GetInstance();
}

// The stage's shader resource, or none (no stage, or a stage without a
// value set).
v::ShaderResource *ShaderOf(const QVShaderStage *stage) {
  if (stage == nullptr || stage->GetShaderParameters() == nullptr)
    return nullptr;
  return stage->GetShaderParameters()->GetShader();
}

// The default device's source as the user wrote it: without the work-group
// size the program defines in a compute stage's source. A stage the device
// does not run (tessellation on OpenGL 2) may have none: an empty view.
std::string UsersText(const v::ShaderResource &shader) {
  return QVShaderEvaluation::RemoveLocalSize(shader.FindSource("").value_or(std::string()));
}

// Runs one preference read; a stored value the store cannot convert is
// logged and changes nothing.
template <class Read> void Guarded(const std::string &key, Read read) {
  try {
    read();
  } catch (const Poco::Exception &e) {
    poco_warning(
        v::Log::GetLogger("qv"),
        Poco::format("QVEditorShaderStageTextView: ignoring '%s': %s", key, e.displayText()));
  }
}

} // namespace

// --- construction ----------------------------------------------------------------------------

QVEditorShaderStageTextView::QVEditorShaderStageTextView(QVShaderStage *stage)
    : QVEditorShaderStageView(stage) {
  // One child at a time, filling the view.
  name = "stageEditor";
  backgroundColor = kTransparent;
  auto *stack = new v::GUILayoutStack;
  stack->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(stack);
  Quorvane *app = App();

  // The code area: fixed settings, then the preferences read once.
  mCodeArea = new v::GUITextArea;
  mCodeArea->name = "code";
  mCodeArea->mCursorWidth = 2.0f;
  mCodeArea->mSelectionColor = {1.0f, 1.0f, 1.0f, 0.45f};
  mCodeArea->mCommentToggleEnabled = true;
  mCodeArea->mCommentPrefix = "//";
  mCodeArea->mDuplicateEnabled = true;
  // Also what makes Backspace and Delete take a whole tab width of spaces.
  mCodeArea->mAutoIndent = true;
  mCodeArea->mSmartHome = true;
  mCodeArea->mScrollOnlyWhenOverflowing = false;
  mCodeArea->SetFlag(v::GUIViewFlag::AcceptsScroll, true);
  mCodeArea->mSearchEnabled = true;
  mCodeArea->mCompletionMenu->backgroundColor = {0.1f, 0.1f, 0.1f, 0.83f};
  mCodeArea->mCompletionMenu->highlightBackgroundColor = {0.33f, 0.33f, 0.0f, 0.93f};
  if (app != nullptr && app->mFontMono >= 0)
    mCodeArea->SetFont(app->mFontMono);
  // The font size as stored, without the lower bound of a later change; no
  // font has a size of 0, so a missing key leaves the widget's size.
  std::int32_t fontSize = 0;
  if (app != nullptr) {
    for (const std::string *key : kConstructionKeys)
      Guarded(*key, [&] { ApplyPreference(*key); });
    Guarded(v::Pref::EditorFontSize,
            [&] { fontSize = app->GetConfig().GetInt(v::Pref::EditorFontSize, 0); });
  }
  if (fontSize > 0)
    mCodeArea->SetFontSize(fontSize);

  // The find bar under the code.
  mSearchBar = new v::GUITextAreaSearchView(mCodeArea);
  mSearchBar->backgroundColor = {0.0f, 0.0f, 0.0f, 0.25f};
  mCodeContainer = new v::GUIView;
  mCodeContainer->name = "codeContainer";
  auto *column = new v::GUILayoutVertical;
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  mCodeContainer->SetLayout(column);
  mCodeContainer->AddView(mCodeArea);
  mCodeArea->Release();
  mCodeContainer->AddView(mSearchBar);
  mSearchBar->Release();

  // The message panel: read-only, without undo, the code's font.
  mMessagePanel = new v::GUITextArea;
  mMessagePanel->name = "messages";
  mMessagePanel->backgroundColor = {0.0f, 0.0f, 0.0f, 0.75f};
  mMessagePanel->mEditable = false;
  mMessagePanel->mUndoStack.enabled = false;
  mMessagePanel->mUndoStack.Clear();
  if (app != nullptr && app->mFontMono >= 0)
    mMessagePanel->SetFont(app->mFontMono);
  if (fontSize > 0)
    mMessagePanel->SetFontSize(fontSize);

  // The split view: code above, messages below.
  mSplitView = new v::GUISplitView;
  mSplitView->name = "split";
  mSplitView->SetVertical(1);
  mSplitView->SetSplitPosition(kSplitPosition);
  mSplitView->secondPane->AddView(mMessagePanel);

  // The panel's flags decide what shows first.
  if (app != nullptr) {
    Guarded(v::Pref::EditorMessagepanel, [&] {
      mMessagePanelEnabled = app->GetConfig().GetBool(v::Pref::EditorMessagepanel, false);
    });
    Guarded(v::Pref::EditorMessagepanelAuto, [&] {
      mMessagePanelAuto = app->GetConfig().GetBool(v::Pref::EditorMessagepanelAuto, false);
    });
  }
  ShowMessagePanel(mMessagePanelEnabled && !mMessagePanelAuto);

  // The stage's lock and text. Loading is no edit.
  if (stage != nullptr) {
    mCodeArea->mEditable = !stage->locked;
    if (v::ShaderResource *shader = ShaderOf(stage))
      SetText(UsersText(*shader));
    mCodeArea->mModified = false;
    MarkStored();
  }

  // A compute stage recompiles with a new work-group size.
  if (stage != nullptr && stage->GetPass() != nullptr &&
      stage->GetPass()->GetType() == QVPass::COMPUTE) {
    if (auto *compute = dynamic_cast<QVComputePass *>(stage->GetPass())) {
      mComputePass = compute;
      compute->threadsChanged.AddHandler(
          ThreadsHandler(this, &QVEditorShaderStageTextView::OnThreadsChanged));
    }
  }

  if (app != nullptr)
    app->GetNotificationQueue().AddObserver(
        ConfigHandler(this, &QVEditorShaderStageTextView::OnConfigNotification));
}

QVEditorShaderStageTextView::~QVEditorShaderStageTextView() {
  if (Quorvane *app = App())
    app->GetNotificationQueue().RemoveObserver(
        ConfigHandler(this, &QVEditorShaderStageTextView::OnConfigNotification));
  if (QVComputePass *compute = mComputePass.Get())
    compute->threadsChanged.RemoveHandler(
        ThreadsHandler(this, &QVEditorShaderStageTextView::OnThreadsChanged));
  mCodeContainer->Release();
  mMessagePanel->Release();
  mSplitView->Release();
}

// --- the contract ----------------------------------------------------------------------------

std::string QVEditorShaderStageTextView::ValidText(const std::string &text) {
  std::string valid = v::Utf8ReplaceInvalid(text);
  if (valid != text && !mInvalidTextLogged) {
    mInvalidTextLogged = true;
    poco_warning(v::Log::GetLogger("qv"),
                 "Stage editor: the source is not valid UTF-8; the invalid bytes are shown as "
                 "U+FFFD");
  }
  return valid;
}

void QVEditorShaderStageTextView::SetText(const std::string &text) {
  mCodeArea->SetText(ValidText(text));
}

void QVEditorShaderStageTextView::ReplaceText(const std::string &text) {
  mCodeArea->ReplaceText(ValidText(text));
}

std::string QVEditorShaderStageTextView::GetText() const {
  return mCodeArea->GetText();
}

void QVEditorShaderStageTextView::LoadSource() {
  const QVShaderStage *stage = mStage.Get();
  if (stage == nullptr)
    return;
  const bool modified = mCodeArea->mModified;
  const v::ShaderResource *shader = ShaderOf(stage);
  SetText(shader != nullptr ? UsersText(*shader) : std::string());
  mCodeArea->mModified = modified;
  MarkStored();
}

void QVEditorShaderStageTextView::StoreSource() {
  // Only the stored text changes: what the device built from the previous
  // text keeps drawing, and is built again from it when needed. The
  // evaluation alone decides when a new text replaces it, and a text that
  // does not compile never does, saved or not.
  if (v::ShaderResource *shader = ShaderOf(mStage.Get()))
    shader->StoreSource(GetText(), "");
  // Also without a shader resource: a text that has nowhere to go is no
  // reason to ask before closing, and a save could not keep it either.
  MarkStored();
}

bool QVEditorShaderStageTextView::IsModified() const {
  return mCodeArea->mModified;
}

std::int64_t QVEditorShaderStageTextView::GetModifiedTime() const {
  return mCodeArea->mModifiedTime;
}

std::uint64_t QVEditorShaderStageTextView::GetEditCount() const {
  return mCodeArea->mEditCount;
}

void QVEditorShaderStageTextView::SetModified(bool modified) {
  mCodeArea->mModified = modified;
}

void QVEditorShaderStageTextView::SetEditable(bool editable) {
  mCodeArea->SetEditable(editable);
}

void QVEditorShaderStageTextView::SetMessage(const std::string &text) {
  mMessage = text;
  UpdateMessagePanel();
}

void QVEditorShaderStageTextView::NoticeChanged() { UpdateMessagePanel(); }

void QVEditorShaderStageTextView::UpdateMessagePanel() {
  const std::string &notice = GetNotice();
  if (notice.empty())
    mMessagePanel->SetText(mMessage);
  else
    mMessagePanel->SetText(mMessage.empty() ? notice : notice + "\n\n" + mMessage);
  ShowMessagePanel(!notice.empty() ||
                   (mMessagePanelEnabled && !(mMessagePanelAuto && IsMessagePanelEmpty())));
}

void QVEditorShaderStageTextView::SetErrorLineEnabled(bool enabled) {
  mCodeArea->mShowErrorLine = enabled;
}

void QVEditorShaderStageTextView::SetErrorLine(std::int32_t line) {
  mCodeArea->mErrorLine = line < 0 ? -1 : line;
}

v::GUITextArea *QVEditorShaderStageTextView::GetTextArea() const {
  return mCodeArea;
}

// --- message panel ---------------------------------------------------------------------------

void QVEditorShaderStageTextView::ShowMessagePanel(bool show) {
  GUIView *wanted = show ? static_cast<GUIView *>(mSplitView) : mCodeContainer;
  if (children.size() == 1 && children.front() == wanted)
    return;
  // The own references keep both views alive while neither is attached.
  RemoveAllViews();
  mSplitView->firstPane->RemoveAllViews();
  if (show) {
    mSplitView->firstPane->AddView(mCodeContainer);
    AddView(mSplitView);
  } else {
    AddView(mCodeContainer);
  }
}

bool QVEditorShaderStageTextView::IsMessagePanelShown() const {
  return mSplitView->parent == this;
}

bool QVEditorShaderStageTextView::IsMessagePanelEmpty() const {
  // The area holds at least one row; a final line feed adds none.
  const auto &rows = mMessagePanel->mLines;
  return rows.size() < 2 && (rows.empty() || rows.front().text.empty());
}

// --- preferences -----------------------------------------------------------------------------

void QVEditorShaderStageTextView::OnConfigNotification(v::ConfigNotification *notification) {
  const std::string &key = notification->GetKey();
  Guarded(key, [&] { ApplyPreference(key); });
}

void QVEditorShaderStageTextView::ApplyPreference(const std::string &key) {
  Quorvane *app = App();
  if (app == nullptr)
    return;
  const v::Config &config = app->GetConfig();
  v::GUITextArea &area = *mCodeArea;
  namespace P = v::Pref;
  const auto flag = [&] { return config.GetBool(key, false); };
  const auto number = [&] { return config.GetInt(key, 0); };

  if (key == P::GeneralDisplayMode || key == P::EditorBackgroundColor) {
    const int mode = config.GetInt(P::GeneralDisplayMode, 0);
    area.backgroundColor =
        mode == 1 || mode == 2
            ? v::ColorFromHex(config.GetString(P::EditorBackgroundColor, "545454FF"))
            : kTransparent;
  } else if (key == P::EditorMessagepanel || key == P::EditorMessagepanelAuto) {
    mMessagePanelEnabled = config.GetBool(P::EditorMessagepanel, false);
    mMessagePanelAuto = config.GetBool(P::EditorMessagepanelAuto, false);
    UpdateMessagePanel();
  } else if (key == P::EditorCodeHighlight) {
    area.mHighlighter = flag() ? app->mHighlighter : nullptr;
  } else if (key == P::EditorCodeComplete) {
    area.mCompletion = flag() ? app->mCompletion : nullptr;
  } else if (key == P::GeneralRenderer) {
    // The application chose the highlighter and the words of the new
    // device's language before it wrote the key.
    LoadSource();
    area.mHighlighter = config.GetBool(P::EditorCodeHighlight, false) ? app->mHighlighter : nullptr;
    area.mCompletion = config.GetBool(P::EditorCodeComplete, false) ? app->mCompletion : nullptr;
  } else if (key == P::EditorFontSize) {
    QVEditorAppearance::Apply(area, key, config);
    mMessagePanel->SetFontSize(std::max(8, number()));
  } else if (key == P::EditorTabSize) {
    const int size = number();
    area.mTabSize = static_cast<std::size_t>(size == 0 ? 1 : size < 0 || size > 16 ? 16 : size);
  } else if (key == P::ShaderEval) {
    if (number() != 0)
      area.mModified = true;
  } else {
    // How the code looks, as in the editor image.
    QVEditorAppearance::Apply(area, key, config);
  }
}

bool QVEditorShaderStageTextView::OnThreadsChanged(void *, v::VoidEventArg &) {
  mCodeArea->mModified = true;
  return false;
}

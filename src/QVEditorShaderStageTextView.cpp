#include "QVEditorShaderStageTextView.h"

#include "QVEditorAppearance.h"
#include "QVPass.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "v/v_Config.h"
#include "v/v_GUILayoutVertical.h"
#include "v/v_GUITextArea.h"
#include "v/v_GUITheme.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Preferences.h"
#include "v/v_Resource.h"
#include "v/v_Text.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include <algorithm>

namespace {

constexpr glm::vec4 kTransparent{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kMessagePanelHeight = 100.0f;

// The keys the source area follows, applied in this order at construction.
// Pointers: the key constants live in another translation unit.
const std::string *const kEditorKeys[] = {
    &v::Pref::EditorWordWrap,           &v::Pref::EditorGutter,
    &v::Pref::EditorGutterColor,        &v::Pref::EditorGutterLineNumbers,
    &v::Pref::EditorLineHighlight,      &v::Pref::EditorLineHighlightType,
    &v::Pref::EditorLineHighlightColor, &v::Pref::EditorLineHighlightPulse,
    &v::Pref::EditorLineError,          &v::Pref::EditorLineErrorColor,
    &v::Pref::EditorTextBackground,     &v::Pref::EditorTextBackgroundType,
    &v::Pref::EditorTextBackgroundColor, &v::Pref::EditorTextShadow,
    &v::Pref::EditorTextShadowColor,    &v::Pref::EditorPaddingTop,
    &v::Pref::EditorScrollV,            &v::Pref::EditorFontSize,
    &v::Pref::EditorTabSize,            &v::Pref::EditorCodeHighlight,
    &v::Pref::EditorCodeComplete,       &v::Pref::EditorBackgroundColor,
};

Quorvane *App() {
  return Quorvane::GetInstance();
}

} // namespace

QVEditorShaderStageTextView::QVEditorShaderStageTextView(QVPass *pass, std::int32_t stageType)
    : pass(pass), stageType(stageType) {
  name = "stageEditor";
  backgroundColor = kTransparent;
  auto *column = new v::GUILayoutVertical;
  column->SetDefaultSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  SetLayout(column);

  sourceArea = new v::GUITextArea;
  sourceArea->name = "source";
  // The output shows through behind the code.
  sourceArea->backgroundColor = kTransparent;
  sourceArea->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FILL, 1.0f, 1.0f});
  sourceArea->mCommentToggleEnabled = true;
  sourceArea->mCommentPrefix = "//";
  sourceArea->mAutoIndent = true;
  sourceArea->mDuplicateEnabled = true;
  sourceArea->mSmartHome = true;
  const QVShaderStage *stage =
      pass != nullptr ? pass->GetShaderStage(static_cast<std::size_t>(stageType)) : nullptr;
  sourceArea->mEditable = stage == nullptr || !stage->locked;
  if (const Quorvane *app = App(); app != nullptr && app->mFontMono > 0)
    sourceArea->SetFont(app->mFontMono);
  AddView(sourceArea);
  sourceArea->Release();

  messageArea = new v::GUITextArea;
  messageArea->name = "messages";
  messageArea->SetFrame({0.0f, 0.0f, 100.0f, kMessagePanelHeight});
  messageArea->SetSizeMode({v::GUISizeMode::FILL, v::GUISizeMode::FIXED, 1.0f, 1.0f});
  messageArea->mUndoStack.enabled = false;
  messageArea->mUndoStack.Clear();
  messageArea->mEditable = false;
  messageArea->SetVisible(false);
  AddView(messageArea);
  messageArea->Release();

  for (const std::string *key : kEditorKeys)
    ApplyPreference(*key);
  if (stage != nullptr && !stage->GetShaderId().empty())
    SetText(v::Resources::GetInstance().GetShaderSource(stage->GetShaderId(), ""));
  // Loading is no edit.
  SetSourceChanged(false);

  if (Quorvane *app = App())
    app->GetNotificationQueue().AddObserver(
        v::NotificationHandler<QVEditorShaderStageTextView, v::ConfigNotification>(
            this, &QVEditorShaderStageTextView::OnConfigNotification));
}

QVEditorShaderStageTextView::~QVEditorShaderStageTextView() {
  if (Quorvane *app = App())
    app->GetNotificationQueue().RemoveObserver(
        v::NotificationHandler<QVEditorShaderStageTextView, v::ConfigNotification>(
            this, &QVEditorShaderStageTextView::OnConfigNotification));
}

// --- text -------------------------------------------------------------------------------

std::string QVEditorShaderStageTextView::GetText() const {
  return sourceArea->GetText();
}

void QVEditorShaderStageTextView::SetText(const std::string &text) {
  const std::string valid = v::Utf8ReplaceInvalid(text);
  if (valid != text && !invalidTextLogged) {
    invalidTextLogged = true;
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("Shader stage %d: the source is not valid UTF-8; the invalid bytes "
                              "are shown as U+FFFD",
                              static_cast<int>(stageType)));
  }
  sourceArea->SetText(valid);
}

bool QVEditorShaderStageTextView::IsSourceChanged() const {
  return sourceArea->mModified;
}

void QVEditorShaderStageTextView::SetSourceChanged(bool changed) {
  sourceArea->mModified = changed;
}

std::int64_t QVEditorShaderStageTextView::GetLastEditTime() const {
  return sourceArea->mModifiedTime;
}

void QVEditorShaderStageTextView::StoreSource() {
  const QVShaderStage *stage =
      pass != nullptr ? pass->GetShaderStage(static_cast<std::size_t>(stageType)) : nullptr;
  if (stage == nullptr || stage->GetShaderId().empty())
    return;
  v::Resources::GetInstance().SetShaderSource(stage->GetShaderId(), GetText(), "");
}

// --- messages -----------------------------------------------------------------------------

void QVEditorShaderStageTextView::SetLog(const std::string &text) {
  log = text;
  messageArea->SetText(text);
  ShowMessagePanel();
}

void QVEditorShaderStageTextView::ShowMessagePanel() {
  Quorvane *app = App();
  const bool panel = app != nullptr ? app->GetConfig().GetBool(v::Pref::EditorMessagepanel, true)
                                    : true;
  const bool automatic =
      app != nullptr ? app->GetConfig().GetBool(v::Pref::EditorMessagepanelAuto, false) : false;
  messageArea->SetVisible(panel && (!automatic || !log.empty()));
}

void QVEditorShaderStageTextView::SetErrorLineShown(bool shown) {
  sourceArea->mShowErrorLine = shown;
}

void QVEditorShaderStageTextView::SetErrorLine(std::int32_t line) {
  sourceArea->mErrorLine = line < 0 ? -1 : line;
}

// --- preferences --------------------------------------------------------------------------

void QVEditorShaderStageTextView::OnConfigNotification(v::ConfigNotification *notification) {
  // A value the store cannot convert must not throw out of the dispatch.
  try {
    ApplyPreference(notification->GetKey());
  } catch (const Poco::Exception &e) {
    poco_warning(v::Log::GetLogger("qv"),
                 Poco::format("QVEditorShaderStageTextView: ignoring '%s': %s",
                              notification->GetKey(), e.displayText()));
  }
}

void QVEditorShaderStageTextView::ApplyPreference(const std::string &key) {
  Quorvane *app = App();
  if (app == nullptr)
    return;
  const v::Config &config = app->GetConfig();
  v::GUITextArea &area = *sourceArea;
  namespace P = v::Pref;
  auto color = [&](const std::string &k, const glm::vec4 &fallback) {
    const std::string text = config.GetString(k, "");
    return text.empty() ? fallback : v::ColorFromHex(text);
  };
  if (QVEditorAppearance::Apply(area, key, config))
    return;
  if (key == P::EditorTabSize) {
    area.mTabSize = static_cast<std::size_t>(std::clamp(config.GetInt(key, 4), 1, 16));
  } else if (key == P::EditorCodeHighlight || key == P::EditorCodeComplete ||
             key == P::GeneralRenderer) {
    area.mHighlighter =
        config.GetBool(P::EditorCodeHighlight, true) ? app->mHighlighter : nullptr;
    area.mCompletion = config.GetBool(P::EditorCodeComplete, true) ? app->mCompletion : nullptr;
  } else if (key == P::EditorBackgroundColor || key == P::GeneralDisplayMode) {
    const int mode = config.GetInt(P::GeneralDisplayMode, 0);
    backgroundColor = mode == 1 || mode == 2
                          ? color(P::EditorBackgroundColor, {0.33f, 0.33f, 0.33f, 1.0f})
                          : kTransparent;
  } else if (key == P::EditorMessagepanel || key == P::EditorMessagepanelAuto) {
    ShowMessagePanel();
  } else if (key == P::ShaderEval) {
    if (config.GetInt(key, 1) != 0)
      area.mModified = true;
  }
}

#include "QVEditorAppearance.h"

#include "v/v_Config.h"
#include "v/v_GUITextArea.h"
#include "v/v_Preferences.h"
#include "v/v_GUITheme.h"

#include <algorithm>

namespace QVEditorAppearance {

namespace {

namespace P = v::Pref;

// Pointers: the key constants live in another translation unit.
const std::string *const kKeys[] = {
    &P::EditorWordWrap,
    &P::EditorGutter,
    &P::EditorGutterColor,
    &P::EditorGutterLineNumbers,
    &P::EditorLineHighlight,
    &P::EditorLineHighlightType,
    &P::EditorLineHighlightColor,
    &P::EditorLineHighlightPulse,
    &P::EditorLineError,
    &P::EditorLineErrorColor,
    &P::EditorTextBackground,
    &P::EditorTextBackgroundType,
    &P::EditorTextBackgroundColor,
    &P::EditorTextShadow,
    &P::EditorTextShadowColor,
    &P::EditorPaddingTop,
    &P::EditorFontSize,
};

} // namespace

bool Apply(v::GUITextArea &area, const std::string &key, const v::Config &config) {
  auto color = [&](const glm::vec4 &fallback) {
    const std::string text = config.GetString(key, "");
    return text.empty() ? fallback : v::ColorFromHex(text);
  };
  if (key == P::EditorWordWrap) {
    area.SetWordWrap(config.GetBool(key, false));
  } else if (key == P::EditorGutter) {
    area.SetShowGutter(config.GetBool(key, true));
  } else if (key == P::EditorGutterColor) {
    area.mGutterColor = color(area.mGutterColor);
  } else if (key == P::EditorGutterLineNumbers) {
    area.mShowLineNumbers = config.GetBool(key, true);
  } else if (key == P::EditorLineHighlight) {
    area.mLineHighlight = config.GetBool(key, true);
  } else if (key == P::EditorLineHighlightType) {
    area.mLineHighlightTextOnly = config.GetBool(key, false);
  } else if (key == P::EditorLineHighlightColor) {
    area.mLineHighlightColor = color(area.mLineHighlightColor);
  } else if (key == P::EditorLineHighlightPulse) {
    area.mLineHighlightPulse = config.GetBool(key, true);
  } else if (key == P::EditorLineError) {
    area.mShowErrorLine = config.GetBool(key, true);
  } else if (key == P::EditorLineErrorColor) {
    area.mErrorLineColor = color(area.mErrorLineColor);
  } else if (key == P::EditorTextBackground) {
    area.mTextBackground = config.GetBool(key, true);
  } else if (key == P::EditorTextBackgroundType) {
    area.mTextBackgroundType = config.GetBool(key, false) ? 1 : 0;
  } else if (key == P::EditorTextBackgroundColor) {
    area.mTextBackgroundColor = color(area.mTextBackgroundColor);
  } else if (key == P::EditorTextShadow) {
    area.mTextShadow = config.GetBool(key, true);
  } else if (key == P::EditorTextShadowColor) {
    area.mTextShadowColor = color(area.mTextShadowColor);
  } else if (key == P::EditorPaddingTop || key == P::EditorPaddingBottom ||
             key == P::EditorPaddingLeft || key == P::EditorPaddingRight) {
    area.SetPadding({static_cast<float>(config.GetInt(P::EditorPaddingTop, 0)),
                     static_cast<float>(config.GetInt(P::EditorPaddingBottom, 0)),
                     static_cast<float>(config.GetInt(P::EditorPaddingLeft, 2)),
                     static_cast<float>(config.GetInt(P::EditorPaddingRight, 0))});
  } else if (key == P::EditorScrollV || key == P::EditorScrollH) {
    area.mScrollbarModeV = config.GetInt(P::EditorScrollV, 0);
    area.mScrollbarModeH = config.GetInt(P::EditorScrollH, 0);
    area.mScrollbarsDirty = true;
  } else if (key == P::EditorFontSize) {
    area.SetFontSize(std::max(8, config.GetInt(key, 13)));
  } else {
    return false;
  }
  return true;
}

void ApplyAll(v::GUITextArea &area, const v::Config &config, bool scrollBars) {
  for (const std::string *key : kKeys)
    Apply(area, *key, config);
  if (scrollBars)
    Apply(area, P::EditorScrollV, config);
}

} // namespace QVEditorAppearance

/*
 * Carries editor preferences from the configuration store over to a text area. Apply handles one
 * key and suits a single changed preference; ApplyAll runs it over a fixed list to set up a whole
 * area. Nothing is kept between calls: each value is read from the store when its key is applied.
 * A new preference needs both a branch in Apply and an entry in the list, or ApplyAll will miss
 * it.
 */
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
    &P::EditorLineHighlight,       &P::EditorLineHighlightType, &P::EditorLineHighlightColor,
    &P::EditorLineHighlightPulse,  &P::EditorGutter,            &P::EditorGutterColor,
    &P::EditorGutterLineNumbers,   &P::EditorWordWrap,          &P::EditorLineError,
    &P::EditorLineErrorColor,      &P::EditorTextBackground,    &P::EditorTextBackgroundType,
    &P::EditorTextBackgroundColor, &P::EditorTextShadow,        &P::EditorTextShadowColor,
    &P::EditorPaddingTop,          &P::EditorPaddingBottom,     &P::EditorPaddingLeft,
    &P::EditorPaddingRight,        &P::EditorFontSize,
};

// The range the preferences page offers for each side. A stored value
// outside it (a hand-edited file, a command-line option) is shown there
// clamped, so the editor clamps it the same way: a negative side would push
// the text under the gutter and past the area's edge.
constexpr int kMinPadding = 0;
constexpr int kMaxPadding = 10000;

} // namespace

bool Apply(v::GUITextArea &area, const std::string &key, const v::Config &config) {
  // These two read the store only when a branch calls them. Reading up front would convert each
  // key as both a switch and a colour, and a value of the wrong kind can throw.
  const auto flag = [&] { return config.GetBool(key, false); };
  const auto color = [&] { return v::ColorFromHex(config.GetString(key, "")); };
  if (key == P::EditorLineHighlight) {
    area.mLineHighlight = flag();
  } else if (key == P::EditorLineHighlightColor) {
    area.mLineHighlightColor = color();
  } else if (key == P::EditorLineHighlightType) {
    // This "type" is stored as a switch: true limits the highlight to the text.
    area.mLineHighlightTextOnly = flag();
  } else if (key == P::EditorLineHighlightPulse) {
    area.mLineHighlightPulse = flag();
  } else if (key == P::EditorGutter) {
    area.SetShowGutter(flag());
  } else if (key == P::EditorGutterColor) {
    area.mGutterColor = color();
  } else if (key == P::EditorGutterLineNumbers) {
    area.mShowLineNumbers = flag();
  } else if (key == P::EditorWordWrap) {
    area.SetWordWrap(flag());
  } else if (key == P::EditorLineError) {
    area.mShowErrorLine = flag();
  } else if (key == P::EditorLineErrorColor) {
    area.mErrorLineColor = color();
  } else if (key == P::EditorTextBackground) {
    area.mTextBackground = flag();
  } else if (key == P::EditorTextBackgroundType) {
    // The store holds a switch while the area takes a number, so true becomes 1 and false 0.
    area.mTextBackgroundType = flag() ? 1 : 0;
  } else if (key == P::EditorTextBackgroundColor) {
    area.mTextBackgroundColor = color();
  } else if (key == P::EditorTextShadow) {
    area.mTextShadow = flag();
  } else if (key == P::EditorTextShadowColor) {
    area.mTextShadowColor = color();
  } else if (key == P::EditorScrollV || key == P::EditorScrollH) {
    // Both modes are read whichever of the two keys was given, so one call settles both bars.
    area.mScrollbarModeV = config.GetInt(P::EditorScrollV, 0);
    area.mScrollbarModeH = config.GetInt(P::EditorScrollH, 0);
    // The modes are assigned as plain fields, so the area has to be told that its scroll bars need
    // updating.
    area.mScrollbarsDirty = true;
  } else if (key == P::EditorPaddingTop || key == P::EditorPaddingBottom ||
             key == P::EditorPaddingLeft || key == P::EditorPaddingRight) {
    // Starts from the area's present padding so that the other three sides survive.
    v::GUIInsets padding = area.mPadding;
    // A stored -5 becomes 0 and 20000 becomes 10000; an absent key gives 0.
    const auto side =
        static_cast<float>(std::clamp(config.GetInt(key, 0), kMinPadding, kMaxPadding));
    if (key == P::EditorPaddingTop)
      padding.top = side;
    else if (key == P::EditorPaddingBottom)
      padding.bottom = side;
    else if (key == P::EditorPaddingLeft)
      padding.left = side;
    else
      padding.right = side;
    area.SetPadding(padding);
  } else if (key == P::EditorFontSize) {
    // An absent key reads as 0 and therefore also ends up as 8.
    area.SetFontSize(std::max(8, config.GetInt(key, 0)));
  } else {
    // Lets a caller offer any changed key and learn whether it concerned the editor's look.
    return false;
  }
  return true;
}

void ApplyAll(v::GUITextArea &area, const v::Config &config, bool scrollBars) {
  // Every key in the list has a branch in Apply, so the result needs no check. If a value throws,
  // the keys before it stay applied and the rest are not reached.
  for (const std::string *key : kKeys)
    Apply(area, *key, config);
  // One scroll key is enough, since Apply reads both modes for either.
  if (scrollBars)
    Apply(area, P::EditorScrollV, config);
}

} // namespace QVEditorAppearance

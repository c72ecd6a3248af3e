#pragma once

#include <string>

namespace v {
class Config;
class GUITextArea;
} // namespace v

// The "editor." preferences that decide how a code text area looks: word
// wrap, the gutter and its line numbers, the current-line highlight, the
// error-line mark, the text background and shadow, the padding, the scroll
// bars and the font size. The stage editors and the off-screen copy that
// draws the editor image both follow them, so the two look alike.
namespace QVEditorAppearance {

// Applies one preference read from the store to the area: true when the key
// is one of the keys above (its value applied), false for any other key
// (nothing changes). Switches read false and colours transparent when
// absent; a padding key sets its side, clamped to 0..10000, and keeps the
// other three; a font size below 8 becomes 8; either scroll key reads both.
// A value the store cannot convert throws as the store's getters do.
bool Apply(v::GUITextArea &area, const std::string &key, const v::Config &config);

// Applies every key above; the scroll bars' two keys only with `scrollBars`.
void ApplyAll(v::GUITextArea &area, const v::Config &config, bool scrollBars);

} // namespace QVEditorAppearance

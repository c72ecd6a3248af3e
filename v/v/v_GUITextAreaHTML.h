#pragma once

#include "v/v_GUITextArea.h"

#include <string>

namespace v {

// A read-only text area that shows a simple HTML document as text: SetText
// converts the HTML into plain rows and hands them to the text area.
//
// The conversion keeps only the body, drops comments, scripts and style
// sheets, writes each list item as " - " and its content, enlarges headings
// with the 2D text drawing's size escapes (ESC "s+N" ESC ... ESC "s" ESC) and
// drops every other tag, keeping its text: bold, italics and links are lost.
// Of the entities only "&lt;" and "&gt;" are decoded (and the bullet U+2022
// becomes "-"); "&amp;" and the rest stay as written. The result is trimmed
// and always starts with one empty row.
//
// The area can be scrolled and read, but takes no focus and no editing.
// Registered with the view factories as "textAreaHTML".
class GUITextAreaHTML : public GUITextArea {
public:
  // The text area, then not editable and not focusable.
  GUITextAreaHTML();
  ~GUITextAreaHTML() override;

  // Converts the HTML and shows the result; calling it again replaces the
  // text. A regular-expression failure on the way (a pathological document
  // exhausting the matcher) skips the remaining tag substitutions, with a
  // warning, and shows what was converted so far.
  void SetText(const std::string &html) override;

  // True: the source's blank lines stay, "</p>" ends no row and headings add
  // no row after them. Either way every other line break of the source ends
  // a row. Read at the next SetText.
  bool mPreserveLineBreaks = false;
};

} // namespace v

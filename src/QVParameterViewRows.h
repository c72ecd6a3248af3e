#pragma once

// Rows that several parameter views build alike, and the file request
// their "..." buttons and path fields make.

#include <cstdint>
#include <string>

class QVFileNotification;
class QVParameter;

namespace v {
class GUIButton;
class GUISlider;
class GUITextField;
class GUIView;
} // namespace v

// The path field and "..." button of a file row, children of the row.
struct QVFileRow {
  v::GUITextField *path = nullptr;
  v::GUIButton *browse = nullptr; // named "browse"
};

// Appends a row under the caption holding a right-aligned path field that
// takes the row's width and a "..." button 24 wide beside it.
QVFileRow QVAddFileRow(v::GUIView &view, const std::string &caption);

// The three buttons of a transport row, children of the row.
struct QVTransportButtons {
  v::GUIButton *backward = nullptr; // a triangle pointing left
  v::GUIButton *pause = nullptr;    // "||"
  v::GUIButton *forward = nullptr;  // a triangle pointing right
};

// Appends to the row a button that fills its share of the row's width,
// titled in the small font, whose on state the owner sets (a manual state):
// it shows what the model does, not the last click.
v::GUIButton *QVAppendStateButton(v::GUIView &row, const std::string &title);

// Appends a row under the caption holding backward, pause and forward
// state buttons that share its width.
QVTransportButtons QVAddTransportRow(v::GUIView &view, const std::string &caption);

// Puts a slider between the caption and the value field of the row under
// the caption (made by AddTextFieldRow): two thirds of the row's value
// width, the field one third. Held by the row; none without the row.
v::GUISlider *QVInsertRowSlider(v::GUIView &view, const std::string &caption, float value);

// An open request for a file of the type (QVUtil's table) for the
// parameter, named by its id in the "parameter" entry; an empty path asks
// the platform's Open File dialog. The caller posts it.
QVFileNotification *QVParameterFileRequest(const std::string &path, int fileType,
                                           const QVParameter *parameter);

// A typed count: digits only, every "," a thousands separator dropped
// wherever it stands, white space around the number ignored; false, leaving
// `value` alone, for anything else (a sign, a decimal point, an empty text)
// or a number beyond 32 bits.
bool QVTextToUnsigned(const std::string &text, std::uint32_t &value);

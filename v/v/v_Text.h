#pragma once

#include <Poco/UTFString.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text, UTF-8 and file helpers. Strings hold UTF-8 (or raw bytes where a
// function says so). UTF-8 decoding follows utfcpp's strict rules; its
// exceptions (utf8::invalid_utf8, utf8::invalid_code_point,
// utf8::not_enough_room) are what the functions below raise where they raise
// decoding errors.
namespace v {

// The whole file as text. Line endings are turned into single line feeds on
// platforms whose native line ending is something else; on Linux the bytes
// come back unchanged. File errors (Poco::FileNotFoundException, ...) reach
// the caller.
std::string ReadFileText(const std::string &path);

// Creates or truncates the file and writes the text, with its line endings
// turned into the native one (nothing changes on Linux). File errors reach the
// caller.
void WriteFileText(const std::string &text, const std::string &path);
// The bytes WriteFileText writes for the text.
std::string NativeFileText(const std::string &text);

// Every line ending of the text (CR LF, a lone CR, a lone LF) replaced by the
// given line ending.
std::string ConvertLineEndings(const std::string &text, const std::string &lineEnding);

// The text with each invalid UTF-8 sequence replaced by U+FFFD.
std::string Utf8ReplaceInvalid(const std::string &text);

// The text made fit for one line of a log view: each invalid UTF-8 sequence
// and each C0 control character (U+0000 to U+001F: ESC would start colour
// markup, a line feed would add a line) becomes U+FFFD, and the text is cut
// after its first maxCodePoints code points.
std::string Utf8LogField(const std::string &text, std::size_t maxCodePoints = 1024);

// The shortest decimal text that reads back as the same value, as Poco's
// number formatter writes it: plain notation while the decimal exponent lies
// from -6 to 5 (float) or -15 to 14 (double), else "e" with a signed exponent
// (1000000 as a float gives "1e+6"); "0" for zero, "inf", "-inf", "nan".
std::string FloatToText(float value);
std::string DoubleToText(double value);
// The same, written over `out` (cleared first), so that text rewritten every
// frame reuses its buffer.
void FloatToText(float value, std::string &out);
// The value rounded to `decimals` digits after the point (at least
// `width` characters, padded with spaces on the left), without thousands
// separators: 1000.5 with 2 decimals gives "1000.50".
void FixedToText(double value, int decimals, int width, std::string &out);

// Typed numbers: "." is the decimal point and every "," a thousands
// separator ("1,5" reads as 15); white space around the number is ignored.
// Each gives false, leaving `value` alone, for text that is not a number of
// its kind.
// Finite numbers only (also after narrowing to float); every "f" is dropped
// first, so "2.5f" reads as 2.5.
bool TextToFloat(const std::string &text, float &value);
bool TextToDouble(const std::string &text, double &value);
// An optional sign and digits, within the 32-bit range; a fraction ("1.0")
// is refused, a sign alone ("-") reads as 0.
bool TextToInt(const std::string &text, std::int32_t &value);

// The code points of the text in reverse order. Texts of 0 or 1 bytes come
// back unchanged. Continuation bytes that belong to no sequence (behind a
// complete one, or at the start) are left out; a lead byte that does not
// decode (invalid, overlong, a surrogate, cut off) raises the decoder's error.
std::string Utf8Reverse(const std::string &text);

// `count` code points from code point `start`; npos means up to the end, and
// so does a count of at least the text's code-point count (Utf8Length, 0 for
// invalid text, so any count takes the rest of invalid text) or a range that
// runs past the end. Invalid UTF-8 while stepping to `start`, or a start
// beyond the end, gives the empty string. Never raises.
std::string Utf8Substring(const std::string &text, std::size_t start,
                          std::size_t count = std::string::npos);

// The ASCII code points of the text, up to its first invalid sequence.
std::string Utf8ToAscii(const std::string &text);

// Each byte as two uppercase hexadecimal digits.
std::string ToHexString(const std::string &bytes);

// The bytes in double quotes, escaped as in a C string literal; bytes of 128
// and above are kept as they are.
std::string EscapeString(const std::string &bytes);

// Consecutive pieces of n bytes (the last one shorter); empty for an empty text
// or n = 0. May cut through a UTF-8 sequence.
std::vector<std::string> SplitByLength(const std::string &text, std::size_t n);

// UTF-8 to UTF-16.
Poco::UTF16String ToWideString(const std::string &text);

// The number of code points, or 0 when the text is not valid UTF-8.
std::size_t Utf8Length(const std::string &text);

// A copy with every tab replaced by spaces up to the next multiple of the tab
// size. The column counts bytes from `startColumn`, and a line feed puts it
// back to 0, so a code point of several bytes counts several columns. A tab
// size of 0 counts as 1 (each tab becomes one space).
std::string ExpandTabs(const std::string &text, std::size_t tabSize, std::size_t startColumn = 0);

// Inserts `inserted` before the code point at `index` (at the end when the
// index equals the code-point count). An index past the end, or a text that
// is not valid UTF-8 up to the index, changes nothing.
void Utf8Insert(std::string &text, const std::string &inserted, std::size_t index);

// Removes `count` code points from code point `index`; npos removes up to the
// end. An index or a count that reaches past the end, or invalid UTF-8 within
// the range, changes nothing.
void Utf8Erase(std::string &text, std::size_t index, std::size_t count = std::string::npos);

// The sdbm hash: hash * 65599 + each byte taken as signed, modulo 2^32.
std::uint32_t HashSdbm(const std::string &text);

// The base path with the component appended by Poco::Path's rules, in native
// form. An empty component gives the base as a directory (trailing separator).
std::string JoinPath(const std::string &base, const std::string &component);
std::string JoinPaths(const std::string &base, const std::vector<std::string> &components);

// Every byte of the file, unconverted. File errors reach the caller.
std::string ReadWholeFile(const std::string &path);

// Creates or truncates the file and writes the bytes unchanged. File and write
// errors reach the caller.
void WriteWholeFile(const std::string &bytes, const std::string &path);
void WriteBytesToFile(const void *data, std::size_t length, const std::string &path);

} // namespace v

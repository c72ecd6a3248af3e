/*
 * Converts text between the forms the program needs: file contents and line endings, numbers,
 * UTF-8 edited by code point, escaped or hex output, and paths. The functions keep no state
 * between calls, so each depends on its arguments and, for files, on the disk. File text passes
 * through a line-ending step around the whole-file reader and writer, which handle raw bytes.
 * Parsers report failure by returning false and leave the output value alone. Several UTF-8
 * functions catch the decoder's exceptions and answer with an empty, partial or unchanged result,
 * while file errors reach the caller as Poco exceptions.
 */
#include "v/v_Text.h"

#include "v/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/LineEndingConverter.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>
#include <Poco/StreamCopier.h>
#include <Poco/UnicodeConverter.h>

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

namespace v {

namespace {

constexpr std::size_t kBlockSize = 8192;

bool NativeLineEndingIsLF() {
  return Poco::LineEnding::NEWLINE_DEFAULT == "\n";
}

void FinishWrite(Poco::FileOutputStream &stream, const std::string &path) {
  // Closing pushes the last buffered bytes to disk, so the state is tested only afterwards; an
  // earlier test would miss an error in that final write.
  stream.close();
  // The stream buffer reports write errors (a full disk) through the stream
  // state rather than by raising them.
  if (!stream.good())
    throw Poco::WriteFileException(path);
}

} // namespace

// Gives callers "\n" line ends on platforms whose native ending differs. Where the native ending
// is already "\n" the bytes come back untouched, so a "\r\n" stored in the file stays there.
std::string ReadFileText(const std::string &path) {
  std::string text = ReadWholeFile(path);
  if (NativeLineEndingIsLF())
    return text;
  poco_debug(GetFrameworkLogger(), "v::ReadFileText: Converting line endings");
  return ConvertLineEndings(text, "\n");
}

void WriteFileText(const std::string &text, const std::string &path) {
  WriteWholeFile(NativeFileText(text), path);
}

std::string NativeFileText(const std::string &text) {
  if (NativeLineEndingIsLF())
    return text;
  poco_debug(GetFrameworkLogger(), "v::WriteFileText: Converting line endings");
  return ConvertLineEndings(text, Poco::LineEnding::NEWLINE_DEFAULT);
}

// Rewrites "\r\n", a lone "\r" and a lone "\n" alike to the given ending: "a\r\nb\rc" with "\n"
// becomes "a\nb\nc".
std::string ConvertLineEndings(const std::string &text, const std::string &lineEnding) {
  std::ostringstream out;
  {
    Poco::OutputLineEndingConverter converter(out, lineEnding);
    converter.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The converter buffers what it is given, so it must be flushed before the string is taken
    // from the stream beneath it.
    converter.flush();
  }
  return out.str();
}

std::string Utf8ReplaceInvalid(const std::string &text) {
  std::string result;
  result.reserve(text.size());
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(result));
  return result;
}

// Makes text fit for one log line: invalid sequences and control bytes below 0x20, line breaks
// included, become U+FFFD, and the length is capped in code points. The repair comes first because
// the loop counts lead bytes, which equals counting code points only in valid UTF-8.
std::string Utf8LogField(const std::string &text, std::size_t maxCodePoints) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  const std::string valid = Utf8ReplaceInvalid(text);
  std::string result;
  result.reserve(valid.size());
  std::size_t codePoints = 0;
  for (char c : valid) {
    const auto byte = static_cast<unsigned char>(c);
    const bool lead = (byte & 0xC0) != 0x80;
    // The limit is tested on lead bytes alone, so a multi-byte character is kept whole or left
    // out. With a limit of 2, "aéb" stops at "b" and gives "aé".
    if (lead && codePoints++ == maxCodePoints)
      break;
    if (byte < 0x20)
      result += kReplacement;
    else
      result += c;
  }
  return result;
}

std::string FloatToText(float value) {
  return Poco::NumberFormatter::format(value);
}

std::string DoubleToText(double value) {
  return Poco::NumberFormatter::format(value);
}

// Writes into the caller's string, so repeated calls can reuse its storage.
void FloatToText(float value, std::string &out) {
  out.clear();
  Poco::NumberFormatter::append(out, value);
}

void FixedToText(double value, int decimals, int width, std::string &out) {
  out.clear();
  // Poco takes the width before the precision, the reverse of this function's parameters. 3.14159
  // with 2 decimals and width 8 gives "3.14" padded with four spaces on the left.
  Poco::NumberFormatter::append(out, value, width, decimals);
}

// Accepts "." as decimal point and "," as thousands separator, so "1,234.5" gives 1234.5. Infinity
// and NaN count as failures, and value is written only on success.
bool TextToDouble(const std::string &text, double &value) {
  double parsed = 0.0;
  if (!Poco::NumberParser::tryParseFloat(text, parsed, '.', ',') || !std::isfinite(parsed))
    return false;
  value = parsed;
  return true;
}

bool TextToFloat(const std::string &text, float &value) {
  std::string digits = text;
  // Removes each "f", wherever it stands, so that a literal such as "1.5f" parses as 1.5.
  std::erase(digits, 'f');
  double parsed = 0.0;
  if (!TextToDouble(digits, parsed))
    return false;
  const auto narrowed = static_cast<float>(parsed);
  // A number can fit a double and still be too large for a float: 1e39 turns infinite here and is
  // refused.
  if (!std::isfinite(narrowed))
    return false;
  value = narrowed;
  return true;
}

// Commas are read as thousands separators, so "1,000" gives 1000; on failure value keeps what it
// held.
bool TextToInt(const std::string &text, std::int32_t &value) {
  int parsed = 0;
  if (!Poco::NumberParser::tryParse(text, parsed, ','))
    return false;
  value = parsed;
  return true;
}

// Reverses code points, not bytes, by walking back from the end to each lead byte and decoding
// forward from there. For "aé" it finds the two-byte "é" first, then "a", and returns "éa". A
// combining mark is a code point of its own and so ends up before its base letter. Unlike its
// neighbours it catches nothing: a malformed sequence raises the decoder's exception to the
// caller.
std::string Utf8Reverse(const std::string &text) {
  if (text.size() < 2)
    return text;
  const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  std::string result;
  result.reserve(text.size());
  const auto begin = text.begin();
  auto it = text.end();
  while (it != begin) {
    auto lead = it;
    do
      --lead;
    while (lead != begin && isContinuation(*lead));
    // Continuation bytes with no lead byte before them: nothing to decode.
    if (isContinuation(*lead))
      break;
    // The decoder takes one sequence from the lead byte; continuation bytes
    // behind it belong to no code point and are left out.
    auto next = lead;
    // The end bound is the start of the part already handled, so a truncated sequence cannot
    // borrow bytes from the character after it.
    const std::uint32_t cp = utf8::next(next, it);
    utf8::append(cp, std::back_inserter(result));
    it = lead;
  }
  return result;
}

// Start and count are in code points: "héllo" from 1 for 2 gives "él". A start past the end makes
// the decoder throw, which the handler turns into an empty string.
std::string Utf8Substring(const std::string &text, std::size_t start, std::size_t count) {
  try {
    auto from = text.begin();
    const auto end = text.end();
    for (std::size_t i = 0; i < start; ++i)
      utf8::next(from, end);
    // Invalid text counts 0 code points, so any count takes the rest of it.
    if (count == std::string::npos || count >= Utf8Length(text))
      return std::string(from, end);
    auto to = from;
    for (std::size_t i = 0; i < count && to != end; ++i)
      utf8::next(to, end);
    return std::string(from, to);
  } catch (const utf8::exception &) {
    return std::string();
  }
}

// Drops code points of 128 and above without a substitute, so "aéb" becomes "ab".
std::string Utf8ToAscii(const std::string &text) {
  std::string result;
  auto it = text.begin();
  try {
    while (it != text.end()) {
      std::uint32_t cp = utf8::next(it, text.end());
      if (cp < 128)
        result += static_cast<char>(cp);
    }
  } catch (const utf8::exception &) {
    // Keep what came before the first invalid sequence.
  }
  return result;
}

std::string ToHexString(const std::string &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(bytes.size() * 2);
  // Iterating as unsigned char keeps the shift from producing a negative index for bytes of 0x80
  // and above.
  for (unsigned char byte : bytes) {
    result += kDigits[byte >> 4];
    result += kDigits[byte & 0x0F];
  }
  return result;
}

// Wraps the bytes in double quotes and escapes them in C style. Bytes from 128 up pass unchanged,
// so UTF-8 text stays readable.
std::string EscapeString(const std::string &bytes) {
  std::string result;
  result.reserve(bytes.size() + 2);
  result += '"';
  for (unsigned char byte : bytes) {
    switch (byte) {
    case '\a':
      result += "\\a";
      break;
    case '\b':
      result += "\\b";
      break;
    case '\t':
      result += "\\t";
      break;
    case '\n':
      result += "\\n";
      break;
    case '\v':
      result += "\\v";
      break;
    case '\f':
      result += "\\f";
      break;
    case '\r':
      result += "\\r";
      break;
    case '"':
      result += "\\\"";
      break;
    case '\\':
      result += "\\\\";
      break;
    default:
      if (byte < 32 || byte == 127) {
        // The octal form has three digits even for small values, so a digit that follows in the
        // text is not read as part of it. Byte 27 becomes \033.
        result += '\\';
        result += static_cast<char>('0' + ((byte >> 6) & 7));
        result += static_cast<char>('0' + ((byte >> 3) & 7));
        result += static_cast<char>('0' + (byte & 7));
      } else {
        result += static_cast<char>(byte);
      }
    }
  }
  result += '"';
  return result;
}

// Cuts by bytes, so a piece may end inside a multi-byte character. "abcdefg" by 3 gives "abc",
// "def" and "g"; empty text gives no pieces. A length of 0 returns early because the loop would
// not advance.
std::vector<std::string> SplitByLength(const std::string &text, std::size_t n) {
  std::vector<std::string> pieces;
  if (n == 0)
    return pieces;
  for (std::size_t pos = 0; pos < text.size(); pos += n)
    pieces.push_back(text.substr(pos, n));
  return pieces;
}

Poco::UTF16String ToWideString(const std::string &text) {
  Poco::UTF16String result;
  Poco::UnicodeConverter::convert(text, result);
  return result;
}

// Invalid text yields 0, the same answer as empty text; Utf8Substring relies on this.
std::size_t Utf8Length(const std::string &text) {
  try {
    return static_cast<std::size_t>(utf8::distance(text.begin(), text.end()));
  } catch (const utf8::exception &) {
    return 0;
  }
}

// Each tab fills up to the next multiple of the tab size. With size 4, "a\tb" starting at column 0
// gets three spaces, but starting at column 2 only one. Columns count bytes, so a two-byte
// character moves the column by 2.
std::string ExpandTabs(const std::string &text, std::size_t tabSize, std::size_t startColumn) {
  if (text.find('\t') == std::string::npos)
    return text;
  // A tab size of 0 is treated as 1, which avoids a division by zero below.
  const std::size_t size = tabSize == 0 ? 1 : tabSize;
  std::string result;
  result.reserve(text.size() + text.size() / 4);
  std::size_t column = startColumn;
  for (char c : text) {
    if (c == '\t') {
      const std::size_t spaces = size - column % size;
      result.append(spaces, ' ');
      column += spaces;
    } else {
      result.push_back(c);
      // After a line break counting restarts at 0, not at startColumn, which applies to the first
      // line only.
      column = c == '\n' ? 0 : column + 1;
    }
  }
  return result;
}

namespace {

// The byte position of code point `index`, or npos when the index lies past
// the end or the text before it is not valid UTF-8.
std::size_t Utf8BytePosition(const std::string &text, std::size_t index) {
  auto it = text.begin();
  try {
    for (std::size_t i = 0; i < index; ++i) {
      if (it == text.end())
        return std::string::npos;
      utf8::next(it, text.end());
    }
  } catch (const utf8::exception &) {
    return std::string::npos;
  }
  return static_cast<std::size_t>(it - text.begin());
}

} // namespace

// An index equal to the length appends; one past the end, or behind invalid bytes, leaves the text
// as it was.
void Utf8Insert(std::string &text, const std::string &inserted, std::size_t index) {
  const std::size_t at = Utf8BytePosition(text, index);
  if (at != std::string::npos)
    text.insert(at, inserted);
}

// Finds both ends before changing anything. For "héllo", index 1 and count 1 span bytes 1 to 3,
// leaving "hllo". A count that runs past the end removes nothing; npos is the way to erase the
// whole tail.
void Utf8Erase(std::string &text, std::size_t index, std::size_t count) {
  const std::size_t from = Utf8BytePosition(text, index);
  if (from == std::string::npos)
    return;
  if (count == std::string::npos) {
    text.erase(from);
    return;
  }
  auto it = text.begin() + static_cast<std::ptrdiff_t>(from);
  try {
    for (std::size_t i = 0; i < count; ++i) {
      if (it == text.end())
        return;
      utf8::next(it, text.end());
    }
  } catch (const utf8::exception &) {
    return;
  }
  text.erase(from, static_cast<std::size_t>(it - text.begin()) - from);
}

// Multiplies and adds modulo 2^32; "ab" gives 97 * 65599 + 98 = 6363201. The cast through signed
// char makes bytes of 0x80 and above count as negative on every platform, whatever the sign of
// plain char, so hashes agree between them.
std::uint32_t HashSdbm(const std::string &text) {
  std::uint32_t hash = 0;
  for (char c : text)
    hash = hash * 65599u +
           static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  return hash;
}

std::string JoinPath(const std::string &base, const std::string &component) {
  Poco::Path path(base);
  // Appending treats the last name in base as a directory, so "a/b" and "c.txt" join without base
  // needing a trailing separator.
  path.append(Poco::Path(component));
  return path.toString();
}

std::string JoinPaths(const std::string &base, const std::vector<std::string> &components) {
  Poco::Path path(base);
  for (const std::string &component : components)
    path.append(Poco::Path(component));
  return path.toString();
}

std::string ReadWholeFile(const std::string &path) {
  Poco::FileInputStream stream(path, std::ios::in | std::ios::binary);
  std::string bytes;
  Poco::StreamCopier::copyToString(stream, bytes, kBlockSize);
  // Reaching the end of the file does not set the bad state, so only a real read error throws
  // here.
  if (stream.bad())
    throw Poco::ReadFileException(path);
  return bytes;
}

void WriteWholeFile(const std::string &bytes, const std::string &path) {
  // Opening truncates the file, so a write that fails later has already lost the old contents.
  Poco::FileOutputStream stream(path, std::ios::out | std::ios::trunc | std::ios::binary);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FinishWrite(stream, path);
}

void WriteBytesToFile(const void *data, std::size_t length, const std::string &path) {
  Poco::FileOutputStream stream(path, std::ios::out | std::ios::trunc | std::ios::binary);
  const char *bytes = static_cast<const char *>(data);
  // Stops at the first block that fails and leaves the report to FinishWrite. A length of 20000 is
  // written as 8192, 8192 and 3616 bytes; 0 leaves an empty file.
  for (std::size_t pos = 0; pos < length && stream.good(); pos += kBlockSize) {
    std::size_t block = std::min(kBlockSize, length - pos);
    stream.write(bytes + pos, static_cast<std::streamsize>(block));
  }
  FinishWrite(stream, path);
}

} // namespace v

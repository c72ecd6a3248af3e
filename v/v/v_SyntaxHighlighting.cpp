#include "v/v_SyntaxHighlighting.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

#include <utf8.h>

#include <utility>

namespace v {

namespace {
const char kEsc = '\x1b';
// ESC "c" RRGGBBAA ESC.
constexpr std::size_t kOpeningSize = 11;
} // namespace

const std::string SyntaxHighlighting::kPlaceholder(1, '\x1a');
const std::string SyntaxHighlighting::kColorClosing{kEsc, 'c', kEsc};

const std::string SyntaxHighlighting::kCommentOpening = ColorOpening(kCommentColor);

SyntaxHighlighting::~SyntaxHighlighting() = default;

std::string SyntaxHighlighting::ColorOpening(const std::string &rrggbbaa) {
  std::string opening;
  opening.reserve(rrggbbaa.size() + 3);
  opening += kEsc;
  opening += 'c';
  opening += rrggbbaa;
  opening += kEsc;
  return opening;
}

std::string SyntaxHighlighting::ColorTemplate(const std::string &rrggbbaa,
                                              const std::string &group) {
  return ColorOpening(rrggbbaa) + group + kColorClosing;
}

namespace {

// The byte just past the code point at `at` (an invalid byte is one).
std::size_t NextCodePoint(const std::string &text, std::size_t at) {
  auto it = text.begin() + static_cast<std::ptrdiff_t>(at);
  try {
    utf8::next(it, text.end());
  } catch (const utf8::exception &) {
    it = text.begin() + static_cast<std::ptrdiff_t>(at + 1);
  }
  return static_cast<std::size_t>(it - text.begin());
}

} // namespace

void SyntaxHighlighting::CutColored(const std::string &colored, std::size_t first,
                                    std::size_t count, std::string &part) {
  part.clear();
  // The opening in force before the part's first code point: its start and
  // length in `colored`, none at first. Markup right before that code point
  // counts as before it.
  std::size_t openingAt = 0;
  std::size_t openingSize = 0;
  bool started = false;
  std::size_t start = 0;
  std::size_t at = 0;
  std::size_t seen = 0;
  while (at < colored.size() && seen < first + count) {
    if (colored[at] == kEsc) {
      // A sequence runs to the next ESC; one left open ends the text.
      const std::size_t close = colored.find(kEsc, at + 1);
      if (close == std::string::npos)
        break;
      const std::size_t size = close + 1 - at;
      if (!started && size == kOpeningSize && colored[at + 1] == 'c') {
        openingAt = at;
        openingSize = size;
      } else if (!started && colored.compare(at, size, kColorClosing) == 0) {
        openingSize = 0;
      }
      at = close + 1;
      continue;
    }
    if (seen == first) {
      started = true;
      start = at;
    }
    at = NextCodePoint(colored, at);
    ++seen;
  }
  if (!started)
    return;
  part.append(colored, openingAt, openingSize);
  part.append(colored, start, at - start);
}

namespace {

// Scratch space of the rules, reused from row to row so that highlighting a
// frame's rows allocates nothing once the buffers have grown. Highlighters
// run on the main thread; one set per thread keeps that safe anyway.
struct Scratch {
  std::string out;
  Poco::RegularExpression::MatchVec groups;
  std::vector<std::pair<std::string::size_type, char>> saved;
};
Scratch &RuleScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// The characters of a row that a rule overwrote to give the next search the
// left context of the rewritten row. When matching raises (a match limit on
// a pathological row), they are put back, so the row leaves as it came.
class Marks {
public:
  Marks(std::string &line, std::vector<std::pair<std::string::size_type, char>> &saved)
      : mLine(line), mSaved(saved) {
    mSaved.clear();
  }
  ~Marks() {
    if (mDone)
      return;
    for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it)
      mLine[it->first] = it->second;
  }
  Marks(const Marks &) = delete;
  Marks &operator=(const Marks &) = delete;

  void Set(std::string::size_type pos, char ch) {
    mSaved.emplace_back(pos, mLine[pos]);
    mLine[pos] = ch;
  }
  // The row is about to be replaced whole: nothing to put back.
  void Done() { mDone = true; }

private:
  std::string &mLine;
  std::vector<std::pair<std::string::size_type, char>> &mSaved;
  bool mDone = false;
};

} // namespace

// Each rule builds its result in one pass into a new string and swaps it in:
// rewriting the row in place at every match would copy the rest of the row
// each time, quadratic in a long row.

void SyntaxHighlighting::Extract(std::string &line, const Poco::RegularExpression &pattern,
                                 std::vector<std::string> &pieces) {
  Scratch &scratch = RuleScratch();
  std::string &out = scratch.out;
  out.clear();
  std::string::size_type copied = 0;
  std::string::size_type offset = 0;
  Poco::RegularExpression::Match match;
  Marks marks(line, scratch.saved);
  while (offset < line.size()) {
    if (pattern.match(line, offset, match) == 0 || match.offset == std::string::npos)
      break;
    if (match.length == 0)
      break;
    pieces.push_back(line.substr(match.offset, match.length));
    out.append(line, copied, match.offset - copied);
    out += kPlaceholder;
    copied = match.offset + match.length;
    // The search goes on after the placeholder, which no extraction pattern
    // matches; the character before it must read as the placeholder, as in
    // the rewritten row.
    marks.Set(copied - 1, kPlaceholder[0]);
    offset = copied;
  }
  if (copied == 0)
    return; // nothing extracted: the row as it was
  out.append(line, copied, std::string::npos);
  marks.Done();
  line.swap(out);
}

void SyntaxHighlighting::Restore(std::string &line, const std::vector<std::string> &pieces,
                                 const std::string &opening, const std::string &closing) {
  if (pieces.empty())
    return;
  // A piece goes into the next placeholder at or after the start of the text
  // the previous piece brought in, which may lie inside that piece (a row
  // that held placeholder characters of its own). So the text still to scan
  // is a stack: the row's rest below, the piece being scanned on top, closed
  // when its scan is done.
  struct Segment {
    const std::string *text;
    std::string::size_type pos;
    bool closed;
  };
  Scratch &scratch = RuleScratch();
  std::string &out = scratch.out;
  out.clear();
  Segment stack[2] = {{&line, 0, false}, {nullptr, 0, true}};
  std::vector<Segment> deeper; // only for pieces inside pieces
  std::size_t depth = 1;
  const auto top = [&]() -> Segment & {
    return depth <= 2 ? stack[depth - 1] : deeper[depth - 3];
  };
  const auto push = [&](const Segment &segment) {
    if (depth < 2)
      stack[depth] = segment;
    else if (depth - 2 < deeper.size())
      deeper[depth - 2] = segment;
    else
      deeper.push_back(segment);
    ++depth;
  };
  for (const std::string &piece : pieces) {
    bool placed = false;
    while (depth > 0 && !placed) {
      Segment &segment = top();
      const std::string::size_type at = segment.text->find(kPlaceholder[0], segment.pos);
      if (at == std::string::npos) {
        out.append(*segment.text, segment.pos, std::string::npos);
        if (segment.closed)
          out += closing;
        --depth;
        continue;
      }
      out.append(*segment.text, segment.pos, at - segment.pos);
      segment.pos = at + 1;
      out += opening;
      push({&piece, 0, true});
      placed = true;
    }
    if (!placed)
      break; // no placeholder left
  }
  while (depth > 0) {
    Segment &segment = top();
    out.append(*segment.text, segment.pos, std::string::npos);
    if (segment.closed)
      out += closing;
    --depth;
  }
  line.swap(out);
}

void SyntaxHighlighting::Substitute(std::string &line, const Poco::RegularExpression &pattern,
                                    const std::string &colorTemplate) {
  Scratch &scratch = RuleScratch();
  std::string &out = scratch.out;
  Poco::RegularExpression::MatchVec &groups = scratch.groups;
  out.clear();
  bool matched = false;
  std::string::size_type copied = 0;
  std::string::size_type offset = 0;
  Marks marks(line, scratch.saved);
  while (offset <= line.size()) {
    if (pattern.match(line, offset, groups) == 0 || groups.empty() ||
        groups[0].offset == std::string::npos || groups[0].length == 0)
      break;
    const Poco::RegularExpression::Match whole = groups[0];
    out.append(line, copied, whole.offset - copied);
    // The template with "$0".."$9" expanded; a group that took no part adds
    // nothing, a "$" before anything else stays as it is.
    for (std::string::size_type k = 0; k < colorTemplate.size(); ++k) {
      const char ch = colorTemplate[k];
      if (ch != '$') {
        out += ch;
        continue;
      }
      if (k + 1 == colorTemplate.size()) {
        out += '$';
        break;
      }
      const char digit = colorTemplate[++k];
      if (digit < '0' || digit > '9') {
        out += '$';
        out += digit;
        continue;
      }
      const std::size_t group = static_cast<std::size_t>(digit - '0');
      if (group < groups.size() && groups[group].offset != std::string::npos)
        out.append(line, groups[group].offset, groups[group].length);
    }
    matched = true;
    copied = whole.offset + whole.length;
    // Matching resumes after the inserted text: the character before the
    // resume point must read as the end of that text, as in a rewritten row
    // ("\b" looks at it).
    if (!out.empty())
      marks.Set(copied - 1, out.back());
    offset = copied;
  }
  if (!matched)
    return;
  out.append(line, copied, std::string::npos);
  marks.Done();
  line.swap(out);
}

void SyntaxHighlighting::OnRuleFailed(const std::string &error) const {
  poco_debug(
      GetFrameworkLogger(),
      Poco::format("SyntaxHighlighting::Highlight: %s: row left uncoloured: %s", mName, error));
}

} // namespace v

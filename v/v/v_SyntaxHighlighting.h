#pragma once

#include <Poco/Exception.h>
#include <Poco/RegularExpression.h>

#include <cstddef>
#include <string>
#include <vector>

namespace v {

// A line highlighter: rewrites one row of text in place into the same
// characters with colour markup inserted around the parts to colour. Rows are
// independent (no state runs from one row to the next), nothing is cached, and
// a highlighter is immutable once built, so one object can serve every text
// area that points to it. Main thread only.
//
// Colour markup, as the 2D text drawing reads it (ESC is the byte 0x1B):
//   opening  ESC "c" RRGGBBAA ESC   the characters that follow take that colour
//   closing  ESC "c" ESC            back to the base colour the caller draws with
// Sequences do not nest: the latest opening is in force until any closing.
// They draw nothing and take no width.
//
// Language highlighters are ordered lists of regular-expression rules:
// extraction rules cut pieces (comments, strings) out of the row and leave
// one placeholder character each, substitution rules wrap their matches in a
// colour template, and the pieces come back in the comment colour at the end.
// A later rule that matches a word already wrapped by an earlier one wraps it
// again inside, so the later colour wins: the order of the rules decides
// every colour. Each rule is one pass over the row, building its result in
// a new string, so a row costs time linear in its length.
class SyntaxHighlighting {
public:
  virtual ~SyntaxHighlighting();

  // Rewrites the row in place. A row that no rule matches comes back
  // unchanged. When the regular-expression library fails on a row (a match
  // limit on a pathological row), the row comes back uncoloured and a debug
  // line is logged; nothing is thrown.
  virtual void Highlight(std::string &line) = 0;

  // The language name: "GLSL", "HLSL", "MTLSL", "SPV", "Lua".
  const std::string &GetName() const { return mName; }

  // The placeholder that marks the place of an extracted piece: SUB (0x1A).
  static const std::string kPlaceholder;

  // The closing sequence, ESC "c" ESC.
  static const std::string kColorClosing;

  // The opening sequence of a colour given as eight hexadecimal digits
  // RRGGBBAA, kept in the case given.
  static std::string ColorOpening(const std::string &rrggbbaa);

  // A substitution template: the colour's opening, the group reference
  // ("$0" the whole match, "$1" the first group), the closing.
  static std::string ColorTemplate(const std::string &rrggbbaa, const std::string &group);

  // Visible code points [first, first + count) of a coloured row, with the
  // markup among them, written to `part`. Word wrap colours a logical line
  // whole and draws it a part per row: a part that starts inside a coloured
  // run (a comment wrapped onto the next row) starts with that run's
  // opening, so the colour goes on across the cut. An invalid byte counts
  // as one code point.
  static void CutColored(const std::string &colored, std::size_t first, std::size_t count,
                         std::string &part);

protected:
  // The palette every language highlighter shares, hex digits as stored.
  static constexpr const char *kKeywordColor = "ffff00ff";
  static constexpr const char *kTypeColor = "ee61c9ff";
  static constexpr const char *kCommentColor = "78c76aff";
  static constexpr const char *kBuiltinColor = "66D9EFFF";
  static constexpr const char *kNumberColor = "AE81FFFF";

  // Extracted pieces come back between this opening and kColorClosing.
  static const std::string kCommentOpening;

  // Patterns several languages share. Numbers need a word boundary on both
  // sides ("0.5f" colours only the "0"); a comment runs from the first "#" or
  // "//" of the row to its end.
  static constexpr const char *kNumbersPattern = R"re(\b([0-9]*\.[0-9]+|[0-9]+)\b)re";
  static constexpr const char *kSeparatorsPattern = R"re((;|,))re";
  static constexpr const char *kCommentsPattern = R"re((\#|//)(.*)$)re";

  // Patterns are compiled with no options and studied: case-sensitive, "."
  // stops at a line feed, "\b" and "\W" work on bytes, so ESC and SUB are
  // non-word characters and a wrapped word keeps its word boundaries.
  static constexpr int kPatternOptions = 0;
  static constexpr bool kStudy = true;

  // Cuts every match of the pattern out of the row, left to right, appending
  // the matched text to pieces and leaving one placeholder in its place. The
  // search resumes at that placeholder, which no extraction pattern matches.
  // A pattern that matches the empty string stops the extraction there
  // instead of inserting placeholders without end.
  static void Extract(std::string &line, const Poco::RegularExpression &pattern,
                      std::vector<std::string> &pieces);

  // Puts the pieces back, in order, each into the next placeholder at or after
  // the start of the previous piece's inserted text, wrapped in opening and
  // closing. Stops early when no placeholder is left.
  static void Restore(std::string &line, const std::vector<std::string> &pieces,
                      const std::string &opening, const std::string &closing);

  // One substitution rule: every match, left to right, replaced by the
  // template with its group references expanded. Matching resumes after the
  // inserted text, so a rule never re-scans its own output; later rules do.
  static void Substitute(std::string &line, const Poco::RegularExpression &pattern,
                         const std::string &colorTemplate);

  // Runs the language's steps on the row. When the regular-expression library
  // raises an error, the row is put back as it came and a debug line naming
  // the language and the error is logged.
  template <typename Steps> void RunGuarded(std::string &line, Steps &&steps) const;

  std::string mName;

private:
  void OnRuleFailed(const std::string &error) const;
};

template <typename Steps>
void SyntaxHighlighting::RunGuarded(std::string &line, Steps &&steps) const {
  std::string original = line;
  try {
    steps(line);
  } catch (const Poco::RegularExpressionException &e) {
    line.swap(original);
    OnRuleFailed(e.displayText());
  }
}

} // namespace v

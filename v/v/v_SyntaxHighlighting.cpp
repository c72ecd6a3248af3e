#include "v/v_SyntaxHighlighting.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

namespace v {

namespace {
const char kEsc = '\x1b';
}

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

void SyntaxHighlighting::Extract(std::string &line, const Poco::RegularExpression &pattern,
                                 std::vector<std::string> &pieces) {
  std::string::size_type offset = 0;
  Poco::RegularExpression::Match match;
  while (offset < line.size()) {
    if (pattern.match(line, offset, match) == 0 || match.offset == std::string::npos)
      break;
    if (match.length == 0)
      break;
    pieces.push_back(line.substr(match.offset, match.length));
    line.replace(match.offset, match.length, kPlaceholder);
    offset = match.offset;
  }
}

void SyntaxHighlighting::Restore(std::string &line, const std::vector<std::string> &pieces,
                                 const std::string &opening, const std::string &closing) {
  std::string::size_type pos = 0;
  for (const std::string &piece : pieces) {
    pos = line.find(kPlaceholder, pos);
    if (pos == std::string::npos)
      return;
    line.replace(pos, kPlaceholder.size(), opening + piece + closing);
  }
}

void SyntaxHighlighting::Substitute(std::string &line, const Poco::RegularExpression &pattern,
                                    const std::string &colorTemplate) {
  pattern.subst(line, 0, colorTemplate, Poco::RegularExpression::RE_GLOBAL);
}

void SyntaxHighlighting::OnRuleFailed(const std::string &error) const {
  poco_debug(
      GetFrameworkLogger(),
      Poco::format("SyntaxHighlighting::Highlight: %s: row left uncoloured: %s", mName, error));
}

} // namespace v

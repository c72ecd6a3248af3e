#include "v/v_GUITextAreaHTML.h"

#include "v/v_FactoryBase.h"
#include "v/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/RegularExpression.h>
#include <Poco/String.h>

#include <array>
#include <memory>

namespace v {

// The kind "textAreaHTML".
class textAreaHTMLViewFactory final : public KindFactory<GUIView, GUITextAreaHTML> {
public:
  using KindFactory::KindFactory;
};

namespace {

textAreaHTMLViewFactory gTextAreaHTMLFactory("textAreaHTML");

using Poco::RegularExpression;

constexpr int kMultiLine = RegularExpression::RE_MULTILINE;
constexpr int kAll =
    RegularExpression::RE_MULTILINE | RegularExpression::RE_CASELESS | RegularExpression::RE_DOTALL;

// The drawing escape that frames a size command for the 2D text drawing.
const std::string kEscape(1, '\x1b');

// How many pixels each heading level (1 to 6) is enlarged by. Level 5 is as
// large as levels 1 and 2 on purpose: the pages written for this area use it
// as a title.
constexpr std::array<int, 6> kHeadingEnlargement{8, 8, 6, 3, 8, 2};

// The conversion's expressions in the order they are applied.
enum Expression {
  kBlankLines,   // only without preserved line breaks
  kParagraphEnd, // only without preserved line breaks
  kOutsideBody,  // head, tail, comments, scripts, style sheets
  kListItem,
  kHeading1,     // ... to kHeading1 + 5
  kAnyTag = kHeading1 + 6,
  kExpressionCount
};

// Compiled once, on first use, and kept for the life of the process. An
// expression that does not compile stays null; applying it counts as a
// regular-expression failure.
class Expressions {
public:
  static const Expressions &Get() {
    static const Expressions expressions;
    return expressions;
  }

  const RegularExpression *operator[](int index) const { return compiled_[index].get(); }
  const std::string &Error() const { return error_; }

private:
  Expressions() {
    Compile(kBlankLines, "^(?:[\\t ]*(?:\\r?\\n|\\r))+", kMultiLine);
    Compile(kParagraphEnd, "<p/>|</p>", kMultiLine);
    Compile(kOutsideBody,
            "^.*<body.*?>|</body>.*$|<!.*?\\-\\->|<script.*?/script>|<style.*?/style>", kAll);
    Compile(kListItem, "\\w*?<li>(.*?)</li>", kAll);
    for (int level = 1; level <= 6; ++level) {
      const std::string n = std::to_string(level);
      Compile(kHeading1 + level - 1, "<h" + n + ".*?>(.*?)</h" + n + ">", kAll);
    }
    Compile(kAnyTag, "<.*?>", kAll);
  }

  void Compile(int index, const std::string &pattern, int options) {
    try {
      compiled_[index] = std::make_unique<RegularExpression>(pattern, options);
    } catch (const Poco::RegularExpressionException &e) {
      if (error_.empty())
        error_ = e.displayText();
    }
  }

  std::array<std::unique_ptr<RegularExpression>, kExpressionCount> compiled_;
  std::string error_;
};

// Replaces every match of one expression; false (with a warning) when the
// expression is missing or its matching fails.
bool Substitute(std::string &text, int index, const std::string &replacement) {
  const Expressions &expressions = Expressions::Get();
  const RegularExpression *expression = expressions[index];
  try {
    if (expression == nullptr)
      throw Poco::RegularExpressionException(expressions.Error());
    expression->subst(text, 0, replacement, RegularExpression::RE_GLOBAL);
    return true;
  } catch (const Poco::RegularExpressionException &e) {
    GetFrameworkLogger().warning("GUITextAreaHTML::SetText: " + e.displayText());
    return false;
  }
}

// The tag substitutions, in order; stops at the first failure.
void ConvertTags(std::string &text, bool preserveLineBreaks) {
  if (!preserveLineBreaks) {
    if (!Substitute(text, kBlankLines, ""))
      return;
    if (!Substitute(text, kParagraphEnd, "\n"))
      return;
  }
  if (!Substitute(text, kOutsideBody, ""))
    return;
  if (!Substitute(text, kListItem, " - $1"))
    return;
  for (int level = 1; level <= 6; ++level) {
    const std::string replacement = "\n" + kEscape + "s+" +
                                    std::to_string(kHeadingEnlargement[level - 1]) + kEscape +
                                    "$1" + kEscape + "s" + kEscape +
                                    (preserveLineBreaks ? "" : "\n");
    if (!Substitute(text, kHeading1 + level - 1, replacement))
      return;
  }
  Substitute(text, kAnyTag, "");
}

} // namespace

GUITextAreaHTML::GUITextAreaHTML() {
  mEditable = false;
  SetFlag(GUIViewFlag::Focusable, false);
}

GUITextAreaHTML::~GUITextAreaHTML() = default;

void GUITextAreaHTML::SetText(const std::string &html) {
  std::string text = html;
  ConvertTags(text, mPreserveLineBreaks);

  // Only these entities are decoded; an ampersand entity stays as written.
  Poco::replaceInPlace(text, "&lt;", "<");
  Poco::replaceInPlace(text, "&gt;", ">");
  Poco::replaceInPlace(text, "\xE2\x80\xA2", "-"); // U+2022 bullet

  const char *const space = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) {
    text.clear();
  } else {
    text.erase(text.find_last_not_of(space) + 1);
    text.erase(0, first);
  }

  // The first row is always empty.
  GUITextArea::SetText("\n" + text);
}

} // namespace v

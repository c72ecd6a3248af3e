#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Poco {
class RegularExpression;
} // namespace Poco

// The text work of shader evaluation that needs no device: preparing an
// edited compute stage for the OpenGL family and reading the line to mark
// from a compiler's log. Pure functions; any thread.
namespace QVShaderEvaluation {

// Puts the pass's work-group size after the first "#version" line of a
// compute stage as LOCAL_SIZE_X, _Y and _Z defines, followed by a "#line"
// directive that gives the user's next line its own number again, so the
// compiler's messages name the lines the user sees. The directive sets the
// number of the line that follows it (the convention of the GLSL versions
// that have compute shaders). A text without "#version" comes back
// unchanged.
std::string InsertLocalSize(const std::string &text, std::uint32_t x, std::uint32_t y,
                            std::uint32_t z);

// The text as it was before InsertLocalSize: the three defines and the
// "#line" directive go when they stand, exactly as inserted, right after
// the first "#version" line. Any other text, including one whose author
// defines the size in another form, comes back unchanged.
std::string RemoveLocalSize(const std::string &text);

// What a compiler log says about the line to mark.
struct ErrorLine {
  enum class Kind {
    None,    // no message mentions an error: clear the mark
    Unknown, // an error without a usable line number: keep the mark as it is
    Line,    // an error on `line` (0-based)
  };
  Kind kind = Kind::None;
  std::int32_t line = -1;
};

// Reads the first line of the log (lines trimmed) that contains "error" in
// any letter case. Its line number comes from the known message forms
// first: "0:L(C):", "ERROR: 0:L:" and "0(L)" at the line's start, where L 0
// names no line. A line in none of these forms is searched with `fallback`,
// whose first capture (or whole match) is the 1-based line number. The
// expression is only read.
ErrorLine FindErrorLine(const std::string &log, const Poco::RegularExpression &fallback);

// What of a stage's text a link with the other stages can depend on: the
// text at global scope (declarations, interface blocks, structs, function
// heads, layout qualifiers) with comments gone and white space runs as one
// blank; every preprocessor line wherever it stands; and, for each function
// body, the names it uses that the global text also holds (its inputs,
// outputs, uniforms, block members, the functions it calls) and every
// built-in "gl_" name. Whether the driver refuses a link can turn on a use
// as much as on a declaration: an input that no earlier stage writes, or a
// declared function without a definition, links while unused and fails
// once a body reads or calls it. Two texts with the same interface link or
// fail alike with the same other stages, so a body edit that keeps it
// (constants, operators, locals, built-in functions) needs no new link
// check. A text whose braces do not pair comes back whole.
std::string LinkInterface(const std::string &text);

// The stage whose editor shows a link failure of a pass, one of `stages`
// (a bit per v::ShaderStage::Type; none set gives -1). A driver's link log
// names stages in words ("vertex shader output ... but fragment shader
// input ..."): the stage on screen (`shown`) when the log names it or names
// none, since the user reads it there without another click; else the
// first stage the log names; else the fragment stage, else the first of
// `stages`.
std::int32_t LinkFailureStage(const std::string &log, std::uint32_t stages, std::int32_t shown);

// What a driver's link log leaves out, in lines to follow it: the stages
// linked, by `names` (a name per stage type, for each non-empty text of
// `texts`, both indexed by v::ShaderStage::Type); and, where the log names
// a uniform in quotes or speaks of the version, where each linked stage
// declares that uniform (its tab, its line from 1 and the line as written,
// with the precision it has in an OpenGL ES text and where that precision
// comes from) or its "#version" line. The lines hold no word of their own
// that reads as an error.
std::string DescribeLinkFailure(const std::string &log, const std::array<std::string, 6> &texts,
                                const std::array<std::string, 6> &names);

// The line (from 0) of `text` that declares what the first error line of a
// link log names: the first uniform it names in quotes, else, when it
// speaks of the version, the "#version" line; -1 when the text has none.
std::int32_t LinkDeclarationLine(const std::string &log, const std::string &text);

// The stages, of `stages` (a bit per v::ShaderStage::Type), whose texts
// declare the uniform that the first error line of a link log names (a
// type that differs between stages, say): each of them shows the failure.
// 0 when that line names no uniform.
std::uint32_t LinkDeclaringStages(const std::string &log, const std::array<std::string, 6> &texts,
                                  std::uint32_t stages);

// --- what a program reads and the pass does not feed -----------------------------------------
// Warnings, a line each, for a stage's messages and the log. None holds a
// word that reads as an error, so FindErrorLine passes them by.

// A line for each active vertex input (`inputs`, as the link reports them)
// that no attribute feeds: the renderer binds attributes by name, so such
// an input reads the same constant at every vertex. `fed` names the
// attributes of what the pass draws, `what` says what that is ("the
// full-screen quad").
std::string UnfedInputWarnings(const std::vector<std::string> &inputs,
                               const std::vector<std::string> &fed, const std::string &what);
// A line for each uniform block a stage reads: parameters set plain
// uniforms only, and no buffer is bound to a block.
std::string UniformBlockWarnings(const std::vector<std::string> &blocks);

} // namespace QVShaderEvaluation

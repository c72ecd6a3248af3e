/*
 * Pins how project enumerations turn into text and back, so that a changed name, number or
 * fallback shows up as a failing row. A test fills an EnumTable with a pair of converters and its
 * expected rows, and Check runs the rows through them. Writer and Reader wrap converters that use
 * a real enum type so that they fit the table's plain integer signatures, while lambdas do this
 * for the others. TextureWrap has just its reader tested, with a loop of its own. The tests share
 * no state and can run in any order.
 */
#include "QVProjectEnums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::int32_t, std::string>>;
using Reads = std::vector<std::pair<std::string, std::int32_t>>;

// One enumeration's table: every listed name both ways, then the values
// that write a fallback name and the texts that read as a fallback (or, for
// the upper-casing readers, as the upper-cased name).
struct EnumTable {
  std::function<std::string(std::int32_t)> toString;
  std::function<std::int32_t(const std::string &)> fromString;
  // Rows here must hold in both directions, so a value that merely falls back to another value's
  // name belongs in writes.
  Pairs names;
  // Checked from value to name only, since the way back gives a different number: parameter kind
  // 41 writes CONSTANT_FLOAT1, which reads as 29.
  Pairs writes;
  Reads reads;
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it. Failures are reported
// at the lines in here, so the streamed value or name is what identifies the row.
void Check(const EnumTable &t) {
  for (const auto &[value, name] : t.names) {
    EXPECT_EQ(t.toString(value), name) << value;
    EXPECT_EQ(t.fromString(name), value) << name;
  }
  for (const auto &[value, name] : t.writes)
    EXPECT_EQ(t.toString(value), name) << value;
  // The quotes in the message make an empty text or a leading space visible.
  for (const auto &[text, value] : t.reads)
    EXPECT_EQ(t.fromString(text), value) << "'" << text << "'";
}

// E is deduced from the function pointer. The cast lets a table pass numbers outside the listed
// ones, such as 7 or -1 for PrimitiveType, to reach the fallback.
template <class E> std::function<std::string(std::int32_t)> Writer(std::string (*f)(E)) {
  return [f](std::int32_t value) { return f(static_cast<E>(value)); };
}

template <class E>
std::function<std::int32_t(const std::string &)> Reader(E (*f)(const std::string &)) {
  return [f](const std::string &text) { return static_cast<std::int32_t>(f(text)); };
}

TEST(ProjectEnums, ParameterKind) {
  Check({[](std::int32_t v) { return ParameterKindToString(v); },
         [](const std::string &t) { return ParameterKindFromString(t); },
         {{0, "CLOCK"},
          {1, "DATE"},
          {2, "TIME"},
          {3, "NOISE"},
          {4, "SHARED"},
          {5, "INPUT_MOUSE_SIMPLE"},
          {6, "INPUT_MOUSE_FULL"},
          {7, "INPUT_KEY_SIMPLE"},
          {8, "INPUT_KEY_FULL"},
          {9, "INPUT_MIDI_CHANNEL"},
          {10, "INPUT_GAMEPAD_RAW"},
          {11, "AUDIO_SAMPLE_RATE"},
          {12, "AUDIO_SPECTRUM_SPLIT"},
          {13, "AUDIO_SPECTRUM_FULL"},
          {14, "FRAME_NUMBER"},
          {15, "FRAME_DELTA"},
          {16, "FRAME_RESOLUTION"},
          {17, "FRAME_EDITOR_FRAME"},
          {18, "FRAME_PREV_FRAME"},
          {19, "FRAME_PREV_PASS"},
          {20, "TRANSFORM_MODEL"},
          {21, "TRANSFORM_NORMAL"},
          {22, "TRANSFORM_VIEW"},
          {23, "TRANSFORM_PROJECTION"},
          {24, "TRANSFORM_MVP"},
          {25, "CONSTANT_INT1"},
          {26, "CONSTANT_INT2"},
          {27, "CONSTANT_INT3"},
          {28, "CONSTANT_INT4"},
          {29, "CONSTANT_FLOAT1"},
          {30, "CONSTANT_FLOAT2"},
          {31, "CONSTANT_FLOAT3"},
          {32, "CONSTANT_FLOAT4"},
          {33, "CONSTANT_FLOAT22"},
          {34, "CONSTANT_FLOAT33"},
          {35, "CONSTANT_FLOAT44"},
          {36, "CONSTANT_COLOR"},
          {37, "CONSTANT_TEXTURE_2D"},
          {38, "CONSTANT_TEXTURE_CUBE"},
          {39, "CONSTANT_AVPLAYER"},
          {40, "CONSTANT_CAMERA"}},
         {{41, "CONSTANT_FLOAT1"}, {-1, "CONSTANT_FLOAT1"}},
         {{"constant_color", 36}, {"Clock", 0}, {"COLOR", 29}, {"", 29}, {" CLOCK", 29}}});
}

// A kind the factory can make must survive a save and load under its own id.
TEST(ProjectEnums, EveryKindOfTheKindTableHasItsOwnName) {
  // Walks the live table rather than a copied list, so a newly added kind is covered without
  // editing this test. A new kind 41 still written as CONSTANT_FLOAT1 would read back as 29 and
  // fail.
  for (const auto &[id, info] : QVParameterKinds()) {
    const std::string name = ParameterKindToString(id);
    EXPECT_EQ(ParameterKindFromString(name), id) << info.label << " as " << name;
  }
}

TEST(ProjectEnums, PrimitiveType) {
  Check({Writer(&PrimitiveTypeToString),
         Reader(&PrimitiveTypeFromString),
         {{0, "POINTS"},
          {1, "LINES"},
          {2, "LINE_STRIP"},
          {3, "TRIANGLES"},
          {4, "TRIANGLE_STRIP"},
          {5, "TRIANGLE_FAN"},
          {6, "PATCHES"}},
         {{7, "POINTS"}, {-1, "POINTS"}},
         // The empty text is POINTS, not a new pass's TRIANGLES.
         {{"triangles", 3}, {"Line_Strip", 2}, {"", 0}, {"QUADS", 0}, {" LINES", 0}}});
}

// Source and destination numbers are not interchangeable: 2 is DST_COLOR here but SRC_COLOR in the
// destination table, and 8 exists only here.
TEST(ProjectEnums, SrcBlendFactor) {
  Check({Writer(&SrcBlendFactorToString),
         Reader(&SrcBlendFactorFromString),
         {{0, "ZERO"},
          {1, "ONE"},
          {2, "DST_COLOR"},
          {3, "ONE_MINUS_DST_COLOR"},
          {4, "SRC_ALPHA"},
          {5, "ONE_MINUS_SRC_ALPHA"},
          {6, "DST_ALPHA"},
          {7, "ONE_MINUS_DST_ALPHA"},
          {8, "SRC_ALPHA_SATURATE"}},
         {{9, "ZERO"}, {-1, "ZERO"}},
         // SRC_COLOR is a destination factor only.
         {{"src_alpha", 4}, {"SRC_COLOR", 0}, {"ONE_MINUS_SRC_COLOR", 0}, {"", 0}}});
}

TEST(ProjectEnums, DstBlendFactor) {
  Check({Writer(&DstBlendFactorToString),
         Reader(&DstBlendFactorFromString),
         {{0, "ZERO"},
          {1, "ONE"},
          {2, "SRC_COLOR"},
          {3, "ONE_MINUS_SRC_COLOR"},
          {4, "SRC_ALPHA"},
          {5, "ONE_MINUS_SRC_ALPHA"},
          {6, "DST_ALPHA"},
          {7, "ONE_MINUS_DST_ALPHA"}},
         {{8, "ZERO"}, {-1, "ZERO"}},
         {{"one_minus_src_color", 3}, {"SRC_ALPHA_SATURATE", 0}, {"DST_COLOR", 0}, {"", 0}}});
}

// An unknown name reads as 0, so MULTIPLY cannot be told apart from ADD after loading.
TEST(ProjectEnums, BlendEquation) {
  Check({Writer(&BlendEquationToString),
         Reader(&BlendEquationFromString),
         {{0, "ADD"}, {1, "SUBTRACT"}, {2, "REVERSE_SUBTRACT"}, {3, "MIN"}, {4, "MAX"}},
         {{5, "ADD"}, {-1, "ADD"}},
         {{"reverse_subtract", 2}, {"Max", 4}, {"MULTIPLY", 0}, {"", 0}}});
}

TEST(ProjectEnums, DepthFunc) {
  Check({Writer(&DepthFuncToString),
         Reader(&DepthFuncFromString),
         {{0, "NEVER"},
          {1, "ALWAYS"},
          {2, "LESS"},
          {3, "LESS_EQUAL"},
          {4, "EQUAL"},
          {5, "GREATER_EQUAL"},
          {6, "GREATER"},
          {7, "NOT_EQUAL"}},
         {{8, "LESS"}, {-1, "LESS"}},
         // The fallback value is LESS (2), not 0.
         {{"greater", 6}, {"greater_equal", 5}, {"SOMETIMES", 2}, {"", 2}}});
}

// The rows custom and Project_Half prove the case rule, since upper-casing would give 2 and 1. The
// row project gives 0 either way. An unknown value writes an empty text, which then loads as
// PROJECT.
TEST(ProjectEnums, ResolutionModeComparesWithCase) {
  Check({[](std::int32_t v) { return ResolutionModeToString(v); },
         [](const std::string &t) { return ResolutionModeFromString(t); },
         {{0, "PROJECT"}, {1, "PROJECT_HALF"}, {2, "CUSTOM"}},
         {{3, ""}, {-1, ""}},
         {{"project", 0}, {"custom", 0}, {"Project_Half", 0}, {"", 0}}});
}

// Only three formats have names of their own. Any other value tried here is written as RGBA8 and
// so loads as 7: format 13 does not survive a save and load. Reading rgba32f as 7 instead of 17
// shows that case matters.
TEST(ProjectEnums, TextureFormatComparesWithCase) {
  Check({Writer(&TextureFormatToString),
         Reader(&TextureFormatFromString),
         {{7, "RGBA8"}, {14, "RGBA16F"}, {17, "RGBA32F"}},
         {{0, "RGBA8"}, {6, "RGBA8"}, {13, "RGBA8"}, {15, "RGBA8"}, {24, "RGBA8"}, {99, "RGBA8"}},
         {{"rgba32f", 7}, {"Rgba16F", 7}, {"RGB8", 7}, {"", 7}}});
}

TEST(ProjectEnums, TextureWrapReadsUpperCased) {
  // Spaces are not trimmed: CLAMP with a trailing space misses the match and falls back to 0, the
  // value of REPEAT.
  const Reads reads = {{"REPEAT", 0}, {"CLAMP", 1}, {"clamp", 1}, {"Clamp", 1},
                       {"MIRROR", 0}, {"", 0},      {"CLAMP ", 0}};
  for (const auto &[text, value] : reads)
    EXPECT_EQ(TextureWrapFromString(text), value) << "'" << text << "'";
}

// Unlike ResolutionMode, this reader ignores case, yet both write an empty text for an unknown
// value.
TEST(ProjectEnums, ImageAccessMode) {
  Check({[](std::int32_t v) { return ImageAccessModeToString(v); },
         [](const std::string &t) { return ImageAccessModeFromString(t); },
         {{0, "READ_ONLY"}, {1, "WRITE_ONLY"}, {2, "READ_WRITE"}},
         {{3, ""}, {-1, ""}},
         // The empty name that value 3 writes reads back as 0.
         {{"read_write", 2}, {"Write_Only", 1}, {"", 0}, {"READ", 0}}});
}

} // namespace

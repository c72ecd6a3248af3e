/*
 * Translates enumerated values to and from the names stored in project files. Each public function
 * hands one constant table and a fallback to ToName or FromName, which scan it from the top. Most
 * tables serve both directions, so a changed entry affects reading and writing together. The
 * tables hold plain integers, and the public functions cast to and from the framework's enum types
 * at the edge. Nothing here keeps state between calls.
 */
#include "QVProjectEnums.h"

#include <Poco/String.h>

#include <cstddef>

namespace {

// One table row. Values and names must each be unique within a table, since a scan stops at the
// first match and a later duplicate would be unreachable.
struct Name {
  std::int32_t value;
  const char *name;
};

// Upper changes only the text being read, not the table, so a table read that way must hold
// upper-case names or its entries could not match.
enum class Case { Exact, Upper };

// The array is taken by reference so that N is deduced and the loop covers the whole table without
// a separate count. Values need not be contiguous or sorted.
template <std::size_t N>
std::string ToName(const Name (&table)[N], std::int32_t value, const char *fallback) {
  for (const Name &entry : table) {
    if (entry.value == value)
      return entry.name;
  }
  return fallback;
}

template <std::size_t N>
std::int32_t FromName(const Name (&table)[N], const std::string &text, Case match,
                      std::int32_t fallback) {
  // With Upper, "src_alpha" becomes "SRC_ALPHA" and matches; with Exact it would fall through to
  // the fallback. Spaces are not trimmed, so "LESS " matches nothing.
  const std::string key = match == Case::Upper ? Poco::toUpper(text) : text;
  for (const Name &entry : table) {
    if (key == entry.name)
      return entry.value;
  }
  return fallback;
}

template <class E> std::int32_t Code(E value) {
  return static_cast<std::int32_t>(value);
}

// These numbers are the kind values themselves, passed through without a cast; kFallbackKind below
// must stay the number of CONSTANT_FLOAT1 for both directions to share a fallback.
const Name kParameterKinds[] = {
    {0, "CLOCK"},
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
    {40, "CONSTANT_CAMERA"},
};

// A name that matches no kind reads as a one-float constant.
constexpr QVParameterKind::Type kFallbackKind = 29;

// The literals here and in the blend and depth tables are cast straight to the framework enums, so
// they must equal the enumerators' values.
const Name kPrimitiveTypes[] = {
    {0, "POINTS"},         {1, "LINES"},        {2, "LINE_STRIP"}, {3, "TRIANGLES"},
    {4, "TRIANGLE_STRIP"}, {5, "TRIANGLE_FAN"}, {6, "PATCHES"},
};

const Name kSrcBlendFactors[] = {
    {0, "ZERO"},
    {1, "ONE"},
    {2, "DST_COLOR"},
    {3, "ONE_MINUS_DST_COLOR"},
    {4, "SRC_ALPHA"},
    {5, "ONE_MINUS_SRC_ALPHA"},
    {6, "DST_ALPHA"},
    {7, "ONE_MINUS_DST_ALPHA"},
    {8, "SRC_ALPHA_SATURATE"},
};

const Name kDstBlendFactors[] = {
    {0, "ZERO"},      {1, "ONE"},
    {2, "SRC_COLOR"}, {3, "ONE_MINUS_SRC_COLOR"},
    {4, "SRC_ALPHA"}, {5, "ONE_MINUS_SRC_ALPHA"},
    {6, "DST_ALPHA"}, {7, "ONE_MINUS_DST_ALPHA"},
};

const Name kBlendEquations[] = {
    {0, "ADD"}, {1, "SUBTRACT"}, {2, "REVERSE_SUBTRACT"}, {3, "MIN"}, {4, "MAX"},
};

const Name kDepthFuncs[] = {
    {0, "NEVER"}, {1, "ALWAYS"},        {2, "LESS"},    {3, "LESS_EQUAL"},
    {4, "EQUAL"}, {5, "GREATER_EQUAL"}, {6, "GREATER"}, {7, "NOT_EQUAL"},
};

const Name kResolutionModes[] = {
    {0, "PROJECT"},
    {1, "PROJECT_HALF"},
    {2, "CUSTOM"},
};

// Values come from the enumerators, so this table follows the framework's numbering.
const Name kTextureFormats[] = {
    {Code(v::TextureFormat::RGBA8), "RGBA8"},
    {Code(v::TextureFormat::RGBA16F), "RGBA16F"},
    {Code(v::TextureFormat::RGBA32F), "RGBA32F"},
};

const Name kTextureWraps[] = {
    {0, "REPEAT"},
    {1, "CLAMP"},
};

const Name kImageAccessModes[] = {
    {0, "READ_ONLY"},
    {1, "WRITE_ONLY"},
    {2, "READ_WRITE"},
};

} // namespace

// A value outside the table does not survive a round trip: kind 41 is written as "CONSTANT_FLOAT1"
// and reads back as 29.
std::string ParameterKindToString(QVParameterKind::Type kind) {
  return ToName(kParameterKinds, kind, "CONSTANT_FLOAT1");
}

QVParameterKind::Type ParameterKindFromString(const std::string &text) {
  return FromName(kParameterKinds, text, Case::Upper, kFallbackKind);
}

std::string PrimitiveTypeToString(v::PrimitiveType type) {
  return ToName(kPrimitiveTypes, Code(type), "POINTS");
}

v::PrimitiveType PrimitiveTypeFromString(const std::string &text) {
  return static_cast<v::PrimitiveType>(FromName(kPrimitiveTypes, text, Case::Upper, 0));
}

std::string SrcBlendFactorToString(v::SrcBlendFactor factor) {
  return ToName(kSrcBlendFactors, Code(factor), "ZERO");
}

// Source and destination names must go through their own readers: "SRC_COLOR" is absent from the
// source table and would read as ZERO here.
v::SrcBlendFactor SrcBlendFactorFromString(const std::string &text) {
  return static_cast<v::SrcBlendFactor>(FromName(kSrcBlendFactors, text, Case::Upper, 0));
}

std::string DstBlendFactorToString(v::DstBlendFactor factor) {
  return ToName(kDstBlendFactors, Code(factor), "ZERO");
}

v::DstBlendFactor DstBlendFactorFromString(const std::string &text) {
  return static_cast<v::DstBlendFactor>(FromName(kDstBlendFactors, text, Case::Upper, 0));
}

std::string BlendEquationToString(v::BlendEquation equation) {
  return ToName(kBlendEquations, Code(equation), "ADD");
}

v::BlendEquation BlendEquationFromString(const std::string &text) {
  return static_cast<v::BlendEquation>(FromName(kBlendEquations, text, Case::Upper, 0));
}

std::string DepthFuncToString(v::CompareFunc func) {
  return ToName(kDepthFuncs, Code(func), "LESS");
}

// The fallback is LESS because value 0 is NEVER, under which no fragment would pass the depth
// test.
v::CompareFunc DepthFuncFromString(const std::string &text) {
  return static_cast<v::CompareFunc>(
      FromName(kDepthFuncs, text, Case::Upper, Code(v::CompareFunc::LESS)));
}

// An unknown mode such as 3 is written as an empty string, which matches no entry and so reads
// back as 0, PROJECT.
std::string ResolutionModeToString(std::int32_t mode) {
  return ToName(kResolutionModes, mode, "");
}

std::int32_t ResolutionModeFromString(const std::string &text) {
  return FromName(kResolutionModes, text, Case::Exact, 0);
}

std::string TextureFormatToString(v::TextureFormat format) {
  return ToName(kTextureFormats, Code(format), "RGBA8");
}

// Case matters here: "rgba16f" is not found and reads as RGBA8.
v::TextureFormat TextureFormatFromString(const std::string &text) {
  return static_cast<v::TextureFormat>(
      FromName(kTextureFormats, text, Case::Exact, Code(v::TextureFormat::RGBA8)));
}

std::int32_t TextureWrapFromString(const std::string &text) {
  return FromName(kTextureWraps, text, Case::Upper, 0);
}

std::string ImageAccessModeToString(std::int32_t mode) {
  return ToName(kImageAccessModes, mode, "");
}

// An empty string, as written for an unknown mode, reads back as 0, READ_ONLY.
std::int32_t ImageAccessModeFromString(const std::string &text) {
  return FromName(kImageAccessModes, text, Case::Upper, 0);
}

#pragma once

#include "QVParameterKind.h"

#include "v/v_RenderState.h"
#include "v/v_ShaderTypes.h"

#include <cstdint>
#include <string>

// Enumerated values as the project file spells them: upper-case names,
// never numbers. Each table is a pair: ...ToString gives the name of a value
// (the fallback name for a value outside the table) and ...FromString the
// value of a name (the fallback value for a name the table does not hold).
// Nothing here fails, logs or throws.
//
// Two rules differ between tables and are stated with each pair: whether the
// reader upper-cases its argument (ASCII letters only) before comparing, and
// the fallbacks, which are not always 0.

// Parameter kinds 0 CLOCK ... 40 CONSTANT_CAMERA, the "type" attribute of a
// parameter. 6, 7, 8 and 38 have names though no parameter class. Reader
// upper-cases; fallbacks "CONSTANT_FLOAT1" and its kind, 29.
std::string ParameterKindToString(QVParameterKind::Type kind);
QVParameterKind::Type ParameterKindFromString(const std::string &text);

// POINTS ... PATCHES. Reader upper-cases; fallbacks "POINTS" and POINTS.
std::string PrimitiveTypeToString(v::PrimitiveType type);
v::PrimitiveType PrimitiveTypeFromString(const std::string &text);

// Source and destination factors number their names differently (2 is
// DST_COLOR as a source and SRC_COLOR as a destination factor), and only
// sources have SRC_ALPHA_SATURATE (8). Readers upper-case; fallbacks "ZERO"
// and ZERO.
std::string SrcBlendFactorToString(v::SrcBlendFactor factor);
v::SrcBlendFactor SrcBlendFactorFromString(const std::string &text);
std::string DstBlendFactorToString(v::DstBlendFactor factor);
v::DstBlendFactor DstBlendFactorFromString(const std::string &text);

// ADD ... MAX. Reader upper-cases; fallbacks "ADD" and ADD.
std::string BlendEquationToString(v::BlendEquation equation);
v::BlendEquation BlendEquationFromString(const std::string &text);

// NEVER ... NOT_EQUAL (GREATER_EQUAL is 5, GREATER 6). Reader upper-cases;
// fallbacks "LESS" and LESS (2), not 0.
std::string DepthFuncToString(v::CompareFunc func);
v::CompareFunc DepthFuncFromString(const std::string &text);

// Render-target size: 0 PROJECT, 1 PROJECT_HALF, 2 CUSTOM. Reader compares
// with case; fallbacks "" and 0.
std::string ResolutionModeToString(std::int32_t mode);
std::int32_t ResolutionModeFromString(const std::string &text);

// Render texture formats: only RGBA8, RGBA16F and RGBA32F have names. Reader
// compares with case; every other value writes "RGBA8" and every other name
// reads as RGBA8.
std::string TextureFormatToString(v::TextureFormat format);
v::TextureFormat TextureFormatFromString(const std::string &text);

// Sampler wrap: 0 REPEAT, 1 CLAMP. Reader upper-cases; fallback 0. (The
// sampler writer spells the two names itself.)
std::int32_t TextureWrapFromString(const std::string &text);

// Image access: 0 READ_ONLY, 1 WRITE_ONLY, 2 READ_WRITE. Reader upper-cases;
// fallbacks "" and 0.
std::string ImageAccessModeToString(std::int32_t mode);
std::int32_t ImageAccessModeFromString(const std::string &text);

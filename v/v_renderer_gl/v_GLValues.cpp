/*
 * Translates render-state enumerations into GL constants, with one table per enumeration indexed
 * by the numeric value. Each ToGL overload only picks its table, and the shared Lookup does the
 * range check. The position in a table is therefore the whole mapping: moving a row silently
 * changes what a stored value means.
 */
#include "v_renderer_gl/v_GLValues.h"

#include <cstddef>

namespace v::VGL_NAMESPACE {

namespace {

// A negative value becomes a huge unsigned index, so the single comparison rejects both ends: -1
// and N both give kInvalidGLValue.
template <typename E, std::size_t N> GLenum Lookup(const GLenum (&table)[N], E value) {
  const auto i = static_cast<std::size_t>(static_cast<std::int32_t>(value));
  return i < N ? table[i] : kInvalidGLValue;
}

constexpr GLenum kSrcBlendFactors[] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
};

// Differs from the source table at codes 2 and 3, which name the source colour here, and ends at
// 7: code 8, GL_SRC_ALPHA_SATURATE as a source factor, is invalid as a destination.
constexpr GLenum kDstBlendFactors[] = {
    GL_ZERO,      GL_ONE,
    GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
};

#if VGL_ES2
// OpenGL ES 2 has MIN and MAX only through GL_EXT_blend_minmax, whose values
// are the desktop ones.
constexpr GLenum kBlendEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                      GL_MIN_EXT, GL_MAX_EXT};
#else
constexpr GLenum kBlendEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                      GL_MIN, GL_MAX};
#endif

// In the framework's order, which is not GL's.
constexpr GLenum kCompareFuncs[] = {
    GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL,
};

// Codes 3 and 5 clamp at the ends of the stencil range; 4 and 6 wrap around.
constexpr GLenum kStencilOps[] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT,
};

#if VGL_API3
constexpr GLenum kPatches = GL_PATCHES;
#else
constexpr GLenum kPatches = GL_POINTS;
#endif

constexpr GLenum kPrimitiveTypes[] = {
    GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, kPatches,
};

} // namespace

GLenum ToGL(SrcBlendFactor factor) {
  return Lookup(kSrcBlendFactors, factor);
}

GLenum ToGL(DstBlendFactor factor) {
  return Lookup(kDstBlendFactors, factor);
}

GLenum ToGL(BlendEquation equation) {
  return Lookup(kBlendEquations, equation);
}

GLenum ToGL(CompareFunc func) {
  return Lookup(kCompareFuncs, func);
}

GLenum ToGL(StencilOp op) {
  return Lookup(kStencilOps, op);
}

GLenum ToGL(PrimitiveType type) {
  return Lookup(kPrimitiveTypes, type);
}

} // namespace v::VGL_NAMESPACE

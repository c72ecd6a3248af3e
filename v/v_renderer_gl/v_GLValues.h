#pragma once

// The GL values of the render-state enumerations. All four GL back-ends use
// the same tables, except that OpenGL 2 and OpenGL ES 2 have no patches and
// draw PATCHES as points.

#include "v/v_RenderState.h"
#include "v_renderer_gl/v_GLFunctions.h"

namespace v::VGL_NAMESPACE {

// What a value outside its enumeration maps to (for instance one cast from a
// damaged file): GL rejects it with GL_INVALID_ENUM and keeps its state, so a
// bad value can neither crash nor silently pick another factor or test.
inline constexpr GLenum kInvalidGLValue = 0xFFFFFFFFu;

GLenum ToGL(SrcBlendFactor factor);
GLenum ToGL(DstBlendFactor factor);
GLenum ToGL(BlendEquation equation);
GLenum ToGL(CompareFunc func);
GLenum ToGL(StencilOp op);
GLenum ToGL(PrimitiveType type);

} // namespace v::VGL_NAMESPACE

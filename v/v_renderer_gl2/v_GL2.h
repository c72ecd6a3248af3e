#pragma once

// The OpenGL 2 back-end's GL layer, for code outside its library (tests,
// benchmarks, the application's texture sharing). Everything lives in
// v::gl2; a translation unit can use only one GL back-end, since the Khronos
// headers of the back-ends exclude each other.

#if defined(VGL_NAMESPACE) && !VGL_GL2
#error "another GL back-end is already in use in this translation unit"
#endif
#ifndef VGL_NAMESPACE
#define VGL_NAMESPACE gl2
#endif
#ifndef VGL_GL2
#define VGL_GL2 1
#endif

#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_GLValues.h"
#include "v_renderer_gl/v_GLVersion.h"

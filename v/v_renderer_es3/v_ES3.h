#pragma once

// The OpenGL ES 3 back-end's GL layer, for code outside its library (tests,
// benchmarks, the application's texture sharing). Everything lives in
// v::es3; a translation unit can use only one GL back-end, since the Khronos
// headers of the back-ends exclude each other.

#if defined(VGL_NAMESPACE) && !VGL_ES3
#error "another GL back-end is already in use in this translation unit"
#endif
#ifndef VGL_NAMESPACE
#define VGL_NAMESPACE es3
#endif
#ifndef VGL_ES3
#define VGL_ES3 1
#endif

#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_GLValues.h"
#include "v_renderer_gl/v_GLVersion.h"

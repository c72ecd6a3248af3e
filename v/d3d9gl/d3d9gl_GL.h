#pragma once

// The layer's GL table: the shared loader compiled for the Direct3D 9 layer
// (namespace v::d3d9gl::gl). Internal to the layer, whose library gets
// VGL_NAMESPACE and VGL_D3D9GL on its compile line.

#if !defined(VGL_NAMESPACE) || !VGL_D3D9GL
#error "d3d9gl_GL.h is for the d3d9gl library only"
#endif

#include "v_renderer_gl/v_GLFunctions.h"
#include "v_renderer_gl/v_GLLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

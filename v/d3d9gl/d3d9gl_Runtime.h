#pragma once

// d3d9gl: the DX9 back-end's Direct3D 9 subset (v_renderer_dx9/d3d9_subset.h)
// realised on OpenGL 4.5 core, so the back-end draws on Linux.
//
// All drawing happens in the context of one hidden window; each swap chain
// renders into a framebuffer of its own and presents by copying it, turned
// right side up, into its window, whose context shares objects with the
// hidden one. Images are stored top row first, as Direct3D 9 keeps them:
// clip space and window coordinates follow Direct3D 9 (origin top left,
// depth 0 to 1, pixel centres on whole coordinates, clockwise front faces),
// so viewport, scissor and read-back rectangles need no flipping.
//
// Shader bytecode carries its GLSL in a private comment (d3d9gl_ShaderBlob.h);
// bytecode without one is refused. A call or a value the layer does not
// realise fails with a Direct3D error code and a debug line on the logger
// "v.d3d9gl"; nothing is drawn from state it cannot honour.
//
// Main thread only.

namespace v::d3d9gl {

// Installs the layer as the process's Direct3D 9 runtime. Nothing of GL is
// made until the back-end asks for its first window or interface object.
void Install();
// Uninstalls the layer and destroys every object it made, the hidden
// window last; whatever the back-end still holds of it is no longer valid.
// The program keeps the layer until it ends; tests uninstall it.
void Uninstall();
bool IsInstalled();

// Whether this system has the layer's Direct3D 9: the window library gives
// a GL 4.5 core context. Asks with a small hidden window it destroys again
// (nothing of the layer is made), or answers from the open hidden window.
bool IsAvailable();

// GL never loses its device. A test loses it on purpose: from now on every
// present answers D3DERR_DEVICELOST and no swap chain or depth-stencil
// surface can be made, until a reset succeeds.
void InjectDeviceLoss();
// The next `count` resets of a lost device answer D3DERR_DEVICELOST and
// leave it lost.
void FailNextResets(int count);
bool IsDeviceLost();

// Waits until the GPU has carried out everything drawn so far; for
// benchmarks, which time frames to their end.
void Finish();

} // namespace v::d3d9gl

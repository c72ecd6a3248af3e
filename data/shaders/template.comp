#version 450
// Compute pass: one invocation per pixel of the pass's image. The program
// defines the work-group size before compiling; the defaults here only let
// the portable source compile on its own.
#ifndef LOCAL_SIZE_X
#define LOCAL_SIZE_X 8
#endif
#ifndef LOCAL_SIZE_Y
#define LOCAL_SIZE_Y 8
#endif
#ifndef LOCAL_SIZE_Z
#define LOCAL_SIZE_Z 1
#endif
layout(local_size_x = LOCAL_SIZE_X, local_size_y = LOCAL_SIZE_Y, local_size_z = LOCAL_SIZE_Z) in;

layout(binding = 1, std140) uniform Uniforms {
  float time;
  vec2 resolution;
  vec2 mouse;
  vec3 spectrum;
} u;

layout(binding = 0, rgba8) uniform writeonly image2D prevPass;

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
}

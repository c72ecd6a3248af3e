#version 430

uniform float time;
uniform vec2 resolution;
uniform vec2 mouse;
uniform vec3 spectrum;

layout(local_size_x = LOCAL_SIZE_X, local_size_y = LOCAL_SIZE_Y, local_size_z = LOCAL_SIZE_Z) in;

layout(rgba32f, binding = 0) uniform writeonly image2D prevPass;

void main(void)
{
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
}

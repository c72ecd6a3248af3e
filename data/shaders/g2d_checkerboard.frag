#version 450
// 2D renderer: translucent grey squares behind transparent colours.
// res_size: rectangle size in pixels (x, y) and square size (z).
layout(push_constant) uniform PushConstants {
  vec3 res_size;
} fs_pcs;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
  vec2 u = vec2(v_texcoord.x, 1.0 - v_texcoord.y) * fs_pcs.res_size.xy / fs_pcs.res_size.z;
  float c = mod(floor(u.x) + floor(u.y), 2.0) == 0.0 ? 0.5 : 0.4;
  fragColor = vec4(c);
}

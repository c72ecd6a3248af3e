#version 450
// 2D renderer: positions in pixels through the projection, colours arrive as
// four unnormalised bytes.
layout(push_constant) uniform PushConstants {
  mat4 mvp;
} vs_pcs;

layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_texcoord;

layout(location = 0) out vec2 v_texcoord;
layout(location = 1) out vec4 v_color;

void main() {
  v_color = a_color / 255.0;
  v_texcoord = a_texcoord;
  gl_Position = vs_pcs.mvp * vec4(a_position, 0.0, 1.0);
}

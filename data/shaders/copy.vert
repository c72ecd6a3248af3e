#version 450
// Texture copy: a quad through the placement matrix; the position is fed
// with x and y only, so z and w come in as 0 and 1.
layout(push_constant) uniform PushConstants {
  mat4 mvp;
} vs_pcs;

layout(location = 0) in vec4 a_position;
layout(location = 1) in vec2 a_texcoord;

layout(location = 0) out vec2 v_texcoord;

void main() {
  v_texcoord = a_texcoord;
  gl_Position = vs_pcs.mvp * a_position;
}

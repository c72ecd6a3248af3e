#version 450
// New render pass, vertex stage: the model's position through the
// model-view-projection matrix; position, normal and texture coordinate
// passed on to the later stages.
layout(binding = 0, std140) uniform Uniforms {
  float time;
  vec2 resolution;
  vec2 mouse;
  vec3 spectrum;
  mat4 mvp;
} u;

layout(location = 0) in vec4 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_texcoord;

layout(location = 0) out VertexData {
  vec4 v_position;
  vec3 v_normal;
  vec2 v_texcoord;
} outData;

void main() {
  gl_Position = u.mvp * a_position;
  outData.v_position = a_position;
  outData.v_normal = a_normal;
  outData.v_texcoord = a_texcoord;
}

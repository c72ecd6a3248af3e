#version 450
// Later render passes, fragment stage: the previous pass's image.
layout(binding = 2, std140) uniform Uniforms {
  float time;
  vec2 resolution;
  vec2 mouse;
  vec3 spectrum;
} u;

layout(binding = 0) uniform sampler2D prevFrame;
layout(binding = 1) uniform sampler2D prevPass;

layout(location = 0) in VertexData {
  vec4 v_position;
  vec3 v_normal;
  vec2 v_texcoord;
} inData;

layout(location = 0) out vec4 fragColor;

void main() {
  fragColor = texture(prevPass, inData.v_texcoord);
}

#version 450
// First render pass, fragment stage: an animated colour pattern over the
// texture coordinate, with the audio spectrum's first value in blue.
layout(binding = 6, std140) uniform Uniforms {
  float time;
  vec2 resolution;
  vec2 mouse;
  vec3 spectrum;
} u;

layout(binding = 0) uniform sampler2D texture0;
layout(binding = 1) uniform sampler2D texture1;
layout(binding = 2) uniform sampler2D texture2;
layout(binding = 3) uniform sampler2D texture3;
layout(binding = 4) uniform sampler2D prevFrame;
layout(binding = 5) uniform sampler2D prevPass;

layout(location = 0) in VertexData {
  vec4 v_position;
  vec3 v_normal;
  vec2 v_texcoord;
} inData;

layout(location = 0) out vec4 fragColor;

void main() {
  vec2 uv = -1.0 + 2.0 * inData.v_texcoord;
  fragColor = vec4(abs(sin(cos(u.time + 3.0 * uv.y) * 2.0 * uv.x + u.time)),
                   abs(cos(sin(u.time + 2.0 * uv.x) * 3.0 * uv.y + u.time)),
                   u.spectrum.x * 100.0, 1.0);
}

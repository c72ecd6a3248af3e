#version 450
// Video frames: luma in texture0's red channel, chroma (u, v) in texture1's
// red and green, both centred on 0.5; analogue YUV to RGB.
layout(binding = 0) uniform sampler2D texture0;
layout(binding = 1) uniform sampler2D texture1;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
  float y = texture(texture0, v_texcoord).r;
  vec2 uv = texture(texture1, v_texcoord).rg - 0.5;
  fragColor = vec4(y + 1.13983 * uv.y, y - 0.39465 * uv.x - 0.58060 * uv.y, y + 2.03211 * uv.x, 1.0);
}

#version 450
// 2D renderer: a depth texture as grey. Depth values crowd near 1; the high
// power spreads them over the visible range.
layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
  float d = pow(texture(texture0, v_texcoord).r, 70.0);
  fragColor = vec4(d, d, d, 1.0);
}

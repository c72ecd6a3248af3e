#version 450
// 2D renderer: a one-channel texture's alpha as opaque grey.
layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
  float a = texture(texture0, v_texcoord).a;
  fragColor = vec4(a, a, a, 1.0);
}

#version 450
// 2D renderer: an image tinted by the vertex colour.
layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec2 v_texcoord;
layout(location = 1) in vec4 v_color;

layout(location = 0) out vec4 fragColor;

void main() {
  fragColor = v_color * texture(texture0, v_texcoord);
}

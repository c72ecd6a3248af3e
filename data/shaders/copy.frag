#version 450
// Texture copy: the source texel unchanged.
layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
  fragColor = texture(texture0, v_texcoord);
}

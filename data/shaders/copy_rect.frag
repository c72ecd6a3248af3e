#version 450
// Rectangle-texture copy where no rectangle textures exist (Metal): the
// source is a plain 2D texture sampled at normalised coordinates, so "size"
// is not needed.
layout(binding = 0) uniform sampler2D texture0;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
  fragColor = texture(texture0, v_texcoord);
}

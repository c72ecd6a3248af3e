#version 300 es
// One-channel images on OpenGL ES 3 read back with alpha 1: their value is
// the red channel.
precision mediump float;
uniform sampler2D texture0;

in vec2 v_texcoord;

out vec4 fragColor;

void main() {
  float a = texture(texture0, v_texcoord).r;
  fragColor = vec4(a, a, a, 1.0);
}

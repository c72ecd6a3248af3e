#version 320 es
// One-channel images on OpenGL ES 3.1 and later: as the 3.0 source, with the
// location that the generated vertex shader gives v_texcoord from 3.1 on.
precision mediump float;
uniform sampler2D texture0;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

void main() {
  float a = texture(texture0, v_texcoord).r;
  fragColor = vec4(a, a, a, 1.0);
}

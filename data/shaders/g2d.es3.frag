#version 320 es
// 2D renderer on OpenGL ES 3.1 and later: as the 3.0 source, with the
// locations that the generated vertex shader gives its outputs from 3.1 on.
precision mediump float;
uniform sampler2D texture0;

layout(location = 0) in vec2 v_texcoord;
layout(location = 1) in vec4 v_color;

layout(location = 0) out vec4 fragColor;

void main() {
  fragColor = vec4(v_color.rgb, v_color.a * texture(texture0, v_texcoord).r);
}

#version 300 es
// 2D renderer on OpenGL ES 3: the glyph atlas is a one-channel texture there
// and reads back with alpha 1, so the coverage is its red channel.
precision mediump float;
uniform sampler2D texture0;

in vec2 v_texcoord;
in vec4 v_color;

out vec4 fragColor;

void main() {
  fragColor = vec4(v_color.rgb, v_color.a * texture(texture0, v_texcoord).r);
}

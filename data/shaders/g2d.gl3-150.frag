#version 150
// 2D renderer on OpenGL 3: the atlas is a one-channel red texture there.
uniform sampler2D texture0;

in vec2 v_texcoord;
in vec4 v_color;

out vec4 fragColor;

void main() {
  fragColor = vec4(v_color.rgb, v_color.a * texture(texture0, v_texcoord).r);
}

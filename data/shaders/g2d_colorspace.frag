#version 450
// 2D renderer: the colour chooser's field, hue across and lightness up, at
// full saturation.
layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

vec3 HslToRgb(float h, float s, float l) {
  h *= 3.0 / 3.14159274;
  vec3 rgb = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
  return l + (rgb - 0.5) * s * (1.0 - abs(2.0 * l - 1.0));
}

void main() {
  fragColor = vec4(HslToRgb(v_texcoord.x, 1.0, v_texcoord.y), 1.0);
}

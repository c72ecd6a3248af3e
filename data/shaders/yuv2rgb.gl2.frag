#ifdef GL_ES
precision mediump float;
#endif
// Video frames on OpenGL 2: luma in an alpha texture, chroma (u, v) in a
// luminance-alpha texture, both centred on 0.5; analogue YUV to RGB.
uniform sampler2D texture0;
uniform sampler2D texture1;
varying vec2 v_texcoord;

void main() {
  float y = texture2D(texture0, v_texcoord).a;
  vec2 uv = texture2D(texture1, v_texcoord).ra - 0.5;
  gl_FragColor = vec4(y + 1.13983 * uv.y, y - 0.39465 * uv.x - 0.58060 * uv.y, y + 2.03211 * uv.x, 1.0);
}

// Texture copy on OpenGL 2 and OpenGL ES 2: the source texel unchanged.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D texture0;
varying vec2 v_texcoord;

void main() {
  gl_FragColor = texture2D(texture0, v_texcoord);
}

// Texture copy on OpenGL 2 and OpenGL ES 2: written without a version line,
// which the back-end adds for its language, so one text serves both.
struct PushConstants {
  mat4 mvp;
};
uniform PushConstants vs_pcs;

attribute vec4 a_position;
attribute vec2 a_texcoord;

varying vec2 v_texcoord;

void main() {
  v_texcoord = a_texcoord;
  gl_Position = vs_pcs.mvp * a_position;
}

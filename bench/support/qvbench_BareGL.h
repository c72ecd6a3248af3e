#pragma once

// The OpenGL entry points the bare reference programs of the benchmarks draw
// with, loaded through the window library for the context current when Load
// runs, and the vertex shader that feeds the template's fragment shader from
// one triangle over the target. Include it after a header that declares the
// OpenGL 3 types (the GL 3 back-end's).

#include <GLFW/glfw3.h>

namespace qvbench {

struct BareGL {
  template <class F> static F Entry(const char *name) {
    return reinterpret_cast<F>(glfwGetProcAddress(name));
  }

  void Load() {
    createShader = Entry<PFNGLCREATESHADERPROC>("glCreateShader");
    shaderSource = Entry<PFNGLSHADERSOURCEPROC>("glShaderSource");
    compileShader = Entry<PFNGLCOMPILESHADERPROC>("glCompileShader");
    createProgram = Entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    attachShader = Entry<PFNGLATTACHSHADERPROC>("glAttachShader");
    linkProgram = Entry<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    getProgramiv = Entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
    getUniformLocation = Entry<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
    genVertexArrays = Entry<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    bindVertexArray = Entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    useProgram = Entry<PFNGLUSEPROGRAMPROC>("glUseProgram");
    uniform1f = Entry<PFNGLUNIFORM1FPROC>("glUniform1f");
    uniform2f = Entry<PFNGLUNIFORM2FPROC>("glUniform2f");
    drawArrays = Entry<PFNGLDRAWARRAYSPROC>("glDrawArrays");
    viewport = Entry<PFNGLVIEWPORTPROC>("glViewport");
    finish = Entry<PFNGLFINISHPROC>("glFinish");
  }
  // The linked program of the two texts; 0 when it did not link.
  GLuint Compile(const char *vertexSource, const char *fragmentSource) const {
    const GLuint vs = createShader(GL_VERTEX_SHADER);
    shaderSource(vs, 1, &vertexSource, nullptr);
    compileShader(vs);
    const GLuint fs = createShader(GL_FRAGMENT_SHADER);
    shaderSource(fs, 1, &fragmentSource, nullptr);
    compileShader(fs);
    const GLuint program = createProgram();
    attachShader(program, vs);
    attachShader(program, fs);
    linkProgram(program);
    GLint linked = 0;
    getProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE ? program : 0;
  }
  // A vertex array of its own, bound: core contexts draw only with one.
  void BindEmptyVertexArray() const {
    GLuint vao = 0;
    genVertexArrays(1, &vao);
    bindVertexArray(vao);
  }

  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLSHADERSOURCEPROC shaderSource = nullptr;
  PFNGLCOMPILESHADERPROC compileShader = nullptr;
  PFNGLCREATEPROGRAMPROC createProgram = nullptr;
  PFNGLATTACHSHADERPROC attachShader = nullptr;
  PFNGLLINKPROGRAMPROC linkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
  PFNGLGENVERTEXARRAYSPROC genVertexArrays = nullptr;
  PFNGLBINDVERTEXARRAYPROC bindVertexArray = nullptr;
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
  PFNGLUNIFORM1FPROC uniform1f = nullptr;
  PFNGLUNIFORM2FPROC uniform2f = nullptr;
  PFNGLDRAWARRAYSPROC drawArrays = nullptr;
  PFNGLVIEWPORTPROC viewport = nullptr;
  PFNGLFINISHPROC finish = nullptr;
};

// The template's inputs from one triangle that covers the target.
inline const char *const kTriangleVertexShader =
    "#version 150\n"
    "out VertexData {\n"
    "  vec4 v_position;\n"
    "  vec3 v_normal;\n"
    "  vec2 v_texcoord;\n"
    "} outData;\n"
    "void main() {\n"
    "  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
    "  outData.v_position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "  outData.v_normal = vec3(0.0, 0.0, 1.0);\n"
    "  outData.v_texcoord = p;\n"
    "  gl_Position = outData.v_position;\n"
    "}\n";

} // namespace qvbench

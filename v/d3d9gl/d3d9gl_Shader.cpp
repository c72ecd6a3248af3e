/*
 * Turns bytecode into a compiled GL shader object. Create reads the blob, checks its stage, wraps
 * a vertex shader's main and compiles; only then does it build the Shader that owns the GL name.
 * Failures before that point leave the output null and no GL object behind.
 */
#include "d3d9gl/d3d9gl_Shader.h"

#include "d3d9gl/d3d9gl_Device.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"

#include <Poco/Format.h>
#include <Poco/RegularExpression.h>

namespace v::d3d9gl {

using namespace d3d9;

const char *const kHalfPixelUniform = "d3d9gl_HalfPixel";

namespace {

// The vertex stage's own main becomes d3d9gl_main; a new main moves the
// position by the half pixel. False when the text has no main to wrap.
bool WrapVertexMain(std::string &glsl) {
  static const Poco::RegularExpression kMain(R"(\bvoid\s+main\s*\(\s*(void)?\s*\))");
  Poco::RegularExpression::Match match;
  if (kMain.match(glsl, 0, match) == 0)
    return false;
  glsl.replace(match.offset, match.length, "void d3d9gl_main()");
  // Scaling by w cancels the later perspective divide, so the shift is the same at every depth.
  // Clip space spans 2 units: at a width of 800 a pixel is 2/800, and half of it the 1/800 the
  // uniform holds.
  glsl += Poco::format("\nuniform vec2 %s;\n"
                       "void main()\n"
                       "{\n"
                       "    d3d9gl_main();\n"
                       "    gl_Position.xy += %s * gl_Position.w;\n"
                       "}\n",
                       std::string(kHalfPixelUniform), std::string(kHalfPixelUniform));
  return true;
}

// Joins the inputs in blob order: usage 0, index 0 at location 0 followed by usage 5, index 0 at
// location 1 gives "0.0@0;5.0@1;". The same inputs in another order give another text.
std::string Signature(const std::vector<ShaderBlob::Input> &inputs) {
  std::string text;
  for (const ShaderBlob::Input &input : inputs)
    text += Poco::format("%u.%u@%u;", input.usage, input.usageIndex, input.location);
  return text;
}

} // namespace

template <class I, ShaderBlob::Stage S>
HRESULT Shader<I, S>::Create(Device &device, const DWORD *tokens, I **out) {
  const char *call = S == ShaderBlob::kVertex ? "CreateVertexShader" : "CreatePixelShader";
  if (out == nullptr)
    return Refuse(call, "no output");
  *out = nullptr;
  ShaderBlob blob;
  std::string error;
  if (!ReadShaderBytecode(tokens, blob, error))
    return Refuse(call, error);
  if (blob.stage != S)
    return Refuse(call, "bytecode of the other stage");
  if (S == ShaderBlob::kVertex && !WrapVertexMain(blob.glsl))
    return Refuse(call, "the GLSL has no main");

  Host::Get().MakeCurrent();
  const GLuint name =
      gl::CreateShader(S == ShaderBlob::kVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char *text = blob.glsl.c_str();
  const auto length = static_cast<GLint>(blob.glsl.size());
  gl::ShaderSource(name, 1, &text, &length);
  gl::CompileShader(name);
  GLint compiled = GL_FALSE;
  gl::GetShaderiv(name, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    GLchar log[1024] = {};
    gl::GetShaderInfoLog(name, sizeof log, nullptr, log);
    // No Shader owns the name yet, so it is deleted here.
    gl::DeleteShader(name);
    return Refuse(call, std::string("the GLSL does not compile: ") + log);
  }
  auto *shader = new Shader(device, std::move(blob));
  shader->name_ = name;
  *out = shader;
  return D3D_OK;
}

template <class I, ShaderBlob::Stage S>
Shader<I, S>::Shader(Device &device, ShaderBlob blob)
    : Unknown<I>(false), device_(device), blob_(std::move(blob)),
      signature_(Signature(blob_.inputs)) {}

// The device is told while `blob_` is still alive, since programs made from this shader point into
// it.
template <class I, ShaderBlob::Stage S> Shader<I, S>::~Shader() {
  device_.OnShaderGone(this->Serial());
  Host::Get().MakeCurrent();
  gl::DeleteShader(name_);
}

// The member definitions are in this source file, so the two kinds in use are instantiated here
// for other files to link with.
template class Shader<IDirect3DVertexShader9, ShaderBlob::kVertex>;
template class Shader<IDirect3DPixelShader9, ShaderBlob::kPixel>;

} // namespace v::d3d9gl

/*
 * Links a shader pair into one GL program and prepares what draws will fill: a uniform buffer per
 * stage, the sampler units and the half pixel uniform. All setup happens in the constructor, which
 * stops early when linking fails. Neither constructor nor destructor makes a context current, so
 * the caller must.
 */
#include "d3d9gl/d3d9gl_Program.h"

#include "d3d9gl/d3d9gl_GL.h"

namespace v::d3d9gl {

Program::Program(const VertexShader &vertex, const PixelShader &pixel) {
  name = gl::CreateProgram();
  gl::AttachShader(name, vertex.GetName());
  gl::AttachShader(name, pixel.GetName());
  gl::LinkProgram(name);
  gl::DetachShader(name, vertex.GetName());
  gl::DetachShader(name, pixel.GetName());
  GLint status = GL_FALSE;
  gl::GetProgramiv(name, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    GLchar log[1024] = {};
    gl::GetProgramInfoLog(name, sizeof log, nullptr, log);
    error = log;
    return;
  }
  linked = true;

  const ShaderBlob *blobs[2] = {&vertex.GetBlob(), &pixel.GetBlob()};
  for (std::uint32_t stage = 0; stage < 2; ++stage) {
    Block &block = blocks[stage];
    // Points into the shader's own blob, so both shaders must outlive the program's use of it. Set
    // before the skips below, so a linked program has it even for a stage without a block.
    block.blob = blobs[stage];
    if (block.blob->block.empty())
      continue;
    const GLuint index = gl::GetUniformBlockIndex(name, block.blob->block.c_str());
    // A block the compiler dropped as unused needs no data.
    if (index == GL_INVALID_INDEX)
      continue;
    gl::UniformBlockBinding(name, index, stage == 0 ? kVertexBlock : kPixelBlock);
    gl::CreateBuffers(1, &block.buffer);
    block.image.assign(block.blob->blockSize, 0);
    // `image`, `sent` and the GL buffer all start as zeros, so `sent` is true of the buffer from
    // the start.
    block.sent.assign(block.blob->blockSize, 0);
    gl::NamedBufferData(block.buffer, static_cast<GLsizeiptr>(block.image.size()),
                        block.image.data(), GL_DYNAMIC_DRAW);
  }
  // Samplers read the texture unit of their register.
  for (const ShaderBlob *blob : blobs) {
    for (const ShaderBlob::Sampler &sampler : blob->samplers) {
      const GLint location = gl::GetUniformLocation(name, sampler.name.c_str());
      if (location >= 0)
        gl::ProgramUniform1i(name, location, static_cast<GLint>(sampler.reg));
    }
  }
  halfPixel = gl::GetUniformLocation(name, kHalfPixelUniform);
}

Program::~Program() {
  for (const Block &block : blocks) {
    if (block.buffer != 0)
      gl::DeleteBuffers(1, &block.buffer);
  }
  gl::DeleteProgram(name);
}

} // namespace v::d3d9gl

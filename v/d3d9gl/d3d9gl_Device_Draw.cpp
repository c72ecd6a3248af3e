// The device's draws and clears: the program of the bound shader pair, the
// register files copied into its uniform blocks, textures, the vertex array
// of the declaration and the shader's inputs, then the GL draw.

#include "d3d9gl/d3d9gl_Buffer.h"
#include "d3d9gl/d3d9gl_Device.h"
#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"
#include "d3d9gl/d3d9gl_Program.h"
#include "d3d9gl/d3d9gl_Surface.h"
#include "d3d9gl/d3d9gl_VertexDeclaration.h"

#include <Poco/Format.h>

#include <cstring>
#include <limits>

namespace v::d3d9gl {

using namespace d3d9;

namespace {

// Turns draw and clear calls into GL calls. Both draws translate the primitive type and count
// first, then let PrepareDraw bring the program, framebuffer, constants, textures and vertex array
// up to date before the GL draw itself. Members such as program_, boundArraySerial_, boundBlocks_
// and a block's sent image mirror what GL holds, so each must change together with the GL call
// beside it. Clear does not use PrepareDraw: it applies the framebuffer, overrides scissor and
// write masks directly, and marks those groups dirty so that the next draw restores them.
struct Primitive {
  GLenum mode;
  // vertices = primitives × per + extra
  UINT per;
  UINT extra;
};

// On false `out` is left as it was, so callers must test the result before reading it. As an
// example, 4 triangles take 4 × 3 + 0 = 12 vertices as a list but 4 × 1 + 2 = 6 as a strip or fan.
bool ToPrimitive(D3DPRIMITIVETYPE type, Primitive &out) {
  switch (type) {
  case D3DPT_POINTLIST:
    out = {GL_POINTS, 1, 0};
    return true;
  case D3DPT_LINELIST:
    out = {GL_LINES, 2, 0};
    return true;
  case D3DPT_LINESTRIP:
    out = {GL_LINE_STRIP, 1, 1};
    return true;
  case D3DPT_TRIANGLELIST:
    out = {GL_TRIANGLES, 3, 0};
    return true;
  case D3DPT_TRIANGLESTRIP:
    out = {GL_TRIANGLE_STRIP, 1, 2};
    return true;
  case D3DPT_TRIANGLEFAN:
    out = {GL_TRIANGLE_FAN, 1, 2};
    return true;
  default:
    return false;
  }
}

// Vertices of `count` primitives; false when the count overflows.
bool VertexCount(const Primitive &primitive, UINT count, GLsizei &vertices) {
  // Widened before multiplying: 2,000,000,000 triangles of a list need 6,000,000,000 vertices,
  // which would wrap to 1,705,032,704 in 32 bits and pass the check below.
  const std::uint64_t total = static_cast<std::uint64_t>(count) * primitive.per + primitive.extra;
  if (total > static_cast<std::uint64_t>(std::numeric_limits<GLsizei>::max()))
    return false;
  vertices = static_cast<GLsizei>(total);
  return true;
}

// Direct3D 9 puts pixel centres on whole coordinates, GL half a pixel in:
// the vertex stage moves every vertex half a pixel right and down (in clip
// space 1 / width and -1 / height). Both include a pixel whose centre lies
// on a polygon's left edge, but Direct3D also one on a top edge, which GL
// leaves out with its origin at the top; stopping 1/64 pixel short of the
// half pixel downwards settles those ties Direct3D's way and moves nothing
// else.
constexpr float kHalfPixelDown = 1.0f - 1.0f / 32.0f;

} // namespace

// Links a shader pair on its first use and finds it by serials afterwards. A pair that fails to
// link stays in the map too, so later draws get the stored error instead of linking again. Both
// shaders must be bound; PrepareDraw checks that first.
Program *Device::GetProgram() {
  const auto key = std::make_pair(vertexShader_->Serial(), pixelShader_->Serial());
  std::unique_ptr<Program> &program = programs_[key];
  if (!program)
    program = std::make_unique<Program>(*vertexShader_, *pixelShader_);
  return program.get();
}

// The Set calls for constants mark nothing dirty, so changes are found here: each stage's
// registers are gathered into a CPU image, which is uploaded only if it differs from the last one
// sent.
void Device::ApplyConstants(Program &program) {
  const float *floats[2] = {vertexFloats_.data(), pixelFloats_.data()};
  const INT *ints[2] = {vertexInts_.data(), pixelInts_.data()};
  for (std::size_t stage = 0; stage < 2; ++stage) {
    Program::Block &block = program.blocks[stage];
    // A stage without a buffer has no block to fill or bind.
    if (block.buffer == 0)
      continue;
    for (const ShaderBlob::Copy &copy : block.blob->copies) {
      // A register is four components wide, so register 5 starts at element 20. The offset is
      // added to the typed pointer, before the cast to void, and therefore counts components, not
      // bytes.
      const void *source = copy.set == ShaderBlob::kFloat
                               ? static_cast<const void *>(floats[stage] + copy.reg * 4)
                               : static_cast<const void *>(ints[stage] + copy.reg * 4);
      std::memcpy(block.image.data() + copy.offset, source, copy.bytes);
    }
    if (block.image != block.sent) {
      gl::NamedBufferSubData(block.buffer, 0, static_cast<GLsizeiptr>(block.image.size()),
                             block.image.data());
      block.sent = block.image;
    }
    // The binding point belongs to the context and the buffer to the program, so a change of
    // program needs a new binding even when the block's contents are unchanged.
    if (boundBlocks_[stage] != block.buffer) {
      gl::BindBufferBase(GL_UNIFORM_BUFFER,
                         stage == 0 ? Program::kVertexBlock : Program::kPixelBlock, block.buffer);
      boundBlocks_[stage] = block.buffer;
    }
  }
  if (program.halfPixel >= 0) {
    const auto width = static_cast<float>(viewport_.Width);
    const auto height = static_cast<float>(viewport_.Height);
    // A uniform's value is kept by its program object, so the size last sent is remembered per
    // program; after a viewport change each program catches up when it is next drawn with.
    if (width != program.halfPixelWidth || height != program.halfPixelHeight) {
      program.halfPixelWidth = width;
      program.halfPixelHeight = height;
      // For an 800 × 600 viewport this sends 1 / 800 = 0.00125 and -0.96875 / 600, about -0.00161.
      // A viewport without width or height sends 0 instead of dividing by zero.
      gl::ProgramUniform2f(program.name, program.halfPixel, width > 0.0f ? 1.0f / width : 0.0f,
                           height > 0.0f ? -kHalfPixelDown / height : 0.0f);
    }
  }
}

// The refusals come before the framebuffer, state and bindings are applied, so a draw refused here
// leaves those pending for the next one.
HRESULT Device::PrepareDraw(const char *call, bool indexed) {
  // What a draw cannot go without.
  if (vertexShader_ == nullptr || pixelShader_ == nullptr)
    return Refuse(call, "no vertex or pixel shader (the fixed-function pipeline is not realised)");
  if (declaration_ == nullptr)
    return Refuse(call, "no vertex declaration");
  if (indexed && indices_ == nullptr)
    return Refuse(call, "no index buffer");
  // Must precede GetProgram and GetVertexArray, the first calls here that may have to create GL
  // objects.
  Host::Get().MakeCurrent();
  Program *program = GetProgram();
  if (!program->linked)
    return Refuse(call, "the shaders do not link: " + program->error);
  VertexDeclaration::VertexArray &array =
      declaration_->GetVertexArray(vertexShader_->GetSignature(), vertexShader_->GetBlob().inputs);
  // Bit s of array.streams says that the shader reads stream s: a mask of 5 requires buffers in
  // streams 0 and 2, while the others may be empty.
  for (int s = 0; s < kStreams; ++s) {
    if ((array.streams & (1u << s)) != 0 && streams_[s].buffer == nullptr)
      return Refuse(call, Poco::format("stream %d feeds the shader but has no buffer", s));
  }

  // Framebuffer, fixed-function state, program, constants, textures.
  ApplyFramebuffer();
  // Has to follow ApplyFramebuffer: kAll includes kFramebuffer, and ApplyState clears that bit
  // without acting on it, so in the other order a change of targets would be lost.
  ApplyState(kAll);
  if (program_ != program) {
    gl::UseProgram(program->name);
    program_ = program;
  }
  ApplyConstants(*program);
  ApplyTextures();

  // The vertex array and what it reads.
  if (boundArraySerial_ != array.serial) {
    gl::BindVertexArray(array.name);
    boundArraySerial_ = array.serial;
  }
  for (int s = 0; s < kStreams; ++s) {
    if ((array.streams & (1u << s)) == 0)
      continue;
    const Stream &stream = streams_[s];
    VertexDeclaration::Binding &binding = array.bindings[s];
    // Buffer bindings are part of the vertex array object, so what was last bound is remembered in
    // the array, not in the device. Going back to an earlier array finds its bindings intact.
    if (binding.serial != stream.buffer->Serial() || binding.offset != stream.offset ||
        binding.stride != stream.stride) {
      gl::VertexArrayVertexBuffer(array.name, static_cast<GLuint>(s), stream.buffer->GetName(),
                                  static_cast<GLintptr>(stream.offset),
                                  static_cast<GLsizei>(stream.stride));
      binding = {stream.buffer->Serial(), stream.offset, stream.stride};
    }
  }
  // The element buffer is vertex array state as well; a draw without indices leaves it alone.
  if (indexed && array.elementSerial != indices_->Serial()) {
    gl::VertexArrayElementBuffer(array.name, indices_->GetName());
    array.elementSerial = indices_->Serial();
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                              UINT PrimitiveCount) {
  Primitive primitive{};
  GLsizei vertices = 0;
  if (!ToPrimitive(PrimitiveType, primitive) || !VertexCount(primitive, PrimitiveCount, vertices))
    return Refuse("DrawPrimitive", Poco::format("primitive type %u", PrimitiveType));
  // Needs its own test, since a strip of 0 primitives still counts 0 × 1 + 2 = 2 vertices. An
  // empty draw succeeds even with no shaders bound, but an unknown primitive type has already been
  // refused.
  if (PrimitiveCount == 0)
    return D3D_OK;
  const HRESULT prepared = PrepareDraw("DrawPrimitive", false);
  if (FAILED(prepared))
    return prepared;
  gl::DrawArrays(primitive.mode, static_cast<GLint>(StartVertex), vertices);
  return D3D_OK;
}

// The two unnamed parameters describe the range of vertices used; GL is not given them.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT,
                                     UINT, UINT startIndex, UINT primCount) {
  Primitive primitive{};
  GLsizei count = 0;
  if (!ToPrimitive(PrimitiveType, primitive) || !VertexCount(primitive, primCount, count))
    return Refuse("DrawIndexedPrimitive", Poco::format("primitive type %u", PrimitiveType));
  if (primCount == 0)
    return D3D_OK;
  const HRESULT prepared = PrepareDraw("DrawIndexedPrimitive", true);
  if (FAILED(prepared))
    return prepared;
  // Indices are read from the buffer only, never past it.
  const UINT size = indices_->GetIndexSize();
  // The end is exclusive and in bytes: start 6 and count 12 with 2-byte indices end at 36, which a
  // 36-byte buffer still holds. The check follows PrepareDraw, which has ruled out a null
  // indices_.
  const std::uint64_t end = (static_cast<std::uint64_t>(startIndex) + count) * size;
  if (end > indices_->GetLength())
    return Refuse("DrawIndexedPrimitive",
                  Poco::format("indices %u + %d beyond the buffer", startIndex, count));
  // With an element buffer bound, GL takes the pointer argument as a byte offset: start 6 with
  // 2-byte indices becomes 12. GL adds BaseVertexIndex to each index it reads, and it may be
  // negative.
  gl::DrawElementsBaseVertex(
      primitive.mode, count, size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
      reinterpret_cast<const void *>(static_cast<std::uintptr_t>(startIndex) * size),
      BaseVertexIndex);
  return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z,
                      DWORD Stencil) {
  if ((Count > 0) != (pRects != nullptr))
    return Refuse("Clear", "a rectangle count without rectangles, or the other way round");
  const bool depth = (Flags & D3DCLEAR_ZBUFFER) != 0;
  const bool stencil = (Flags & D3DCLEAR_STENCIL) != 0;
  if ((depth || stencil) && depthStencil_ == nullptr)
    return Refuse("Clear", "depth or stencil asked for without a depth-stencil surface");
  // Relies on the test above having ruled out a null depthStencil_.
  if (stencil && !depthStencil_->GetFormat().stencil)
    return Refuse("Clear", "stencil asked for on a surface without stencil");
  Host::Get().MakeCurrent();
  ApplyFramebuffer();

  // Clears reach every channel and the depth whatever the write masks say,
  // inside the viewport and the scissor rectangle.
  gl::Enable(GL_SCISSOR_TEST);
  // GL's clears obey the write masks, so they are opened first.
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::DepthMask(GL_TRUE);
  gl::StencilMask(0xFF);
  // The calls above bypass the recorded render states. Without these marks the next draw would
  // keep the clear's scissor box and open masks.
  dirty_ |= kScissor | kColorMask | kDepth;
  // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives red
  // 1.0, green and blue 0 and alpha about 0.5.
  const GLfloat color[4] = {static_cast<float>((Color >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((Color >> 8) & 0xFF) / 255.0f,
                            static_cast<float>(Color & 0xFF) / 255.0f,
                            static_cast<float>((Color >> 24) & 0xFF) / 255.0f};
  // Without rectangles the loop runs once with an unbounded one, which ClipToViewport cuts to the
  // viewport.
  const DWORD rects = Count > 0 ? Count : 1;
  for (DWORD r = 0; r < rects; ++r) {
    const RECT asked =
        Count > 0 ? RECT{pRects[r].x1, pRects[r].y1, pRects[r].x2, pRects[r].y2}
                  : RECT{0, 0, std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max()};
    const RECT area = ClipToViewport(asked);
    if (area.right <= area.left || area.bottom <= area.top)
      continue;
    // A GL clear ignores the viewport, so the scissor box has to carry it. In a viewport 640 wide,
    // a rectangle from 600 to 700 is cleared over a width of 40.
    gl::Scissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if ((Flags & D3DCLEAR_TARGET) != 0) {
      for (int i = 0; i < kRenderTargets; ++i) {
        // Draw buffer i is target slot i, as ApplyFramebuffer sets them up, so the slot serves as
        // the index even when slots in between are empty.
        if (renderTargets_[i] != nullptr)
          gl::ClearNamedFramebufferfv(framebuffer_, GL_COLOR, i, color);
      }
    }
    const auto stencilValue = static_cast<GLint>(Stencil & 0xFF);
    if (depth && stencil)
      gl::ClearNamedFramebufferfi(framebuffer_, GL_DEPTH_STENCIL, 0, Z, stencilValue);
    else if (depth)
      gl::ClearNamedFramebufferfv(framebuffer_, GL_DEPTH, 0, &Z);
    else if (stencil)
      gl::ClearNamedFramebufferiv(framebuffer_, GL_STENCIL, 0, &stencilValue);
  }
  return D3D_OK;
}

} // namespace v::d3d9gl

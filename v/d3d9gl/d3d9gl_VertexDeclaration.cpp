/*
 * Checks Direct3D vertex elements and turns them into GL vertex arrays. Read validates a caller's
 * element list and copies it; a declaration built from that copy then makes a vertex array for
 * each new shader signature and returns the same one when the signature comes again.
 * ToAttribFormat serves both steps, so a type that Read accepts is one that GetVertexArray can set
 * up.
 */
#include "d3d9gl/d3d9gl_VertexDeclaration.h"

#include "d3d9gl/d3d9gl_GL.h"
#include "d3d9gl/d3d9gl_Host.h"

#include <Poco/Format.h>

namespace v::d3d9gl {

using namespace d3d9;

namespace {

// Starts at 1, so the 0 a VertexArray or Binding begins with is never the serial of a made array.
std::uint64_t gNextArraySerial = 1;

// What GL is told of one attribute. Integers that are not normalised reach the shader as plain
// floats, so a byte of 255 reads as 255.0; normalised it reads as 1.0.
struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

// By D3DDECLTYPE; size 0: no GL counterpart. Type 4 is D3DCOLOR, four
// normalised bytes in B, G, R, A order.
bool ToAttribFormat(BYTE type, AttribFormat &out) {
  switch (type) {
  case D3DDECLTYPE_FLOAT1:
  case D3DDECLTYPE_FLOAT2:
  case D3DDECLTYPE_FLOAT3:
  case D3DDECLTYPE_FLOAT4:
    // The float types count up from 0, so D3DDECLTYPE_FLOAT3, which is 2, gives three components.
    out = {type + 1, GL_FLOAT, GL_FALSE};
    return true;
  case 4:
    // GL takes GL_BGRA in place of a component count, and then demands normalised data.
    out = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    return true;
  case D3DDECLTYPE_UBYTE4:
    out = {4, GL_UNSIGNED_BYTE, GL_FALSE};
    return true;
  case D3DDECLTYPE_SHORT2:
    out = {2, GL_SHORT, GL_FALSE};
    return true;
  case D3DDECLTYPE_SHORT4:
    out = {4, GL_SHORT, GL_FALSE};
    return true;
  case D3DDECLTYPE_UBYTE4N:
    out = {4, GL_UNSIGNED_BYTE, GL_TRUE};
    return true;
  case D3DDECLTYPE_SHORT2N:
    out = {2, GL_SHORT, GL_TRUE};
    return true;
  case D3DDECLTYPE_SHORT4N:
    out = {4, GL_SHORT, GL_TRUE};
    return true;
  case D3DDECLTYPE_USHORT2N:
    out = {2, GL_UNSIGNED_SHORT, GL_TRUE};
    return true;
  case D3DDECLTYPE_USHORT4N:
    out = {4, GL_UNSIGNED_SHORT, GL_TRUE};
    return true;
  default:
    return false;
  }
}

} // namespace

bool VertexDeclaration::Read(const D3DVERTEXELEMENT9 *elements, std::vector<D3DVERTEXELEMENT9> &out,
                             std::string &error) {
  out.clear();
  if (elements == nullptr) {
    error = "no elements";
    return false;
  }
  // The loop runs one past the limit so that 64 elements followed by the end element pass;
  // anything else at index 64 is reported as a missing end.
  for (std::size_t i = 0; i <= kMaxElements; ++i) {
    const D3DVERTEXELEMENT9 &e = elements[i];
    // Tested before the stream range, which the end element's stream number would fail.
    if (e.Stream == D3DDECL_END_STREAM)
      return true;
    AttribFormat format{};
    // Sixteen streams match the size of VertexArray::bindings, which is indexed by stream.
    if (i == kMaxElements || e.Stream >= 16 || !ToAttribFormat(e.Type, format) ||
        e.Usage > ShaderBlob::kMaxUsage || e.UsageIndex > ShaderBlob::kMaxUsageIndex) {
      error = i == kMaxElements ? "no end element"
                                : Poco::format("element %z (stream %hu, type %u, usage %u) "
                                               "cannot be fed to a shader",
                                               i, e.Stream, static_cast<unsigned>(e.Type),
                                               static_cast<unsigned>(e.Usage));
      return false;
    }
    // Elements are matched to inputs by usage and index, so a repeated pair would leave two
    // elements feeding one input.
    for (const D3DVERTEXELEMENT9 &other : out) {
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) {
        error = Poco::format("usage %u index %u declared twice", static_cast<unsigned>(e.Usage),
                             static_cast<unsigned>(e.UsageIndex));
        return false;
      }
    }
    out.push_back(e);
  }
  error = "no end element";
  return false;
}

VertexDeclaration::VertexDeclaration(std::vector<D3DVERTEXELEMENT9> elements)
    : Unknown(false), elements_(std::move(elements)) {}

VertexDeclaration::~VertexDeclaration() {
  Host::Get().MakeCurrent();
  for (const auto &array : arrays_)
    gl::DeleteVertexArrays(1, &array->name);
}

VertexDeclaration::VertexArray &
VertexDeclaration::GetVertexArray(const std::string &signature,
                                  const std::vector<ShaderBlob::Input> &inputs) {
  // Only the signature is compared, so equal signatures must stand for equal inputs. The host's
  // context must already be current, as nothing here selects it.
  for (const auto &array : arrays_) {
    if (array->signature == signature)
      return *array;
  }
  auto made = std::make_unique<VertexArray>();
  VertexArray &array = *made;
  array.signature = signature;
  array.serial = gNextArraySerial++;
  gl::CreateVertexArrays(1, &array.name);
  // An element no input asks for is not fetched; an input no element feeds
  // reads GL's constant (0, 0, 0, 1).
  for (const D3DVERTEXELEMENT9 &e : elements_) {
    for (const ShaderBlob::Input &input : inputs) {
      if (input.usage != e.Usage || input.usageIndex != e.UsageIndex)
        continue;
      AttribFormat format{};
      // The result is not looked at: the elements are expected to have passed Read, which refuses
      // the types this would.
      ToAttribFormat(e.Type, format);
      gl::EnableVertexArrayAttrib(array.name, input.location);
      gl::VertexArrayAttribFormat(array.name, input.location, format.size, format.type,
                                  format.normalized, e.Offset);
      // The binding point is the stream number, so buffers can be attached later by stream. The
      // bit set below marks it as used: stream 2 adds 4 to the mask.
      gl::VertexArrayAttribBinding(array.name, input.location, e.Stream);
      array.streams |= 1u << e.Stream;
    }
  }
  // Moving the pointer does not move the array it owns, so the reference stays valid while the
  // declaration lives.
  arrays_.push_back(std::move(made));
  return array;
}

} // namespace v::d3d9gl

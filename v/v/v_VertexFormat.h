#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace v {

// The component type and count of one vertex attribute.
enum class VertexElementType : std::int32_t {
  FLOAT1 = 0,
  FLOAT2 = 1,
  FLOAT3 = 2,
  FLOAT4 = 3,
  BYTE1 = 4,
  BYTE2 = 5,
  BYTE3 = 6,
  BYTE4 = 7,
  UBYTE1 = 8,
  UBYTE2 = 9,
  UBYTE3 = 10,
  UBYTE4 = 11,
  SHORT1 = 12,
  SHORT2 = 13,
  SHORT3 = 14,
  SHORT4 = 15,
  USHORT1 = 16,
  USHORT2 = 17,
  USHORT3 = 18,
  USHORT4 = 19,
};
inline constexpr int kVertexElementTypeCount = 20;

// Components of an element type (1 to 4); 0 for a code outside the table.
std::int32_t VertexElementComponents(VertexElementType type);
// Bytes of an element type; 0 for a code outside the table.
std::int32_t VertexElementSize(VertexElementType type);

// The role of an attribute. The OpenGL back-ends bind attributes by name;
// the semantic serves back-ends that declare vertex usages.
enum class VertexSemantic : std::int32_t {
  POSITION = 0,
  NORMAL = 1,
  TANGENT = 2,
  BINORMAL = 3,
  TEXCOORD = 4,
  COLOR = 5,
  BLENDINDICES = 6,
  BLENDWEIGHT = 7,
  TESSFACTOR = 8,
  PSIZE = 9,
};

struct VertexAttribute {
  VertexAttribute(const std::string &name, VertexElementType type, VertexSemantic semantic,
                  std::int32_t stream, std::int32_t offset, bool normalized);

  std::string name; // the shader's attribute name, such as "a_position"
  VertexElementType type;
  VertexSemantic semantic;
  std::int32_t offset; // bytes from the start of a vertex in its stream
  std::int32_t components;
  std::int32_t stream;
  bool normalized; // integer components read as fractions of their range
};

// The attributes inside a vertex, packed per stream in the order they are
// added. Destroying it asks the default device to drop its native layout.
class VertexFormat {
public:
  static constexpr int kStreamCount = 16;

  VertexFormat();
  ~VertexFormat();

  VertexFormat(const VertexFormat &) = delete;
  VertexFormat &operator=(const VertexFormat &) = delete;

  // Appends an attribute at the stream's current stride and advances the
  // stride by the type's size. A stream outside 0 to 15 or an unknown type
  // is refused with an error line.
  void AddAttribute(const std::string &name, VertexElementType type, VertexSemantic semantic,
                    std::int32_t stream = 0, bool normalized = false);
  // Called after the last attribute; the layout is complete without it.
  void Finalize() {}

  std::size_t GetAttributeCount() const { return attributes_.size(); }
  // The attribute at that index, or null past the end.
  const VertexAttribute *GetAttribute(std::size_t index) const;
  // The first attribute of exactly that name (case matters), or null.
  const VertexAttribute *FindAttribute(const std::string &name) const;
  // The byte stride of a stream; 0 for a stream outside 0 to 15.
  std::int32_t GetStride(std::int32_t stream) const;

private:
  std::array<std::int32_t, kStreamCount> strides_{};
  std::vector<VertexAttribute> attributes_;
};

} // namespace v

#pragma once

#include <glm/mat4x4.hpp>

#include <cstdint>

namespace v {

class IndexBuffer;
class VertexBuffer;
class VertexFormat;

// Base of drawable geometry: owns the vertex format and the vertex and index
// buffers that a subclass fills, so that their release is written once.
class Visual {
public:
  // kind: the kind of geometry (3 for triangle lists, as meshes use).
  explicit Visual(std::int32_t kind);
  // Deletes the format, then the vertex buffer, then the index buffer; each
  // of those tells the default device to drop its native object.
  virtual ~Visual();

  Visual(const Visual &) = delete;
  Visual &operator=(const Visual &) = delete;

  glm::mat4 transform{1.0f};
  std::int32_t primitiveType;
  VertexFormat *vertexFormat = nullptr;
  VertexBuffer *vertexBuffer = nullptr;
  IndexBuffer *indexBuffer = nullptr;
};

} // namespace v

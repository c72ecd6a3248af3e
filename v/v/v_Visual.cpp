/*
 * Frees the geometry a visual owns; deleting null does nothing, so a partly filled visual may be
 * destroyed.
 */
#include "v/v_Visual.h"

#include "v/v_Buffer.h"
#include "v/v_VertexFormat.h"

namespace v {

Visual::Visual(std::int32_t kind) : primitiveType(kind) {}

Visual::~Visual() {
  delete vertexFormat;
  vertexFormat = nullptr;
  delete vertexBuffer;
  vertexBuffer = nullptr;
  delete indexBuffer;
  indexBuffer = nullptr;
}

} // namespace v

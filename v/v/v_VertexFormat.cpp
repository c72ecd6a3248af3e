/*
 * Describes how vertex data lies in memory. AddAttribute places attributes one behind another in
 * each stream, taking offsets and strides from the size table, and the lookups hand the result to
 * whoever binds the layout. On destruction a format passes itself to the default render device for
 * release.
 */
#include "v/v_VertexFormat.h"

#include "v/v_Log.h"
#include "v/v_RenderDevice.h"

#include <Poco/Format.h>

namespace v {

namespace {

// Both tables are indexed by the enum's number, so a new element type needs its entry at the same
// position in each: SHORT3 is 14 and gives 3 components and 6 bytes.
constexpr std::array<std::int32_t, kVertexElementTypeCount> kComponents = {
    1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
constexpr std::array<std::int32_t, kVertexElementTypeCount> kSizes = {
    4, 8, 12, 16, 1, 2, 3, 4, 1, 2, 3, 4, 2, 4, 6, 8, 2, 4, 6, 8};

bool IsKnown(VertexElementType type) {
  const auto code = static_cast<std::int32_t>(type);
  return code >= 0 && code < kVertexElementTypeCount;
}

} // namespace

std::int32_t VertexElementComponents(VertexElementType type) {
  return IsKnown(type) ? kComponents[static_cast<std::size_t>(type)] : 0;
}

std::int32_t VertexElementSize(VertexElementType type) {
  return IsKnown(type) ? kSizes[static_cast<std::size_t>(type)] : 0;
}

VertexAttribute::VertexAttribute(const std::string &name, VertexElementType type,
                                 VertexSemantic semantic, std::int32_t stream, std::int32_t offset,
                                 bool normalized)
    : name(name), type(type), semantic(semantic), offset(offset),
      components(VertexElementComponents(type)), stream(stream), normalized(normalized) {}

VertexFormat::VertexFormat() = default;

VertexFormat::~VertexFormat() {
  // Without a default device there is nothing to release from, and the call is skipped.
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseVertexFormat(this);
  }
}

void VertexFormat::AddAttribute(const std::string &name, VertexElementType type,
                                VertexSemantic semantic, std::int32_t stream, bool normalized) {
  if (stream < 0 || stream >= kStreamCount || !IsKnown(type)) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v::VertexFormat::AddAttribute: Refusing '%s' (stream %i, type %i)!",
                            name, stream, static_cast<int>(type)));
    return;
  }
  // The stride so far is the new attribute's offset: a FLOAT3 followed by a UBYTE4 on one stream
  // get offsets 0 and 12 and leave a stride of 16. No padding is inserted.
  std::int32_t &stride = strides_[static_cast<std::size_t>(stream)];
  attributes_.emplace_back(name, type, semantic, stream, stride, normalized);
  stride += VertexElementSize(type);
}

// This pointer and the one from FindAttribute lead into the vector, so they hold only until the
// next AddAttribute.
const VertexAttribute *VertexFormat::GetAttribute(std::size_t index) const {
  return index < attributes_.size() ? &attributes_[index] : nullptr;
}

const VertexAttribute *VertexFormat::FindAttribute(const std::string &name) const {
  for (const VertexAttribute &attribute : attributes_) {
    if (attribute.name == name) {
      return &attribute;
    }
  }
  return nullptr;
}

std::int32_t VertexFormat::GetStride(std::int32_t stream) const {
  return stream >= 0 && stream < kStreamCount ? strides_[static_cast<std::size_t>(stream)] : 0;
}

} // namespace v

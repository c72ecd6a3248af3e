#pragma once

#include <array>
#include <cstdint>

namespace v {

class Buffer;
class IndexBuffer;
class ShaderParameters;
class VertexBuffer;
class VertexFormat;

// The enumerator names below are the ones the project file writes, so they
// must not be renamed. Values are the framework's own numbering; every
// back-end translates them through a table.

enum class SrcBlendFactor : std::int32_t {
  ZERO = 0,
  ONE = 1,
  DST_COLOR = 2,
  ONE_MINUS_DST_COLOR = 3,
  SRC_ALPHA = 4,
  ONE_MINUS_SRC_ALPHA = 5,
  DST_ALPHA = 6,
  ONE_MINUS_DST_ALPHA = 7,
  SRC_ALPHA_SATURATE = 8,
};

// Values 2 and 3 name the other operand's colour than in SrcBlendFactor, and
// there is no SRC_ALPHA_SATURATE.
enum class DstBlendFactor : std::int32_t {
  ZERO = 0,
  ONE = 1,
  SRC_COLOR = 2,
  ONE_MINUS_SRC_COLOR = 3,
  SRC_ALPHA = 4,
  ONE_MINUS_SRC_ALPHA = 5,
  DST_ALPHA = 6,
  ONE_MINUS_DST_ALPHA = 7,
};

enum class BlendEquation : std::int32_t {
  ADD = 0,
  SUBTRACT = 1,
  REVERSE_SUBTRACT = 2,
  MIN = 3,
  MAX = 4,
};

// Not GL's order: ALWAYS is 1 and LESS is 2. Serves depth and stencil tests.
enum class CompareFunc : std::int32_t {
  NEVER = 0,
  ALWAYS = 1,
  LESS = 2,
  LESS_EQUAL = 3,
  EQUAL = 4,
  GREATER_EQUAL = 5,
  GREATER = 6,
  NOT_EQUAL = 7,
};

enum class StencilOp : std::int32_t {
  KEEP = 0,
  ZERO = 1,
  REPLACE = 2,
  INCR = 3,
  INCR_WRAP = 4,
  DECR = 5,
  DECR_WRAP = 6,
  INVERT = 7,
};

// The primitive argument of RenderContext::Draw. Back-ends without patches
// draw PATCHES as points.
enum class PrimitiveType : std::int32_t {
  POINTS = 0,
  LINES = 1,
  LINE_STRIP = 2,
  TRIANGLES = 3,
  TRIANGLE_STRIP = 4,
  TRIANGLE_FAN = 5,
  PATCHES = 6,
};

// A rectangle in the target's logical units, origin at the top left.
struct ScissorState {
  bool enabled = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const ScissorState &) const = default;
};

struct StencilFaceState {
  StencilOp stencilFail = StencilOp::KEEP;
  StencilOp depthFail = StencilOp::KEEP;
  StencilOp pass = StencilOp::KEEP;
  CompareFunc func = CompareFunc::ALWAYS;
  std::int32_t reference = 0;
  std::uint32_t mask = 255;

  bool operator==(const StencilFaceState &) const = default;
};

// The blend part of a draw record; callers copy and compare it as one unit
// (a texture copy takes one as its blend argument).
struct BlendState {
  bool enabled = false;
  SrcBlendFactor srcColor = SrcBlendFactor::SRC_ALPHA;
  DstBlendFactor dstColor = DstBlendFactor::ONE_MINUS_SRC_ALPHA;
  SrcBlendFactor srcAlpha = SrcBlendFactor::ONE;
  DstBlendFactor dstAlpha = DstBlendFactor::ONE_MINUS_SRC_ALPHA;
  BlendEquation colorEquation = BlendEquation::ADD;
  BlendEquation alphaEquation = BlendEquation::ADD;

  bool operator==(const BlendState &) const = default;
};

// With culling on, ccw true discards the clockwise triangles (counter-
// clockwise ones are front faces), false the counter-clockwise ones.
struct CullState {
  bool enabled = false;
  bool ccw = true;

  bool operator==(const CullState &) const = default;
};

struct ColorWriteMask {
  bool red = true;
  bool green = true;
  bool blue = true;
  bool alpha = true;

  bool operator==(const ColorWriteMask &) const = default;
};

// The record a draw hands to RenderContext::Draw: the fixed-function state
// followed by the draw's bindings. It owns nothing; every binding is a plain
// pointer to an object owned elsewhere, and a context reads the record only
// during the call.
struct RenderState {
  // Indexed by ShaderStage::Type: vertex, tessellation control, tessellation
  // evaluation, geometry, fragment, compute.
  static constexpr int kStageCount = 6;
  static constexpr int kVertexStreamCount = 8;

  // Fixed-function part.
  BlendState blend;
  bool depthTest = false;
  CompareFunc depthFunc = CompareFunc::LESS;
  CullState cull;
  ScissorState scissor;
  bool polygonOffset = false;
  float polygonOffsetFactor = 0.0f;
  float polygonOffsetUnits = 0.0f;
  bool stencilTest = false;
  StencilFaceState stencilFront;
  StencilFaceState stencilBack;
  ColorWriteMask colorWrite;
  // Off by default: a draw that wants depth writes asks for them.
  bool depthWrite = false;
  double depthRangeNear = 0.0;
  double depthRangeFar = 1.0;

  // Bindings.
  VertexFormat *vertexFormat = nullptr;
  IndexBuffer *indexBuffer = nullptr;
  std::array<ShaderParameters *, kStageCount> parameters{};
  std::array<VertexBuffer *, kVertexStreamCount> vertexBuffers{};

  // True when every fixed-function field equals the other record's, with
  // exact float and double comparison (a NaN never equals); the bindings are
  // not compared.
  bool FixedFunctionEquals(const RenderState &other) const;

  // Replaces the fixed-function part with the other record's and keeps this
  // record's bindings.
  void CopyFixedFunction(const RenderState &other);
};

// The record a clear hands to RenderContext::Clear. The masks are applied
// before clearing and stay set for the next draw; a masked channel is not
// cleared, and with depthWrite false the depth buffer is not cleared even
// with DEPTH in the flags.
struct ClearState {
  enum Flags : std::uint32_t {
    COLOR = 1u << 0,
    DEPTH = 1u << 1,
    STENCIL = 1u << 2,
  };

  ScissorState scissor;
  std::uint32_t flags = 0;
  std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};
  double depth = 1.0;
  std::int32_t stencil = 0;
  ColorWriteMask colorWrite;
  bool depthWrite = true;
};

// The record a compute dispatch hands to RenderContext::Dispatch.
struct DispatchState {
  static constexpr int kStorageBufferCount = 8;

  std::array<std::uint32_t, 3> groups{1, 1, 1};
  // Carried for the compute source; the dispatch itself does not read it.
  std::array<std::uint32_t, 3> localSize{1, 1, 1};
  ShaderParameters *parameters = nullptr;
  std::array<Buffer *, kStorageBufferCount> storageBuffers{};
};

} // namespace v

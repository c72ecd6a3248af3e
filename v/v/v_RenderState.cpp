#include "v/v_RenderState.h"

#include <tuple>

namespace v {

namespace {

// Every fixed-function field, in record order; the one place that lists them,
// so equality and copying cannot drift apart.
template <typename R> auto FixedFunctionFields(R &r) {
  return std::tie(r.blend, r.depthTest, r.depthFunc, r.cull, r.scissor, r.polygonOffset,
                  r.polygonOffsetFactor, r.polygonOffsetUnits, r.stencilTest, r.stencilFront,
                  r.stencilBack, r.colorWrite, r.depthWrite, r.depthRangeNear, r.depthRangeFar);
}

} // namespace

bool RenderState::FixedFunctionEquals(const RenderState &other) const {
  return FixedFunctionFields(*this) == FixedFunctionFields(other);
}

void RenderState::CopyFixedFunction(const RenderState &other) {
  FixedFunctionFields(*this) = FixedFunctionFields(other);
}

} // namespace v

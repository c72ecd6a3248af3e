#include "v/v_RenderContext.h"

namespace v {

namespace {
thread_local RenderContext *current = nullptr;
} // namespace

RenderContext::~RenderContext() {
  if (current == this) {
    current = nullptr;
  }
}

RenderContext *RenderContext::GetCurrent() {
  return current;
}

void RenderContext::SetCurrent(RenderContext *context) {
  current = context;
}

} // namespace v

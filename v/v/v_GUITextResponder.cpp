#include "v/v_GUITextResponder.h"

namespace v {

GUITextResponder::GUITextResponder() = default;

GUITextResponder::GUITextResponder(const glm::vec4 &frame, const glm::vec4 &backgroundColor)
    : GUIView(frame, backgroundColor) {}

} // namespace v

#pragma once

#include "qvtest_LogCapture.h"

// Shared by the shader-glue tests: sample stages and a log capture.

#include "v/v_Log.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <mutex>
#include <string>
#include <vector>

namespace sctest {

// A portable vertex stage: version 410, a push-constant block, explicit
// locations.
inline const char *const kVertexSource = R"(#version 410
layout(push_constant) uniform PushConstants {
  mat4 mvp;
} vs_pcs;
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec2 a_texcoord;
layout(location = 0) out vec2 v_texcoord;
void main() {
  v_texcoord = a_texcoord;
  gl_Position = vs_pcs.mvp * a_position;
}
)";

// A fragment stage with two numbered samplers and one without a number. The
// SPIR-V rules want sampler bindings, which 4.1 has through 420pack.
inline const char *const kFragmentSource = R"(#version 410
#extension GL_ARB_shading_language_420pack : require
layout(location = 0) in vec2 v_texcoord;
layout(location = 0) out vec4 fragColor;
layout(binding = 0) uniform sampler2D texture0;
layout(binding = 1) uniform sampler2D texture1;
layout(binding = 2) uniform sampler2D tex;
void main() {
  fragColor = texture(texture0, v_texcoord) + texture(texture1, v_texcoord) +
              texture(tex, v_texcoord);
}
)";

} // namespace sctest

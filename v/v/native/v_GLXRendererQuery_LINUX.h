#pragma once

namespace v {

// Asks the GLX driver of the window library's X display what it can create,
// without creating a context: one window and context cost tens of
// milliseconds, and a context version the driver lacks costs them too.
class GLXRendererQuery {
public:
  enum class Profile { kCore, kCompatibility, kES };

  struct Version {
    int major = 0;
    int minor = 0;
    bool operator==(const Version &) const = default;
  };

  // The newest context version of `profile` the driver says it offers on the
  // default screen; 0.0 when it cannot tell (no GLX_MESA_query_renderer, no X
  // display, the window library not initialised) or offers no such profile.
  static Version NewestContextVersion(Profile profile);
};

} // namespace v

#include "qvtest_Env.h"

#include <gmock/gmock.h>

#include <GLFW/glfw3.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace {

// Every test process runs with HOME and the XDG folders in a fresh temporary
// folder, so nothing a test writes (preferences, logs) touches the user's.
class HomeEnvironment : public ::testing::Environment {
public:
  void SetUp() override { home_ = std::make_unique<qvtest::TempHome>(); }
  void TearDown() override { home_.reset(); }

private:
  std::unique_ptr<qvtest::TempHome> home_;
};

#if defined(__SANITIZE_ADDRESS__)
// The GL library loads the software driver when a context is made and
// unloads it when the last one goes; what the driver keeps until then would
// be reported by the leak checker at exit with no module name to suppress
// it by. Held here, it stays loaded and its frames keep their names
// (tests/lsan.supp suppresses them).
void KeepGLDriverLoaded() {
  for (const char *path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                           "/usr/lib/dri/swrast_dri.so"}) {
    if (dlopen(path, RTLD_LAZY | RTLD_NODELETE) != nullptr)
      return;
  }
}
#endif

} // namespace

int main(int argc, char **argv) {
#if defined(__SANITIZE_ADDRESS__)
  KeepGLDriverLoaded();
  // The leak checker stops every thread to scan them at exit; a rasteriser
  // thread ending at that moment can make it fail. One thread, none to race.
  setenv("LP_NUM_THREADS", "0", 0);
#endif
  // No test opens the machine's sound card: the sound system sees a
  // configuration without devices (a developer may point it elsewhere).
  setenv("ALSA_CONFIG_PATH", QV_TEST_FIXTURES_DIR "alsa/no-devices.conf", 0);
  // Window-library failures (no display, no context) say why in the test log.
  // Tests that install their own callback replace this one.
  glfwSetErrorCallback([](int code, const char *text) {
    std::fprintf(stderr, "GLFW error 0x%x: %s\n", code, text);
  });
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new HomeEnvironment);
  const int result = RUN_ALL_TESTS();
  // What the program's exit tears down in order (the default audio engine
  // among them), torn down here too rather than left to static destruction.
  juce::DeletedAtShutdown::deleteAll();
  juce::MessageManager::deleteInstance();
  return result;
}

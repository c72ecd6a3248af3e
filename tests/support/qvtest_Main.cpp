#include "qvtest_Env.h"

#include <gmock/gmock.h>

#include <GLFW/glfw3.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

#include <memory>

#include <dlfcn.h>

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

// And every test case gets one of its own inside that, so a case run after
// others in the same process finds no files they left (preferences, logs,
// documents), as it would in a process of its own.
class HomePerTest : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo &) override {
    home_ = std::make_unique<qvtest::TempHome>();
  }
  void OnTestEnd(const ::testing::TestInfo &) override { home_.reset(); }

private:
  std::unique_ptr<qvtest::TempHome> home_;
};

// The window library loads the GL library when it starts and unloads it
// when it ends, once per test; loaded and unloaded hundreds of times in one
// process, the dispatch library and the driver's per-connection records come
// apart, and a later test's context finds no framebuffer configuration.
// Held here, the GL libraries stay loaded for the whole process, as they do
// in the program, which starts the window library once.
void KeepGLLibrariesLoaded() {
  for (const char *name : {"libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libEGL.so.1"})
    dlopen(name, RTLD_LAZY | RTLD_NODELETE);
}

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
  KeepGLLibrariesLoaded();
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
  // A death test forks. After earlier cases in the same process the GL
  // driver's rasteriser threads exist, and a forked child that closes the X
  // connection waits for threads it does not have; the child runs in a
  // fresh process of the test executable instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::AddGlobalTestEnvironment(new HomeEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
  const int result = RUN_ALL_TESTS();
  // What the program's exit tears down in order (the default audio engine
  // among them), torn down here too rather than left to static destruction.
  juce::DeletedAtShutdown::deleteAll();
  juce::MessageManager::deleteInstance();
  return result;
}

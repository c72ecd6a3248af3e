#include "qvtest_Env.h"

#include <gmock/gmock.h>

#include <GLFW/glfw3.h>

#include <cstdio>

#include <memory>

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

} // namespace

int main(int argc, char **argv) {
  // Window-library failures (no display, no context) say why in the test log.
  // Tests that install their own callback replace this one.
  glfwSetErrorCallback([](int code, const char *text) {
    std::fprintf(stderr, "GLFW error 0x%x: %s\n", code, text);
  });
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new HomeEnvironment);
  return RUN_ALL_TESTS();
}

#include "qvtest_Env.h"

#include <gmock/gmock.h>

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
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new HomeEnvironment);
  return RUN_ALL_TESTS();
}

#pragma once

// An application object (it owns the event queue that delays disposals) and
// the application's shader set with the templates new passes copy, for tests
// of the project model.

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVParameter.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVShaderStage.h"
#include "QVTime.h"
#include "Quorvane.h"

#include "v/v_Audio.h"
#include "v/v_Platform.h"
#include "v/v_Resource.h"

#include "qvtest_Env.h"
#include "qvtest_RecordingDialogs.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace modeltest {

// Fixtures that answer dialogs themselves put their own provider over this
// one.
using QuietDialogs = qvtest::RecordingDialogs;

class ModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousDialogs = v::Platform::SetDialogProvider(&quietDialogs);
    QVTEST_REQUIRE_DISPLAY();
    // Started here with retries: the application's own start would otherwise
    // fail once while the X server resets between test processes.
    ASSERT_TRUE(qvtest::InitWindowLibrary());
    app = std::make_unique<Quorvane>();
    QVBuiltInResources::Load();
  }
  void TearDown() override {
    app.reset();
    v::Platform::SetDialogProvider(previousDialogs);
    // An audio engine the application took (an audio parameter asks for
    // one) lives until the dependency's shutdown, which the application's
    // exit runs; the test's application ends without that exit, so its
    // engine goes here, and the next test starts without one.
    if (v::Audio::FindInstance() != nullptr)
      juce::DeletedAtShutdown::deleteAll();
  }

  // One main-loop pass's delivery of the event queue.
  void DeliverEvents() { app->DispatchEvents(); }

  std::unique_ptr<Quorvane> app;
  QuietDialogs quietDialogs;
  v::Platform::DialogProvider *previousDialogs = nullptr;
};

// Replaces the model's wall clock while it lives: time stands still until
// the test advances it.
class FakeTime {
public:
  FakeTime() : previous_(QVTime::SetSource(&Read)) { Now() = 1700000000000000; }
  ~FakeTime() { QVTime::SetSource(previous_); }
  FakeTime(const FakeTime &) = delete;
  FakeTime &operator=(const FakeTime &) = delete;

  void Advance(std::int64_t microseconds) { Now() += microseconds; }

private:
  static std::int64_t &Now() {
    static std::int64_t now = 0;
    return now;
  }
  static std::int64_t Read() { return Now(); }
  QVTime::Source previous_;
};

// The names of the passes in list order.
inline std::vector<std::string> PassNames(const QVDocument &document) {
  std::vector<std::string> names;
  for (const QVPass *pass : document.GetPasses()) {
    names.push_back(pass->GetName());
  }
  return names;
}

// The variable names of a parameter list.
inline std::vector<std::string> VariableNames(const std::vector<QVParameter *> &list) {
  std::vector<std::string> names;
  for (const QVParameter *parameter : list) {
    names.push_back(parameter->GetVariableName());
  }
  return names;
}

} // namespace modeltest

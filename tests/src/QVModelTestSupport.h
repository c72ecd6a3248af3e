#pragma once

// An application object (it owns the event queue that delays disposals) and
// the shader templates new passes copy, for tests of the project model.

#include "QVDocument.h"
#include "QVParameter.h"
#include "QVPass.h"
#include "QVRenderPass.h"
#include "QVShaderStage.h"
#include "QVTime.h"
#include "Quorvane.h"

#include "v/v_Resource.h"

#include "qvtest_Env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace modeltest {

// Templates with a couple of declarations and a GL3 source each, unless the
// application's own are already loaded.
inline void EnsureTemplates() {
  v::Resources &resources = v::Resources::GetInstance();
  for (int type = 0; type <= 4; ++type) {
    for (bool master : {true, false}) {
      const std::string id = QVRenderPass::GetTemplateId(type, master);
      if (resources.GetShaderResource(id)) {
        continue;
      }
      v::ShaderResource *shader =
          resources.CreateShaderResource(id, static_cast<v::ShaderResourceType>(type + 1));
      shader->AddParameter("time", "", v::ShaderParameterType::Float1, 1);
      shader->SetSource("// " + id + "\n", "GL3");
    }
  }
}

class ModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    QVTEST_REQUIRE_DISPLAY();
    app = std::make_unique<Quorvane>();
    EnsureTemplates();
  }
  void TearDown() override { app.reset(); }

  // One main-loop pass's delivery of the event queue.
  void DeliverEvents() { app->DispatchEvents(); }

  std::unique_ptr<Quorvane> app;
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

#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "v/v_RenderDevice.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Backend {
  const char *name;
  const char *space;
  bool (*registration)(bool);
};

// The captured lines without their time, priority and source.
std::vector<std::string> Messages() {
  std::vector<std::string> texts;
  for (const std::string &line : qvtest::LogCapture::Get().Lines())
    texts.push_back(line.substr(line.find("] ") + 2));
  return texts;
}

const Backend kBackends[] = {
    {"GL2", "gl2", &v::gl2::CheckAndRegisterRenderDevice},
    {"GL3", "gl3", &v::gl3::CheckAndRegisterRenderDevice},
    {"ES2", "es2", &v::es2::CheckAndRegisterRenderDevice},
    {"ES3", "es3", &v::es3::CheckAndRegisterRenderDevice},
};

// With the window library not started no window can open, which stands for a
// machine without the back-end's context: the probe fails quietly, while the
// no-probe path registers regardless.
TEST(GLRegistration, ProbeFailureRegistersNothingUnlessNotProbing) {
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  for (const Backend &b : kBackends) {
    const std::string prefix = std::string("v.") + b.space + ".CheckAndRegisterRenderDevice...";

    log.Clear();
    EXPECT_FALSE(b.registration(false)) << b.name;
    EXPECT_EQ(v::RenderDevice::GetFactories().count(b.name), 0u) << b.name;
    EXPECT_EQ(Messages(), std::vector<std::string>{prefix}) << b.name;

    log.Clear();
    EXPECT_TRUE(b.registration(true)) << b.name;
    EXPECT_EQ(v::RenderDevice::GetFactories().count(b.name), 1u) << b.name;
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{prefix, prefix + " Not probing!", prefix + " SUCCESS!"}))
        << b.name;
  }
  EXPECT_EQ(v::RenderDevice::GetFactoryNames(),
            (std::vector<std::string>{"GL2", "GL3", "ES2", "ES3"}));
}

} // namespace

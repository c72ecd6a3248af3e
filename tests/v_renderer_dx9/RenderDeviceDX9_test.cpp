#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_RenderDevice.h"

#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

std::vector<std::string> Texts(const std::vector<std::string> &lines) {
  std::vector<std::string> texts;
  for (const std::string &line : lines)
    texts.push_back(line.substr(line.rfind("] ") + 2));
  return texts;
}

// One factory for the process, entered under "DX9" on every call, with or
// without probing (Direct3D 9 is never probed); the log says so.
TEST(DX9Registration, RegistersOneFactoryUnderItsNameAndSaysSo) {
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  const v::FactoryBase<v::RenderDevice> *factory = nullptr;
  for (bool noProbe : {false, true}) {
    log.Clear();
    EXPECT_TRUE(v::dx9::CheckAndRegisterRenderDevice(noProbe));
    EXPECT_THAT(Texts(log.Lines()), ElementsAre("v.dx9.CheckAndRegisterRenderDevice...",
                                                "v.dx9.CheckAndRegisterRenderDevice... SUCCESS!"));
    const auto *registered = v::RenderDevice::GetFactories().at("DX9");
    ASSERT_NE(registered, nullptr);
    if (factory != nullptr) {
      EXPECT_EQ(registered, factory) << "no second factory";
    }
    factory = registered;
  }
  EXPECT_THAT(v::RenderDevice::GetFactoryNames(), ElementsAre("DX9"));
  v::RenderDevice::UnregisterFactory("DX9", factory);
  EXPECT_TRUE(v::RenderDevice::GetFactoryNames().empty());
}

} // namespace

namespace {

// Registered to probe, the runtime's check waits until the registry is read:
// it runs once, and a runtime that is not there takes the back-end out
// without a word, while one that is there says what the direct check says.
TEST(DX9Registration, TheDeferredCheckRunsOnceWhenTheRegistryIsRead) {
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  for (const bool available : {false, true}) {
    SCOPED_TRACE(available);
    log.Clear();
    int checks = 0;
    v::dx9::RegisterRenderDeviceToProbe([&checks, available] {
      ++checks;
      return available;
    });
    EXPECT_EQ(checks, 0) << "checked before anything asked";
    const std::vector<std::string> names = v::RenderDevice::GetFactoryNames();
    v::RenderDevice::ProbePendingFactories();
    EXPECT_EQ(checks, 1);
    if (available) {
      EXPECT_THAT(names, ElementsAre("DX9"));
      EXPECT_THAT(Texts(log.Lines()),
                  ElementsAre("v.dx9.CheckAndRegisterRenderDevice...",
                              "v.dx9.CheckAndRegisterRenderDevice... SUCCESS!"));
      v::RenderDevice::UnregisterFactory("DX9", v::RenderDevice::GetFactories().at("DX9"));
    } else {
      EXPECT_TRUE(names.empty());
      EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_TRUE(v::RenderDevice::GetFactoryNames().empty());
  }
}

} // namespace

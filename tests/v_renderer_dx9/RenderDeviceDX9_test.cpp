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

// Nothing is registered with or without probing, so the preferred-name
// fallback can never pick this back-end; the log says why.
TEST(DX9Registration, RegistersNothingAndSaysSo) {
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  for (bool noProbe : {false, true}) {
    log.Clear();
    EXPECT_FALSE(v::dx9::CheckAndRegisterRenderDevice(noProbe));
    EXPECT_EQ(v::RenderDevice::GetFactories().count("DX9"), 0u);
    EXPECT_TRUE(v::RenderDevice::GetFactoryNames().empty());
    EXPECT_THAT(
        Texts(log.Lines()),
        ElementsAre("v.dx9.CheckAndRegisterRenderDevice...",
                    "v.dx9.CheckAndRegisterRenderDevice... Not available on this platform!"));
  }
  EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(true), nullptr);
}

// The registration the back-end switches on once Direct3D 9 is there: one
// factory for the process, entered under "DX9" on every call.
TEST(DX9Registration, FactoryRegistersOnceUnderItsName) {
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  log.Clear();
  EXPECT_TRUE(v::dx9::RegisterRenderDeviceFactory());
  EXPECT_THAT(Texts(log.Lines()), ElementsAre("v.dx9.CheckAndRegisterRenderDevice...",
                                              "v.dx9.CheckAndRegisterRenderDevice... SUCCESS!"));
  const auto *factory = v::RenderDevice::GetFactories().at("DX9");
  ASSERT_NE(factory, nullptr);
  // A second call makes no second factory.
  EXPECT_TRUE(v::dx9::RegisterRenderDeviceFactory());
  EXPECT_EQ(v::RenderDevice::GetFactories().at("DX9"), factory);
  EXPECT_THAT(v::RenderDevice::GetFactoryNames(), ElementsAre("DX9"));
  v::RenderDevice::UnregisterFactory("DX9", factory);
  EXPECT_TRUE(v::RenderDevice::GetFactoryNames().empty());
}

} // namespace

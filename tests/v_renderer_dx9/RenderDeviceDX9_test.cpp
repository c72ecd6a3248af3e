#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_RenderDevice.h"

#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Nothing is registered with or without probing, so the preferred-name
// fallback can never pick this back-end; the log says why.
TEST(DX9Registration, RegistersNothingAndSaysSo) {
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
  for (bool noProbe : {false, true}) {
    log.Clear();
    v::dx9::CheckAndRegisterRenderDevice(noProbe);
    EXPECT_EQ(v::RenderDevice::GetFactories().count("DX9"), 0u);
    EXPECT_TRUE(v::RenderDevice::GetFactoryNames().empty());
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("] v.dx9.CheckAndRegisterRenderDevice..."));
    EXPECT_TRUE(
        log.Contains("v.dx9.CheckAndRegisterRenderDevice... Not available on this platform!"));
  }
  EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(true), nullptr);
}

} // namespace

#include "v/v_Log.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"

namespace v::dx9 {

namespace {

class RenderDeviceFactoryDX9 : public RenderDeviceFactory {
public:
  RenderDeviceFactoryDX9() : RenderDeviceFactory("DX9") {}
  // Construction has no failure result: what Direct3D 9 cannot give ends
  // the process inside the native context.
  RenderDevice *Create() override { return new PdrRenderDevice; }
};

// The process's one factory, made on the first call and never destroyed.
RenderDeviceFactory &GetFactory() {
  static RenderDeviceFactory *factory = new RenderDeviceFactoryDX9;
  return *factory;
}

} // namespace

bool CheckAndRegisterRenderDevice(bool) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice...");
  // Entered again on every call, so true always means "registered".
  RenderDeviceFactory &factory = GetFactory();
  RenderDevice::RegisterFactory(factory.GetName(), &factory);
  poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice... SUCCESS!");
  return true;
}

void RegisterRenderDeviceToProbe(std::function<bool()> available) {
  RenderDeviceFactory &factory = GetFactory();
  RenderDevice::RegisterFactoryToProbe(factory.GetName(), &factory,
                                       [available = std::move(available)] {
                                         // Said only of a runtime that is there, as
                                         // when the check ran before registering.
                                         if (!available())
                                           return false;
                                         Poco::Logger &logger = GetFrameworkLogger();
                                         poco_information(logger,
                                                          "v.dx9.CheckAndRegisterRenderDevice...");
                                         poco_information(
                                             logger,
                                             "v.dx9.CheckAndRegisterRenderDevice... SUCCESS!");
                                         return true;
                                       });
}

} // namespace v::dx9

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

} // namespace

bool CheckAndRegisterRenderDevice(bool) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice...");
  // The process's one factory, made on the first call and never destroyed;
  // entered again on every call, so true always means "registered".
  static RenderDeviceFactory *factory = new RenderDeviceFactoryDX9;
  RenderDevice::RegisterFactory(factory->GetName(), factory);
  poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice... SUCCESS!");
  return true;
}

} // namespace v::dx9

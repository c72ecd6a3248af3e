#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v/v_Log.h"

namespace v::dx9 {

void CheckAndRegisterRenderDevice(bool) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice...");
  poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice... Not available on this platform!");
}

} // namespace v::dx9

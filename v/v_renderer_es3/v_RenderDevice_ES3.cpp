#include "v_renderer_es3/v_RenderDevice_ES3.h"

#include "v/v_Log.h"

namespace v::es3 {

void CheckAndRegisterRenderDevice(bool) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_information(logger, "v.es3.CheckAndRegisterRenderDevice...");
  poco_information(logger, "v.es3.CheckAndRegisterRenderDevice... Not available on this platform!");
}

} // namespace v::es3

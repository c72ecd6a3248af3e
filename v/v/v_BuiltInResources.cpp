/*
 * Passes the embedded shader document to the shared resource manager; the array is declared
 * without a bound, so its length has to come from the separate size symbol.
 */
#include "v/v_BuiltInResources.h"

#include "v/v_Resource.h"

#include <cstddef>

// Generated at build time from data/shaders (see data/CMakeLists.txt).
extern const unsigned char qv_data_v_builtin_shaders_xml_z[];
extern const std::size_t qv_data_v_builtin_shaders_xml_z_size;

namespace v {

void LoadBuiltInResources() {
  Resources::GetInstance().LoadFromMemory(qv_data_v_builtin_shaders_xml_z,
                                          qv_data_v_builtin_shaders_xml_z_size,
                                          Resources::kTrustedDocument);
}

} // namespace v

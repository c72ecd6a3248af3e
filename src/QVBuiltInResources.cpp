/*
 * Passes the embedded, compressed shader document to the shared resource manager in a single call,
 * keeping no state of its own.
 */
#include "QVBuiltInResources.h"

#include "v/v_Resource.h"

#include <cstddef>

// Generated at build time from data/shaders/application.xml (see
// data/CMakeLists.txt).
extern const unsigned char qv_data_qv_app_shaders_xml_z[];
// Needed separately because the array is declared without a bound.
extern const std::size_t qv_data_qv_app_shaders_xml_z_size;

void QVBuiltInResources::Load() {
  v::Resources::GetInstance().LoadFromMemory(qv_data_qv_app_shaders_xml_z,
                                             qv_data_qv_app_shaders_xml_z_size,
                                             v::Resources::kTrustedDocument);
}

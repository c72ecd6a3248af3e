#include "qvfuzz_Targets.h"

#include "v_renderer_dx9/v_ShaderConstantTable_DX9.h"

#include <string>

namespace qvfuzz {

void SetUpConstantTable() {}

int ConstantTable(const std::uint8_t *data, std::size_t size) {
  v::dx9::ShaderConstantTable table;
  table.Parse(data, size);
  // Every entry kept is whole: found by its own name, and no more of them
  // than the bytes could describe.
  if (table.GetConstants().size() > size / 8) {
    Fail("more constants than the bytecode can hold");
  }
  for (const v::dx9::ShaderConstant &constant : table.GetConstants()) {
    const v::dx9::ShaderConstant *found = table.Find(constant.name);
    if (found == nullptr || found->name != constant.name) {
      Fail("a constant is not found by its own name: " + constant.name);
    }
  }
  const std::size_t measured = v::dx9::MeasureBytecode(data, size);
  if (measured > size || measured % 4 != 0) {
    Fail("bytecode measured past its end");
  }
  return 0;
}

} // namespace qvfuzz

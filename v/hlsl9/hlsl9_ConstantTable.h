#pragma once

// The "CTAB" constant table of shader model 3 bytecode, as the compiler shim
// writes it: the table proper (the bytes after "CTAB"), in the layout the
// DX9 back-end's reader takes (v_renderer_dx9/v_ShaderConstantTable_DX9.h).

#include <cstdint>
#include <string>
#include <vector>

namespace v::hlsl9 {

// Direct3D's names for the fields' values.
enum RegisterSet : std::uint16_t { kBool = 0, kInt4 = 1, kFloat4 = 2, kSampler = 3 };
enum TypeClass : std::uint16_t {
  kScalar = 0,
  kVector = 1,
  kMatrixRows = 2,
  kMatrixColumns = 3,
  kObject = 4,
  kStruct = 5
};
enum ParameterType : std::uint16_t {
  kVoid = 0,
  kBoolType = 1,
  kIntType = 2,
  kFloatType = 3,
  kSampler1D = 11,
  kSampler2D = 12,
  kSampler3D = 13,
  kSamplerCube = 14
};

// A structure's member: its name and its type. Declared ahead of the type so
// the type can hold its members.
struct ConstantMember;

struct ConstantType {
  std::uint16_t typeClass = kScalar;
  std::uint16_t type = kFloatType;
  std::uint16_t rows = 1;
  std::uint16_t columns = 1;
  std::uint16_t elements = 1;
  std::vector<ConstantMember> members;
};

struct ConstantMember {
  std::string name;
  ConstantType type;
};

struct Constant {
  std::string name;
  std::uint16_t registerSet = kFloat4;
  std::uint16_t registerIndex = 0;
  std::uint16_t registerCount = 1;
  ConstantType type;
};

// The table for the target ("vs_3_0", "ps_3_0"): the header, one record a
// constant, their types and members, then the strings.
std::vector<std::uint8_t> WriteConstantTable(const std::vector<Constant> &constants,
                                             const std::string &target);

} // namespace v::hlsl9

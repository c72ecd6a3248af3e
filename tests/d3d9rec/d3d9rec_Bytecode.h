#pragma once

// Shader model 3 bytecode as the tests need it: a version token, comments
// (among them the "CTAB" constant table, laid out field by field as the
// reader expects), a few instruction tokens and the end token.

#include "v_renderer_dx9/d3d9_subset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3d9rec {

struct CtabMember;

struct CtabType {
  std::uint16_t typeClass = 1; // vector
  std::uint16_t type = 3;      // float
  std::uint16_t rows = 1;
  std::uint16_t columns = 4;
  std::uint16_t elements = 1;
  std::vector<CtabMember> members;
};

struct CtabMember {
  std::string name;
  CtabType type;
};

struct CtabConstant {
  std::string name;
  std::uint16_t registerSet = 2; // float4 registers
  std::uint16_t registerIndex = 0;
  std::uint16_t registerCount = 1;
  CtabType type;
};

// The table proper: the bytes that follow "CTAB" in the comment (header,
// constant records, type records, member records, then the strings).
std::vector<std::uint8_t> BuildConstantTable(const std::vector<CtabConstant> &constants,
                                             const std::string &creator = "d3d9rec");

// A comment token and its words; the bytes are padded with zeros to whole
// words.
void AppendComment(std::vector<std::uint8_t> &bytecode, const std::vector<std::uint8_t> &bytes);
void AppendToken(std::vector<std::uint8_t> &bytecode, d3d9::DWORD token);

// A whole shader: version token (0xFFFE0300 vertex, 0xFFFF0300 pixel), a
// comment that is not a table, the "CTAB" comment, two instruction tokens
// and the end token.
std::vector<std::uint8_t> BuildShader(d3d9::DWORD version,
                                      const std::vector<CtabConstant> &constants);

} // namespace d3d9rec

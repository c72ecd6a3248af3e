#pragma once

// The reader of the constant table that shader model 3 bytecode carries in
// a "CTAB" comment. Internal to the DX9 back-end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace v::dx9 {

// One uniform of a shader. A member of a structure is entered as
// "structure.member" at the structure's register plus the rows of the
// members before it (one level is flattened; a structure inside a
// structure stays one entry).
struct ShaderConstant {
  std::string name;
  std::uint32_t registerSet = 0;
  std::uint32_t registerIndex = 0;
  std::uint32_t registerCount = 0;
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::uint32_t elements = 0;
  std::uint32_t memberCount = 0;
  std::uint64_t byteSize = 0; // rows × columns × elements × 4
};

// Bytecode often comes from a project file (Base64 text), so it is read as
// untrusted: every offset, count and string is checked against the comment
// and the buffer, and a bad one ends the parse with the entries read so far.
class ShaderConstantTable {
public:
  // Fills the table from bytecode (32-bit little-endian tokens, the version
  // token first). True when a constant table was found, also an empty one;
  // false without one or with a malformed header (the table stays empty).
  bool Parse(const void *bytecode, std::size_t length);

  // The first entry of exactly that name, or null.
  const ShaderConstant *Find(const std::string &name) const;

  const std::string &GetCreator() const { return creator_; }
  const std::vector<ShaderConstant> &GetConstants() const { return constants_; }

private:
  // Reads the table that follows "CTAB" in a comment of `size` bytes.
  void ReadTable(const std::uint8_t *table, std::size_t size);

  std::string creator_;
  std::vector<ShaderConstant> constants_;
  // Each name's first entry: a draw looks every parameter up.
  std::unordered_map<std::string, std::size_t> index_;
};

// The bytes of well-formed bytecode up to and including its end token, or 0
// when the tokens do not reach an end token inside `length` bytes. Shader
// creation reads bytecode up to its end token, so bytecode from outside is
// measured with this first.
std::size_t MeasureBytecode(const void *bytecode, std::size_t length);

} // namespace v::dx9

/*
 * Builds small shader model 3 bytecode blobs in memory, byte by byte. BuildShader is the outer
 * step: it appends the version token, wraps a decoy comment and the constant table with
 * AppendComment, then adds an instruction and the end token. BuildConstantTable fills a Writer,
 * which reserves zeroed records first and patches offsets into them once the target's position is
 * known. Offsets count from the first byte after "CTAB", not from the start of the shader.
 */
#include "d3d9rec_Bytecode.h"

#include <cstring>

namespace d3d9rec {

namespace {

// Stores the low byte first, whatever the host's byte order, and overwrites bytes that Reserve has
// already made. Any alignment of at will do, which matters because strings of odd length can come
// before a record.
void Put32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put16(std::vector<std::uint8_t> &out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes the table in passes: fixed-size records first, strings last, so
// every offset is known when its record is written.
class Writer {
public:
  std::vector<std::uint8_t> bytes;

  // Hands out an offset rather than a pointer, since later growth of bytes may move the storage.
  // The zero fill is also the value of every field that is not written afterwards.
  std::size_t Reserve(std::size_t size) {
    const std::size_t at = bytes.size();
    bytes.resize(at + size, 0);
    return at;
  }
  std::uint32_t String(const std::string &text) {
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return static_cast<std::uint32_t>(at);
  }
  // A type record and, after it, its members' records.
  std::uint32_t Type(const CtabType &type) {
    const std::size_t at = Reserve(16);
    Put16(bytes, at + 0, type.typeClass);
    Put16(bytes, at + 2, type.type);
    Put16(bytes, at + 4, type.rows);
    Put16(bytes, at + 6, type.columns);
    Put16(bytes, at + 8, type.elements);
    Put16(bytes, at + 10, static_cast<std::uint16_t>(type.members.size()));
    if (!type.members.empty()) {
      // The member records must form one unbroken array, so they are reserved before the recursion
      // appends anything. With one constant, a two-member type at 48 puts its members at 64 and
      // the first nested type at 80.
      const std::size_t members = Reserve(8 * type.members.size());
      Put32(bytes, at + 12, static_cast<std::uint32_t>(members));
      for (std::size_t m = 0; m < type.members.size(); ++m) {
        const std::uint32_t memberType = Type(type.members[m].type);
        Put32(bytes, members + 8 * m + 4, memberType);
      }
      for (std::size_t m = 0; m < type.members.size(); ++m)
        Put32(bytes, members + 8 * m, String(type.members[m].name));
    }
    return static_cast<std::uint32_t>(at);
  }
};

} // namespace

std::vector<std::uint8_t> BuildConstantTable(const std::vector<CtabConstant> &constants,
                                             const std::string &creator) {
  Writer w;
  const std::size_t header = w.Reserve(28);
  // The constant records form one array right behind the header, so they start at 28. With two
  // constants the first type record lands at 28 + 40 = 68.
  const std::size_t infos = w.Reserve(20 * constants.size());
  Put32(w.bytes, header + 0, 28);
  Put32(w.bytes, header + 8, 0xFFFE0300u);
  Put32(w.bytes, header + 12, static_cast<std::uint32_t>(constants.size()));
  Put32(w.bytes, header + 16, static_cast<std::uint32_t>(infos));
  for (std::size_t c = 0; c < constants.size(); ++c) {
    const std::size_t at = infos + 20 * c;
    Put16(w.bytes, at + 4, constants[c].registerSet);
    Put16(w.bytes, at + 6, constants[c].registerIndex);
    Put16(w.bytes, at + 8, constants[c].registerCount);
    Put32(w.bytes, at + 12, w.Type(constants[c].type));
  }
  for (std::size_t c = 0; c < constants.size(); ++c)
    Put32(w.bytes, infos + 20 * c, w.String(constants[c].name));
  Put32(w.bytes, header + 4, w.String(creator));
  Put32(w.bytes, header + 24, w.String("vs_3_0"));
  return w.bytes;
}

void AppendToken(std::vector<std::uint8_t> &bytecode, d3d9::DWORD token) {
  for (int i = 0; i < 4; ++i)
    bytecode.push_back(static_cast<std::uint8_t>(token >> (8 * i)));
}

void AppendComment(std::vector<std::uint8_t> &bytecode, const std::vector<std::uint8_t> &bytes) {
  // Rounds up to whole words, as the token stores the length in words from bit 16 up. The 15 bytes
  // of BuildShader's first comment give 4 words, token 0x0004FFFE and one byte of padding.
  const std::size_t words = (bytes.size() + 3) / 4;
  AppendToken(bytecode, 0xFFFEu | static_cast<d3d9::DWORD>(words << 16));
  bytecode.insert(bytecode.end(), bytes.begin(), bytes.end());
  bytecode.resize(bytecode.size() + (words * 4 - bytes.size()), 0);
}

std::vector<std::uint8_t> BuildShader(d3d9::DWORD version,
                                      const std::vector<CtabConstant> &constants) {
  std::vector<std::uint8_t> bytecode;
  AppendToken(bytecode, version);
  // A reader has to step over this comment by its length to find the table behind it.
  const std::string other = "DBUGnot a table";
  AppendComment(bytecode, std::vector<std::uint8_t>(other.begin(), other.end()));
  std::vector<std::uint8_t> table = {'C', 'T', 'A', 'B'};
  const std::vector<std::uint8_t> proper = BuildConstantTable(constants);
  table.insert(table.end(), proper.begin(), proper.end());
  AppendComment(bytecode, table);
  AppendToken(bytecode, 0x02000001u); // an instruction token ...
  AppendToken(bytecode, 0x800F0800u); // ... and its operand
  AppendToken(bytecode, 0x0000FFFFu);
  return bytecode;
}

} // namespace d3d9rec

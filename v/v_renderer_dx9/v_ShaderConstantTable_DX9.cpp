/*
 * Extracts the constant table from Direct3D 9 shader bytecode and looks constants up by name.
 * Parse walks the tokens to the first "CTAB" comment and passes its contents to ReadTable, which
 * turns each struct constant into one entry per member; Parse then indexes the names for Find.
 * Offsets stored in the table count from the byte after the "CTAB" mark and are range-checked
 * through Table before they are followed. MeasureBytecode is independent of the table and walks
 * the same token stream only to find where it ends.
 */
#include "v_renderer_dx9/v_ShaderConstantTable_DX9.h"

#include <algorithm>
#include <cstring>

namespace v::dx9 {

namespace {

constexpr std::uint32_t kEndToken = 0x0000FFFFu;
constexpr std::uint32_t kCommentOpcode = 0xFFFEu;
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kConstantInfoSize = 20;
constexpr std::size_t kTypeInfoSize = 16;
constexpr std::size_t kMemberInfoSize = 8;

// Little-endian reads; the caller has checked the range.
std::uint32_t Read32(const std::uint8_t *p) {
  // Put together byte by byte, so the data needs no alignment and the host's byte order does not
  // matter.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Words of the comment a token opens.
std::size_t CommentWords(std::uint32_t token) {
  // The length sits in bits 16 to 30; the mask drops the top bit. Token 0x0005FFFE opens a comment
  // of 5 words.
  return (token >> 16) & 0x7FFFu;
}

// A view of the table that answers only for ranges inside it.
struct Table {
  const std::uint8_t *data;
  std::size_t size;

  bool Holds(std::uint32_t offset, std::size_t bytes) const {
    // Written as a subtraction because offset + bytes could wrap; the first test keeps size -
    // offset from going below zero.
    return offset <= size && bytes <= size - offset;
  }
  // The NUL-terminated string at the offset; false when it does not end
  // inside the table.
  bool String(std::uint32_t offset, std::string &out) const {
    if (offset >= size)
      return false;
    const void *end = std::memchr(data + offset, 0, size - offset);
    if (end == nullptr)
      return false;
    out.assign(reinterpret_cast<const char *>(data + offset),
               static_cast<const std::uint8_t *>(end) - (data + offset));
    return true;
  }
};

struct TypeInfo {
  std::uint16_t rows;
  std::uint16_t columns;
  std::uint16_t elements;
  std::uint16_t members;
  std::uint32_t memberInfo;
};

bool ReadType(const Table &table, std::uint32_t offset, TypeInfo &type) {
  if (!table.Holds(offset, kTypeInfoSize))
    return false;
  const std::uint8_t *p = table.data + offset;
  // The first four bytes of the record are skipped; nothing here uses them.
  type = TypeInfo{Read16(p + 4), Read16(p + 6), Read16(p + 8), Read16(p + 10), Read32(p + 12)};
  return true;
}

std::uint64_t ByteSize(const TypeInfo &type) {
  // The cast on the first factor makes the whole product 64-bit, since three 16-bit counts times 4
  // can exceed 32 bits. A 4x4 matrix array of 10 elements gives 4 * 4 * 10 * 4 = 640 bytes.
  return static_cast<std::uint64_t>(type.rows) * type.columns * type.elements * 4;
}

} // namespace

bool ShaderConstantTable::Parse(const void *bytecode, std::size_t length) {
  // Cleared before any check, so a failed Parse leaves an empty table and not the previous
  // shader's constants.
  creator_.clear();
  constants_.clear();
  index_.clear();
  if (bytecode == nullptr)
    return false;
  const auto *bytes = static_cast<const std::uint8_t *>(bytecode);
  const std::size_t tokens = length / 4;
  // From the token after the version token.
  for (std::size_t i = 1; i < tokens;) {
    const std::uint32_t token = Read32(bytes + i * 4);
    if (token == kEndToken)
      return false;
    if ((token & 0xFFFFu) != kCommentOpcode) {
      ++i;
      continue;
    }
    const std::size_t words = CommentWords(token);
    // i is below tokens, so the subtraction cannot wrap. With 10 tokens and a comment at 3, at
    // most 6 words can follow.
    if (words > tokens - i - 1)
      return false; // the comment runs past the data
    const std::uint8_t *comment = bytes + (i + 1) * 4;
    if (words >= 1 && std::memcmp(comment, "CTAB", 4) == 0) {
      const std::size_t size = words * 4;
      // ReadTable reads header fields without checks of its own and relies on this test: the mark
      // and a full header need 32 bytes.
      if (size < 4 + kHeaderSize || Read32(comment + 4) != kHeaderSize)
        return false;
      // A malformed entry only ends the reading: the entries before it stay, get indexed, and
      // Parse still answers true.
      ReadTable(comment + 4, size - 4);
      for (std::size_t c = 0; c < constants_.size(); ++c)
        index_.emplace(constants_[c].name, c); // the first of a name stays
      return true;
    }
    i += 1 + words;
  }
  return false;
}

void ShaderConstantTable::ReadTable(const std::uint8_t *data, std::size_t size) {
  const Table table{data, size};
  if (!table.String(Read32(data + 4), creator_))
    return;
  const std::uint32_t count = Read32(data + 12);
  const std::uint32_t infoOffset = Read32(data + 16);
  // Room for the constants the table can hold at most, not for what its
  // count claims.
  if (table.Holds(infoOffset, 0))
    constants_.reserve(std::min<std::size_t>(count, (size - infoOffset) / kConstantInfoSize));

  for (std::uint32_t c = 0; c < count; ++c) {
    const std::uint64_t at = infoOffset + static_cast<std::uint64_t>(c) * kConstantInfoSize;
    // The 64-bit position is compared before it is narrowed. An info offset of 0xFFFFFFF0 plus 20
    // would otherwise wrap to 4 and look valid.
    if (at > size || !table.Holds(static_cast<std::uint32_t>(at), kConstantInfoSize))
      return;
    const std::uint8_t *info = data + at;
    ShaderConstant constant;
    TypeInfo type{};
    if (!table.String(Read32(info), constant.name) || !ReadType(table, Read32(info + 12), type))
      return;
    constant.registerSet = Read16(info + 4);
    constant.registerIndex = Read16(info + 6);
    constant.registerCount = Read16(info + 8);

    if (type.members == 0) {
      constant.rows = type.rows;
      constant.columns = type.columns;
      constant.elements = type.elements;
      constant.memberCount = 0;
      constant.byteSize = ByteSize(type);
      constants_.push_back(std::move(constant));
      continue;
    }
    if (!table.Holds(type.memberInfo, static_cast<std::size_t>(type.members) * kMemberInfoSize))
      return;
    std::uint32_t rowsBefore = 0;
    // Only one level is opened: a member that is itself a struct becomes a single entry with its
    // memberCount set.
    for (std::uint16_t m = 0; m < type.members; ++m) {
      const std::uint8_t *member = data + type.memberInfo + m * kMemberInfoSize;
      ShaderConstant entry;
      TypeInfo memberType{};
      std::string memberName;
      if (!table.String(Read32(member), memberName) ||
          !ReadType(table, Read32(member + 4), memberType))
        return;
      entry.name = constant.name + "." + memberName;
      entry.registerSet = constant.registerSet;
      // Members follow one another by rows: in a struct at register 10, a first member of 4 rows
      // gets 10 and the next one 14.
      entry.registerIndex = constant.registerIndex + rowsBefore;
      entry.registerCount = memberType.rows;
      entry.rows = memberType.rows;
      entry.columns = memberType.columns;
      entry.elements = memberType.elements;
      entry.memberCount = memberType.members;
      entry.byteSize = ByteSize(memberType);
      constants_.push_back(std::move(entry));
      rowsBefore += memberType.rows;
    }
  }
}

const ShaderConstant *ShaderConstantTable::Find(const std::string &name) const {
  const auto found = index_.find(name);
  // Points into constants_, so the result is valid only until the next Parse.
  return found != index_.end() ? &constants_[found->second] : nullptr;
}

// Gives the size in bytes including the end token, or 0 for null, a truncated comment or no end
// token. For a version token, a comment of 2 words and the end token, i goes from 1 to 4 and the
// answer is 20.
std::size_t MeasureBytecode(const void *bytecode, std::size_t length) {
  if (bytecode == nullptr)
    return 0;
  const auto *bytes = static_cast<const std::uint8_t *>(bytecode);
  const std::size_t tokens = length / 4;
  for (std::size_t i = 1; i < tokens;) {
    const std::uint32_t token = Read32(bytes + i * 4);
    if (token == kEndToken)
      return (i + 1) * 4;
    if ((token & 0xFFFFu) == kCommentOpcode) {
      const std::size_t words = CommentWords(token);
      if (words > tokens - i - 1)
        return 0;
      // Comments are jumped over whole, because their data may contain the end token's bit
      // pattern.
      i += 1 + words;
    } else {
      ++i;
    }
  }
  return 0;
}

} // namespace v::dx9

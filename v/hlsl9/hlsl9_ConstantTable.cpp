/*
 * Serialises shader constants into the binary table that bytecode carries. The header and a block
 * of constant records are reserved first, type records follow as the constants are visited, and
 * strings are written last. Records refer to each other by byte offsets from the table's start,
 * and the name offsets are patched in once the strings have a place.
 */
#include "hlsl9/hlsl9_ConstantTable.h"

#include <utility>

namespace v::hlsl9 {

namespace {

// Record sizes in bytes. All are multiples of four, so records written before any string stay
// aligned to four bytes.
constexpr std::uint32_t kHeaderSize = 28;
constexpr std::uint32_t kConstantSize = 20;
constexpr std::uint32_t kTypeSize = 16;
constexpr std::uint32_t kMemberSize = 8;

// Hands out offsets, not pointers, because bytes_ may move whenever it grows.
class TableWriter {
public:
  // Room for a record, zeroed; its offset.
  std::uint32_t Reserve(std::uint32_t size) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_.resize(bytes_.size() + size, 0);
    return at;
  }
  // Low byte first whatever the machine's order: 0x0102 is stored as 02, 01. The bytes must have
  // been reserved already.
  void Put16(std::uint32_t at, std::uint16_t value) {
    bytes_[at] = static_cast<std::uint8_t>(value);
    bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void Put32(std::uint32_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  std::uint32_t String(const std::string &text) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return at;
  }
  // A type record, then its members' records and types; member names are
  // written with the other strings (`names`).
  std::uint32_t Type(const ConstantType &type,
                     std::vector<std::pair<std::uint32_t, std::string>> &names) {
    const std::uint32_t at = Reserve(kTypeSize);
    Put16(at + 0, type.typeClass);
    Put16(at + 2, type.type);
    Put16(at + 4, type.rows);
    Put16(at + 6, type.columns);
    Put16(at + 8, type.elements);
    Put16(at + 10, static_cast<std::uint16_t>(type.members.size()));
    if (type.members.empty())
      return at;
    // The member records are reserved as one block before the recursion adds nested types;
    // otherwise those would land between them and the index arithmetic below would fail.
    const std::uint32_t members =
        Reserve(kMemberSize * static_cast<std::uint32_t>(type.members.size()));
    Put32(at + 12, members);
    for (std::size_t m = 0; m < type.members.size(); ++m) {
      const auto record = members + kMemberSize * static_cast<std::uint32_t>(m);
      // A name's offset sits at the start of both member and constant records, so one loop can
      // patch both kinds.
      names.emplace_back(record, type.members[m].name);
      Put32(record + 4, Type(type.members[m].type, names));
    }
    return at;
  }
  // Moves the bytes out, so it has to be the writer's last call.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
  std::vector<std::uint8_t> bytes_;
};

} // namespace

std::vector<std::uint8_t> WriteConstantTable(const std::vector<Constant> &constants,
                                             const std::string &target) {
  TableWriter w;
  const std::uint32_t header = w.Reserve(kHeaderSize);
  // With one constant the records start at 28 and its type at 48; if that has no members, the
  // first string lands at 64.
  const std::uint32_t records =
      w.Reserve(kConstantSize * static_cast<std::uint32_t>(constants.size()));
  w.Put32(header + 0, kHeaderSize);
  // The shader kind is in the upper half, and 0x0300 stands for model 3.0. Targets not starting
  // with "vs" count as pixel shaders.
  w.Put32(header + 8, target.rfind("vs", 0) == 0 ? 0xFFFE0300u : 0xFFFF0300u);
  w.Put32(header + 12, static_cast<std::uint32_t>(constants.size()));
  w.Put32(header + 16, records);
  // Records where a string's offset goes once it is written.
  std::vector<std::pair<std::uint32_t, std::string>> names;
  for (std::size_t c = 0; c < constants.size(); ++c) {
    const Constant &constant = constants[c];
    const auto record = records + kConstantSize * static_cast<std::uint32_t>(c);
    names.emplace_back(record, constant.name);
    w.Put16(record + 4, constant.registerSet);
    w.Put16(record + 6, constant.registerIndex);
    w.Put16(record + 8, constant.registerCount);
    w.Put32(record + 12, w.Type(constant.type, names));
  }
  // Runs after all records are laid out, since strings of odd length would put later records out
  // of alignment.
  for (const auto &[record, name] : names)
    w.Put32(record, w.String(name));
  w.Put32(header + 4, w.String("hlsl9"));
  w.Put32(header + 24, w.String(target));
  return w.Take();
}

} // namespace v::hlsl9

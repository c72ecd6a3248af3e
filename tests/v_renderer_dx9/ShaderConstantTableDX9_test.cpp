/*
 * Checks the reader that pulls the constant table out of compiled Direct3D 9 shader bytecode.
 * Builders produce a valid blob or a damaged one, Parse hands it to the table as an exact-size
 * copy, and the tests compare the resulting names and registers. A missing table or bad header
 * makes the parse fail, whereas a bad offset further in only cuts the list short. The last tests
 * measure bytecode length and feed in random damage.
 */
#include "v_renderer_dx9/v_ShaderConstantTable_DX9.h"

#include "d3d9rec_Bytecode.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using d3d9rec::CtabConstant;
using d3d9rec::CtabMember;
using d3d9rec::CtabType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using v::dx9::ShaderConstantTable;

// Version token of a vertex shader 3.0, which opens the bytecode and is stored low byte first as
// 00 03 FE FF.
constexpr d3d9::DWORD kVS30 = 0xFFFE0300u;

// A four by four matrix takes four registers, one per vector of four floats, and so 64 bytes.
CtabType Matrix4() {
  CtabType type;
  type.typeClass = 3;
  type.rows = 4;
  type.columns = 4;
  return type;
}

// One row by default, which fills one register however few columns it has; Vector(2) is 8 bytes of
// data but still moves the next member on by a whole register.
CtabType Vector(std::uint16_t columns, std::uint16_t rows = 1) {
  CtabType type;
  type.rows = rows;
  type.columns = columns;
  return type;
}

// A shader of two plain uniforms and a structure of three members.
std::vector<CtabConstant> SampleConstants() {
  // After the name come the register set, the first register, the register count and the type.
  CtabConstant mvp{"u_mvp", 2, 0, 4, Matrix4()};
  CtabConstant color{"u_color", 2, 4, 1, Vector(4)};
  CtabType pcs;
  pcs.typeClass = 5;
  pcs.members = {{"mvp", Matrix4()}, {"time", Vector(1)}, {"offset", Vector(2)}};
  // Starts at register 5 and spans six: four for the matrix and one each for time and offset.
  CtabConstant block{"vs_pcs", 2, 5, 6, pcs};
  return {mvp, color, block};
}

// Joins name and register, such as "u_color@4", so one comparison covers the entries, their order
// and their placement.
std::vector<std::string> Names(const ShaderConstantTable &table) {
  std::vector<std::string> names;
  for (const auto &c : table.GetConstants())
    names.push_back(c.name + "@" + std::to_string(c.registerIndex));
  return names;
}

// The reader is handed an exact-size heap copy, so a read past the end
// shows under the address sanitizer.
bool Parse(ShaderConstantTable &table, const std::vector<std::uint8_t> &bytes) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty())
    std::memcpy(copy.get(), bytes.data(), bytes.size());
  return table.Parse(copy.get(), bytes.size());
}

TEST(ShaderConstantTableDX9, ReadsConstantsAndFlattensStructuresOneLevel) {
  ShaderConstantTable table;
  ASSERT_TRUE(Parse(table, d3d9rec::BuildShader(kVS30, SampleConstants())));
  EXPECT_EQ(table.GetCreator(), "d3d9rec");
  // Member registers are worked out from the structure's start: mvp at 5, time at 5 + 4 = 9 and
  // offset at 9 + 1 = 10.
  EXPECT_THAT(Names(table), ElementsAre("u_mvp@0", "u_color@4", "vs_pcs.mvp@5", "vs_pcs.time@9",
                                        "vs_pcs.offset@10"));
  const v::dx9::ShaderConstant *mvp = table.Find("u_mvp");
  ASSERT_NE(mvp, nullptr);
  EXPECT_EQ(mvp->rows, 4u);
  EXPECT_EQ(mvp->columns, 4u);
  EXPECT_EQ(mvp->byteSize, 64u);
  EXPECT_EQ(mvp->registerCount, 4u);
  EXPECT_EQ(mvp->registerSet, 2u);
  EXPECT_EQ(table.Find("vs_pcs.offset")->byteSize, 8u);
  // Only the members become entries, so the structure's own name finds nothing. Lookup is also
  // case-sensitive, as the next check shows.
  EXPECT_EQ(table.Find("vs_pcs"), nullptr);
  EXPECT_EQ(table.Find("u_Color"), nullptr);
}

// A member's register is the structure's first register plus the rows of the members before it,
// and a nested structure counts with its own rows.
TEST(ShaderConstantTableDX9, StructureMembersTakeRegistersAfterTheRowsBeforeThem) {
  CtabType s;
  s.members = {{"a", Vector(4, 1)}, {"b", Matrix4()}};
  CtabType inner; // a structure of one row
  inner.members = {{"x", Vector(1)}};
  CtabType outer;
  outer.members = {{"inner", inner}, {"y", Vector(3)}};
  ShaderConstantTable table;
  ASSERT_TRUE(
      Parse(table, d3d9rec::BuildShader(kVS30, {{"s", 2, 10, 5, s}, {"o", 2, 20, 2, outer}})));
  // In "s" the vector takes register 10, so the matrix starts at 11. In "o" the nested structure
  // takes one row at 20, so y lands on 21.
  EXPECT_THAT(Names(table), ElementsAre("s.a@10", "s.b@11", "o.inner@20", "o.y@21"));
  // Flattening stops after one level: the nested structure stays a single entry that records its
  // member count, and there is no "o.inner.x".
  EXPECT_EQ(table.Find("o.inner")->memberCount, 1u);
}

TEST(ShaderConstantTableDX9, EmptyTableIsFoundAndHoldsNothing) {
  ShaderConstantTable table;
  // A table without constants is still a table, so the parse succeeds; false is kept for bytecode
  // whose table is missing or has a bad header.
  EXPECT_TRUE(Parse(table, d3d9rec::BuildShader(kVS30, {})));
  EXPECT_THAT(table.GetConstants(), IsEmpty());
}

// Bytecode builders for the malformed cases: version token, one comment
// with these bytes, end token.
std::vector<std::uint8_t> WithComment(const std::vector<std::uint8_t> &comment) {
  std::vector<std::uint8_t> bytecode;
  d3d9rec::AppendToken(bytecode, kVS30);
  d3d9rec::AppendComment(bytecode, comment);
  d3d9rec::AppendToken(bytecode, 0x0000FFFFu);
  return bytecode;
}

// Puts the four-letter tag in front by which the reader recognises the comment. Offsets inside the
// table count from the byte after this tag.
std::vector<std::uint8_t> Ctab(std::vector<std::uint8_t> table) {
  table.insert(table.begin(), {'C', 'T', 'A', 'B'});
  return table;
}

TEST(ShaderConstantTableDX9, NoTableOrAMalformedHeaderLeavesTheTableEmpty) {
  std::vector<std::uint8_t> sizeTwentySeven = d3d9rec::BuildConstantTable(SampleConstants());
  // The first header field is its own size, which is 28 in a valid table; 27 must be refused.
  sizeTwentySeven[0] = 27;
  std::vector<std::uint8_t> commentTooLong = WithComment(Ctab(d3d9rec::BuildConstantTable({})));
  // Bytes 4 to 7 hold the comment token, whose length in 32-bit words starts at bit 16, that is in
  // byte 6. The value 0x40 claims 64 words, or 256 bytes.
  commentTooLong[6] = 0x40; // claims more words than the data holds
  const std::vector<std::uint8_t> noEnd = {0x00, 0x03, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x02};
  struct Case {
    const char *what;
    std::vector<std::uint8_t> bytecode;
  };
  // Each case must return false and leave no entries. The short CTAB comment has 24 bytes after
  // its tag, four fewer than the header needs.
  const Case cases[] = {
      {"header Size 27", WithComment(Ctab(sizeTwentySeven))},
      {"only another comment", WithComment({'D', 'B', 'U', 'G', 1, 2, 3, 4})},
      {"CTAB comment shorter than a header", WithComment(Ctab(std::vector<std::uint8_t>(24, 0)))},
      {"comment running past the data", commentTooLong},
      {"no end token and no table", noEnd},
      {"nothing after the version token", {0x00, 0x03, 0xFE, 0xFF}},
      {"not even a token", {0x00, 0x03}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ShaderConstantTable table;
    EXPECT_FALSE(Parse(table, c.bytecode));
    EXPECT_THAT(table.GetConstants(), IsEmpty());
  }
  ShaderConstantTable table;
  // A null pointer is refused even when the size given with it is not zero.
  EXPECT_FALSE(table.Parse(nullptr, 16));
}

// An offset that points outside the comment ends the parse with what was
// read before it.
TEST(ShaderConstantTableDX9, BadOffsetsEndTheParseWithTheEntriesReadSoFar) {
  const std::vector<std::uint8_t> good = d3d9rec::BuildConstantTable(SampleConstants());
  // Position of a field in a constant's record: the header takes 28 bytes and each record 20. So
  // info(1, 0) is 48, the second name offset, and info(0, 12) is 40, the first type offset.
  auto info = [](int constant, int field) { return 28 + 20 * constant + field; };
  // Takes the table by value and returns the changed copy, so "good" stays intact for the other
  // cases. The value is written low byte first, as the format stores it.
  auto put = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
  };
  struct Case {
    const char *what;
    std::vector<std::uint8_t> table;
    std::vector<std::string> names;
  };
  std::vector<std::uint8_t> unterminated = good;
  unterminated.resize(unterminated.size() - 1); // the last string loses its NUL
  // Header fields changed here are the creator offset at 4, the constant count at 12 and the
  // offset of the records at 16. The huge count must end with the records that are really there,
  // giving the same five entries as the undamaged table.
  const Case cases[] = {
      {"second name outside", put(good, info(1, 0), 0xFFFFFF00u), {"u_mvp@0"}},
      {"first type outside",
       put(good, info(0, 12), static_cast<std::uint32_t>(good.size() - 4)),
       {}},
      {"constant records outside", put(good, 16, static_cast<std::uint32_t>(good.size() - 30)), {}},
      {"count far beyond the records",
       put(good, 12, 0xFFFFFFFFu),
       {"u_mvp@0", "u_color@4", "vs_pcs.mvp@5", "vs_pcs.time@9", "vs_pcs.offset@10"}},
      {"creator outside", put(good, 4, 0x7FFFFFFFu), {}},
      {"string without its end",
       unterminated,
       {"u_mvp@0", "u_color@4", "vs_pcs.mvp@5", "vs_pcs.time@9", "vs_pcs.offset@10"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ShaderConstantTable table;
    // The parse still returns true, since the header itself was accepted. A caller cannot tell a
    // shortened table from the result and has to look for the constants it needs.
    EXPECT_TRUE(Parse(table, WithComment(Ctab(c.table))));
    EXPECT_EQ(Names(table), c.names);
  }
}

TEST(ShaderConstantTableDX9, MeasureBytecodeFindsTheEndTokenPastComments) {
  const std::vector<std::uint8_t> shader = d3d9rec::BuildShader(kVS30, SampleConstants());
  // The measured size includes the end token, so an undamaged shader measures exactly its own
  // length.
  EXPECT_EQ(v::dx9::MeasureBytecode(shader.data(), shader.size()), shader.size());
  std::vector<std::uint8_t> longer = shader;
  // Bytes after the end token are not part of the shader, so twelve extra ones must not change the
  // result.
  longer.insert(longer.end(), 12, 0xAB);
  EXPECT_EQ(v::dx9::MeasureBytecode(longer.data(), longer.size()), shader.size());
  // Zero means that no end was found: here the four bytes of the end token are cut off, and in the
  // next check there is not even a whole version token.
  EXPECT_EQ(v::dx9::MeasureBytecode(shader.data(), shader.size() - 4), 0u);
  EXPECT_EQ(v::dx9::MeasureBytecode(shader.data(), 2), 0u);
}

// Random damage to a valid blob: whatever the bytes say, the reader stays
// inside them (the sanitizer builds check that), and every entry it keeps is
// found by its name.
TEST(ShaderConstantTableDX9, TenThousandMutationsOfAValidBlobStayInBounds) {
  const std::vector<std::uint8_t> valid = d3d9rec::BuildShader(kVS30, SampleConstants());
  // The fixed seed makes each run produce the same damage, so a failing round can be repeated.
  std::mt19937 random(20240611u);
  for (int i = 0; i < 10000; ++i) {
    std::vector<std::uint8_t> bytes = valid;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (random() % 4) {
      case 0: // a byte changed
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        break;
      case 1: // a byte flipped
        bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        break;
      case 2: // cut short
        // The new size can be anything from zero to the present one, so this edit can leave the
        // blob empty.
        bytes.resize(random() % (bytes.size() + 1));
        break;
      default: // a 32-bit value replaced at any byte
        if (bytes.size() >= 4) {
          // Half of the values stay below 512, so they often pass for offsets near or inside the
          // table and get further into the reader than a random 32-bit number would.
          const std::uint32_t value = random() % 2 ? random() : random() % 512;
          // Start positions stop at size - 4, so the four bytes written always fit; with exactly
          // four bytes left the only position is 0.
          std::memcpy(bytes.data() + random() % (bytes.size() - 3), &value, 4);
        }
        break;
      }
      // The edits above take a remainder by the size, which would divide by zero on an empty blob.
      // Only the edit loop ends here, and the empty blob is still parsed.
      if (bytes.empty())
        break;
    }
    ShaderConstantTable table;
    // The result is not checked, because damaged bytes may rightly parse or fail.
    Parse(table, bytes);
    // Ties the number of entries to the input size, at most one for every 8 bytes, so a damaged
    // count cannot make the list grow without limit.
    ASSERT_LE(table.GetConstants().size(), bytes.size() / 8);
    // Compares names rather than entries, since damage can give two constants the same name and
    // Find returns just one of them.
    for (const auto &constant : table.GetConstants())
      ASSERT_EQ(table.Find(constant.name)->name, constant.name);
  }
}

} // namespace

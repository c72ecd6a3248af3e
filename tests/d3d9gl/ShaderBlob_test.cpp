/*
 * Checks that a ShaderBlob survives being packed into shader bytecode, and that damaged or
 * contradictory bytecode is turned down. A blob goes through WriteShaderBytecode, then Measured
 * turns the bytes into whole words, and ReadShaderBytecode rebuilds a blob or fills in an error
 * text. The reader is given a pointer and no length, so the measuring step has to come first.
 * Sample supplies the valid pixel-stage blob that the tests alter.
 */
#include "d3d9gl/d3d9gl_ShaderBlob.h"
#include "v_renderer_dx9/v_ShaderConstantTable_DX9.h"

#include "d3d9rec_Bytecode.h"

#include <gmock/gmock.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using ::testing::HasSubstr;
using v::d3d9gl::ShaderBlob;

// This has to pass the reader's checks unaltered, because the refusal cases spoil it one field at
// a time. Its copies cover bytes 0 to 15 and 16 to 23 of a 48-byte block.
ShaderBlob Sample() {
  ShaderBlob blob;
  blob.stage = ShaderBlob::kPixel;
  blob.glsl = "#version 410\nvoid main() {}\n";
  blob.block = "PixelConstants";
  blob.blockSize = 48;
  blob.copies = {{ShaderBlob::kFloat, 3, 0, 16}, {ShaderBlob::kInteger, 1, 16, 8}};
  blob.samplers = {{"texture0", 2}, {"texture1", 0}};
  return blob;
}

// Bytecode as the device takes it: whole words, measured like the back-end
// measures it (empty when it would not pass).
std::vector<std::uint32_t> Measured(const std::vector<std::uint8_t> &bytes) {
  const std::size_t length = v::dx9::MeasureBytecode(bytes.data(), bytes.size());
  std::vector<std::uint32_t> words(length / 4);
  if (length > 0)
    std::memcpy(words.data(), bytes.data(), length);
  return words;
}

TEST(ShaderBlob, WrittenBytecodeReadsBackWithItsConstantTable) {
  ShaderBlob vertex = Sample();
  vertex.stage = ShaderBlob::kVertex;
  vertex.samplers.clear();
  // The third number is the attribute location. It differs from the element's position in the list
  // (3 against 1), so a reader that merely counted inputs would fail below.
  vertex.inputs = {{0, 0, 0}, {5, 1, 3}};
  for (const ShaderBlob &blob : {Sample(), vertex}) {
    d3d9rec::CtabType v4;
    const auto bytes = v::d3d9gl::WriteShaderBytecode(
        blob, d3d9rec::BuildConstantTable({{"u_tint", 2, 3, 1, v4}}));
    const auto words = Measured(bytes);
    // Equal sizes show that the measured length covers everything written, and stop the test
    // before words[0] if measuring failed.
    ASSERT_EQ(words.size() * 4, bytes.size());
    // The high half of the version token names the stage, FFFE for vertex and FFFF for pixel; the
    // low half is shader model 3.0.
    EXPECT_EQ(words[0], blob.stage == ShaderBlob::kVertex ? 0xFFFE0300u : 0xFFFF0300u);
    ShaderBlob read;
    std::string error;
    ASSERT_TRUE(v::d3d9gl::ReadShaderBytecode(words.data(), read, error)) << error;
    EXPECT_EQ(read.glsl, blob.glsl);
    EXPECT_EQ(read.block, blob.block);
    EXPECT_EQ(read.blockSize, blob.blockSize);
    ASSERT_EQ(read.copies.size(), blob.copies.size());
    EXPECT_EQ(read.copies[1].set, ShaderBlob::kInteger);
    EXPECT_EQ(read.copies[1].offset, 16u);
    EXPECT_EQ(read.copies[1].bytes, 8u);
    ASSERT_EQ(read.samplers.size(), blob.samplers.size());
    ASSERT_EQ(read.inputs.size(), blob.inputs.size());
    if (!blob.inputs.empty()) {
      EXPECT_EQ(read.inputs[1].location, 3u);
    }
    // The back-end's table reader finds the constant table beside it.
    v::dx9::ShaderConstantTable table;
    EXPECT_TRUE(table.Parse(bytes.data(), bytes.size()));
    ASSERT_NE(table.Find("u_tint"), nullptr);
    EXPECT_EQ(table.Find("u_tint")->registerIndex, 3u);
  }
}

// Every field is checked against the stage's limits before anything uses it.
TEST(ShaderBlob, BadFieldsAreRefusedWithTheirReason) {
  struct Case {
    const char *what;
    void (*spoil)(ShaderBlob &);
    const char *reason;
  };
  // Offset 40 plus the copy's 16 bytes ends at 56, past the 48-byte block. A copy of 17 bytes from
  // offset 0 still ends inside the block, so that case is about the size itself.
  const Case cases[] = {
      {"float register past the pixel file", [](ShaderBlob &b) { b.copies[0].reg = 224; },
       "constant copy"},
      {"integer register past 15", [](ShaderBlob &b) { b.copies[1].reg = 16; }, "constant copy"},
      {"copy past the block", [](ShaderBlob &b) { b.copies[0].offset = 40; }, "constant copy"},
      {"copy of 17 bytes", [](ShaderBlob &b) { b.copies[0].bytes = 17; }, "constant copy"},
      {"block too large", [](ShaderBlob &b) { b.blockSize = 20000; }, "uniform block"},
      {"sampler 16", [](ShaderBlob &b) { b.samplers[0].reg = 16; }, "sampler"},
      {"inputs on a pixel stage",
       [](ShaderBlob &b) {
         b.inputs = {{0, 0, 0}};
       },
       "input"},
      {"no GLSL", [](ShaderBlob &b) { b.glsl.clear(); }, "GLSL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ShaderBlob blob = Sample();
    c.spoil(blob);
    // The writer encodes the spoilt blob as it stands, which leaves the refusal to the reader.
    const auto words = Measured(v::d3d9gl::WriteShaderBytecode(blob, {}));
    ShaderBlob read;
    std::string error;
    EXPECT_FALSE(v::d3d9gl::ReadShaderBytecode(words.data(), read, error));
    EXPECT_THAT(error, HasSubstr(c.reason));
  }
  // Two inputs of one semantic, and a version token of the other stage.
  ShaderBlob vertex = Sample();
  vertex.stage = ShaderBlob::kVertex;
  vertex.samplers.clear();
  // Usage 5 with index 0 appears twice; the differing locations 0 and 1 do not make the pair
  // acceptable.
  vertex.inputs = {{5, 0, 0}, {5, 0, 1}};
  auto words = Measured(v::d3d9gl::WriteShaderBytecode(vertex, {}));
  ShaderBlob read;
  std::string error;
  EXPECT_FALSE(v::d3d9gl::ReadShaderBytecode(words.data(), read, error));
  words = Measured(v::d3d9gl::WriteShaderBytecode(Sample(), {}));
  // Only the token changes to vertex here, while the blob packed behind it still says pixel.
  words[0] = 0xFFFE0300u;
  EXPECT_FALSE(v::d3d9gl::ReadShaderBytecode(words.data(), read, error));
  EXPECT_THAT(error, HasSubstr("stage"));
  // A Windows compiler's bytecode has no GLSL.
  const auto windows = Measured(d3d9rec::BuildShader(0xFFFF0300u, {}));
  EXPECT_FALSE(v::d3d9gl::ReadShaderBytecode(windows.data(), read, error));
  EXPECT_THAT(error, HasSubstr("no GLSL"));
}

// Random damage: whatever the bytes claim, the reader stays inside the
// measured bytecode (the sanitizer builds check that), and what it accepts
// passes the checks.
TEST(ShaderBlob, TenThousandMutationsStayInsideTheBytecode) {
  const std::vector<std::uint8_t> valid = v::d3d9gl::WriteShaderBytecode(Sample(), {});
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 random(20240612u);
  for (int i = 0; i < 10000; ++i) {
    std::vector<std::uint8_t> bytes = valid;
    const int edits = 1 + static_cast<int>(random() % 6);
    // Below four bytes the word count used as a divisor would be zero.
    for (int e = 0; e < edits && bytes.size() >= 4; ++e) {
      if (random() % 3 == 0) {
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      } else {
        // Half of these words are arbitrary 32-bit values and half lie between 0 and 299, small
        // enough to pass for a count or an offset.
        const std::uint32_t value = random() % 2 ? random() : random() % 300;
        std::memcpy(bytes.data() + (random() % (bytes.size() / 4)) * 4, &value, 4);
      }
    }
    const auto words = Measured(bytes);
    if (words.empty())
      continue;
    ShaderBlob read;
    std::string error;
    if (v::d3d9gl::ReadShaderBytecode(words.data(), read, error)) {
      ASSERT_TRUE(read.Check(error)) << error;
      // The text is stored inside the bytecode, so it cannot be longer than the bytecode.
      ASSERT_LE(read.glsl.size(), words.size() * 4);
    }
  }
}

} // namespace

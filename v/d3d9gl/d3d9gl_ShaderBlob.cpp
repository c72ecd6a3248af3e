/*
 * Writes and reads the bytecode that carries a stage's GLSL in a comment. WriteShaderBytecode lays
 * the fields out through Writer and wraps them with AppendComment; ReadShaderBytecode walks the
 * tokens to that comment and takes the fields back through Reader in the same order. Reader guards
 * the structure, that is, lengths and counts; ShaderBlob::Check then judges the values. A field
 * added to one side must be added at the same place on the other.
 */
#include "d3d9gl/d3d9gl_ShaderBlob.h"

#include <Poco/Format.h>

#include <cstring>

namespace v::d3d9gl {

using namespace d3d9;

namespace {

constexpr DWORD kEndToken = 0x0000FFFFu;
constexpr DWORD kCommentOpcode = 0xFFFEu;
// The reader accepts this number alone, so a changed layout needs a new one to keep old bytecode
// from being misread.
constexpr DWORD kFormatVersion = 1;
// A comment's length field has 15 bits.
constexpr std::size_t kMaxCommentWords = 0x7FFF;

DWORD VersionToken(ShaderBlob::Stage stage) {
  return stage == ShaderBlob::kVertex ? 0xFFFE0300u : 0xFFFF0300u;
}

class Writer {
public:
  void Word(std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // Stores the length without the padding: five characters become the word 5, the five bytes and
  // three zeros. The padding is worked out from the whole buffer's size, so the text must start on
  // a word boundary, which holds because the tag and everything else written are whole words.
  void Text(const std::string &text) {
    Word(static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  }
  std::vector<std::uint8_t> bytes;
};

// Reads words and strings from one comment, refusing anything past its end.
class Reader {
public:
  // Borrows the bytes, which must outlive the reader. `at_` never passes `size_`, so the `size_ -
  // at_` in each method cannot wrap around.
  Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

  bool Word(std::uint32_t &value) {
    if (size_ - at_ < 4)
      return false;
    const std::uint8_t *p = data_ + at_;
    value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    at_ += 4;
    return true;
  }
  bool Text(std::string &text, std::size_t limit) {
    std::uint32_t length = 0;
    // The length is compared with the bytes left before anything is copied, so a false length
    // cannot make the string read past the comment.
    if (!Word(length) || length > limit || length > size_ - at_)
      return false;
    text.assign(reinterpret_cast<const char *>(data_ + at_), length);
    at_ += (static_cast<std::size_t>(length) + 3) / 4 * 4;
    if (at_ > size_)
      at_ = size_;
    return true;
  }
  // A count whose records of `recordBytes` each still fit.
  bool Count(std::uint32_t &count, std::size_t limit, std::size_t recordBytes) {
    // The limit is tested before the product, which keeps the product small, and the caller may
    // then resize to `count`. Three copies of 16 bytes need 48 bytes left. For samplers, 8 is just
    // the least a record takes, a length and a register, so their names are still checked one by
    // one.
    return Word(count) && count <= limit && count * recordBytes <= size_ - at_;
  }

private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool Fail(std::string &error, const std::string &reason) {
  error = reason;
  return false;
}

// The length in the token's upper half counts words, without the token itself. A payload of 10
// bytes takes 3 words: the token is 0x0003FFFE and two zero bytes follow the payload.
void AppendComment(std::vector<std::uint8_t> &bytecode, const std::vector<std::uint8_t> &payload) {
  const std::size_t words = (payload.size() + 3) / 4;
  const auto token = static_cast<DWORD>(kCommentOpcode | (words << 16));
  for (int i = 0; i < 4; ++i)
    bytecode.push_back(static_cast<std::uint8_t>(token >> (8 * i)));
  bytecode.insert(bytecode.end(), payload.begin(), payload.end());
  bytecode.resize(bytecode.size() + (words * 4 - payload.size()), 0);
}

} // namespace

bool ShaderBlob::Check(std::string &error) const {
  // Comes first because `stage` indexes `kFloatRegisters` further down.
  if (stage != kVertex && stage != kPixel)
    return Fail(error, "unknown stage");
  if (glsl.empty() || glsl.size() > kMaxGlsl)
    return Fail(error, "GLSL text missing or too long");
  // The name and the size go together: either both are given or the stage has no block.
  if (block.size() > kMaxName || blockSize > kMaxBlockSize || block.empty() != (blockSize == 0))
    return Fail(error, "bad uniform block");
  if (copies.size() > kMaxCopies || (block.empty() && !copies.empty()))
    return Fail(error, "bad constant copies");
  for (const Copy &copy : copies) {
    const std::uint32_t registers = copy.set == kFloat ? kFloatRegisters[stage] : kIntegerRegisters;
    // The offset is tested before the subtraction, which would otherwise wrap. In a block of 64
    // bytes, 16 bytes at offset 48 just fit; at offset 52 only 12 are left and the copy is
    // refused.
    if ((copy.set != kFloat && copy.set != kInteger) || copy.reg >= registers || copy.bytes == 0 ||
        copy.bytes > 16 || copy.offset > blockSize || copy.bytes > blockSize - copy.offset)
      return Fail(error, Poco::format("bad constant copy of register %u", copy.reg));
  }
  if (samplers.size() > kSamplers)
    return Fail(error, "too many samplers");
  for (const Sampler &sampler : samplers) {
    if (sampler.name.empty() || sampler.name.size() > kMaxName || sampler.reg >= kSamplers)
      return Fail(error, "bad sampler");
  }
  if (inputs.size() > kInputs || (stage == kPixel && !inputs.empty()))
    return Fail(error, "bad input map");
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Input &input = inputs[i];
    if (input.usage > kMaxUsage || input.usageIndex > kMaxUsageIndex || input.location >= kInputs)
      return Fail(error, "bad input");
    // Compares with the earlier inputs only, so each pair is seen once. One semantic cannot feed
    // two locations, nor two semantics one location.
    for (std::size_t j = 0; j < i; ++j) {
      if ((inputs[j].usage == input.usage && inputs[j].usageIndex == input.usageIndex) ||
          inputs[j].location == input.location)
        return Fail(error, "input semantic or location used twice");
    }
  }
  return true;
}

std::vector<std::uint8_t> WriteShaderBytecode(const ShaderBlob &blob,
                                              const std::vector<std::uint8_t> &constantTable) {
  std::vector<std::uint8_t> bytecode;
  Writer version;
  version.Word(VersionToken(blob.stage));
  bytecode = version.bytes;
  if (!constantTable.empty()) {
    std::vector<std::uint8_t> table = {'C', 'T', 'A', 'B'};
    table.insert(table.end(), constantTable.begin(), constantTable.end());
    AppendComment(bytecode, table);
  }
  Writer w;
  w.bytes = {'G', 'L', 'S', 'L'};
  w.Word(kFormatVersion);
  w.Word(blob.stage);
  w.Text(blob.glsl);
  w.Text(blob.block);
  w.Word(blob.blockSize);
  w.Word(static_cast<std::uint32_t>(blob.copies.size()));
  for (const ShaderBlob::Copy &copy : blob.copies) {
    w.Word(copy.set);
    w.Word(copy.reg);
    w.Word(copy.offset);
    w.Word(copy.bytes);
  }
  w.Word(static_cast<std::uint32_t>(blob.samplers.size()));
  for (const ShaderBlob::Sampler &sampler : blob.samplers) {
    w.Text(sampler.name);
    w.Word(sampler.reg);
  }
  w.Word(static_cast<std::uint32_t>(blob.inputs.size()));
  for (const ShaderBlob::Input &input : blob.inputs) {
    w.Word(input.usage);
    w.Word(input.usageIndex);
    w.Word(input.location);
  }
  AppendComment(bytecode, w.bytes);
  Writer end;
  end.Word(kEndToken);
  bytecode.insert(bytecode.end(), end.bytes.begin(), end.bytes.end());
  return bytecode;
}

// Resets `blob` first, but a failure further on can leave it partly filled, so its content counts
// only when the result is true.
bool ReadShaderBytecode(const DWORD *tokens, ShaderBlob &blob, std::string &error) {
  blob = ShaderBlob{};
  if (tokens == nullptr)
    return Fail(error, "no bytecode");
  const DWORD version = tokens[0];
  const DWORD kind = version >> 16;
  // The upper half names the stage and the second lowest byte the major version. The lowest byte,
  // the minor version, is not looked at.
  if ((kind != 0xFFFEu && kind != 0xFFFFu) || ((version >> 8) & 0xFF) != 3)
    return Fail(error, Poco::format("not shader model 3 bytecode (version token 0x%08X)",
                                    static_cast<unsigned>(version)));
  // The walk of the back-end's measure: comments skip their words, any other
  // token is one word, the end token stops.
  for (std::size_t at = 1;;) {
    const DWORD token = tokens[at];
    if (token == kEndToken)
      return Fail(error, "the bytecode carries no GLSL");
    if ((token & 0xFFFFu) != kCommentOpcode) {
      ++at;
      continue;
    }
    const std::size_t words = (token >> 16) & kMaxCommentWords;
    const auto *comment = reinterpret_cast<const std::uint8_t *>(tokens + at + 1);
    // Moves on before the tag is examined, so `continue` lands on the next token. A comment of 10
    // words at index 1 leads to index 12.
    at += 1 + words;
    // An empty comment has no tag to compare; the test for zero words also keeps the size `words *
    // 4 - 4` below from wrapping.
    if (words == 0 || std::memcmp(comment, "GLSL", 4) != 0)
      continue;

    Reader r(comment + 4, words * 4 - 4);
    std::uint32_t format = 0;
    std::uint32_t stage = 0;
    std::uint32_t count = 0;
    if (!r.Word(format) || format != kFormatVersion)
      return Fail(error, "unknown GLSL comment format");
    // The range is checked before the cast, so the enum only takes its two named values.
    if (!r.Word(stage) || stage > ShaderBlob::kPixel)
      return Fail(error, "bad stage");
    blob.stage = static_cast<ShaderBlob::Stage>(stage);
    if ((kind == 0xFFFEu) != (blob.stage == ShaderBlob::kVertex))
      return Fail(error, "the comment's stage differs from the version token's");
    if (!r.Text(blob.glsl, ShaderBlob::kMaxGlsl) || !r.Text(blob.block, ShaderBlob::kMaxName) ||
        !r.Word(blob.blockSize))
      return Fail(error, "GLSL comment cut short");
    if (!r.Count(count, ShaderBlob::kMaxCopies, 16))
      return Fail(error, "bad constant copy count");
    blob.copies.resize(count);
    for (ShaderBlob::Copy &copy : blob.copies) {
      if (!r.Word(copy.set) || !r.Word(copy.reg) || !r.Word(copy.offset) || !r.Word(copy.bytes))
        return Fail(error, "GLSL comment cut short");
    }
    if (!r.Count(count, ShaderBlob::kSamplers, 8))
      return Fail(error, "bad sampler count");
    blob.samplers.resize(count);
    for (ShaderBlob::Sampler &sampler : blob.samplers) {
      if (!r.Text(sampler.name, ShaderBlob::kMaxName) || !r.Word(sampler.reg))
        return Fail(error, "GLSL comment cut short");
    }
    if (!r.Count(count, ShaderBlob::kInputs, 12))
      return Fail(error, "bad input count");
    blob.inputs.resize(count);
    for (ShaderBlob::Input &input : blob.inputs) {
      if (!r.Word(input.usage) || !r.Word(input.usageIndex) || !r.Word(input.location))
        return Fail(error, "GLSL comment cut short");
    }
    // The first comment tagged "GLSL" decides the result, good or bad; later ones are not
    // searched.
    return blob.Check(error);
  }
}

} // namespace v::d3d9gl

#pragma once

// The layer's shader bytecode: shader model 3 in shape (a version token,
// comments, the end token) so the back-end measures it, reads its "CTAB"
// constant table and passes it on unchanged, with the stage's GLSL in a
// private comment that starts with the four bytes "GLSL". The compiler shim
// writes it; the layer's shader objects read it. Bytecode from elsewhere
// carries no such comment and is refused.
//
// The comment holds, as little-endian 32-bit words (strings as a byte
// count and their bytes, padded to whole words):
//   "GLSL"  format version (1)  stage (0 vertex, 1 pixel)
//   GLSL text
//   uniform block name (empty: the stage has no constants)  block size
//   constant count, then per copy: register set (0 float, 1 integer),
//     register, byte offset in the block, bytes (1 to 16)
//   sampler count, then per sampler: GLSL name, sampler register
//   input count, then per vertex input: declaration usage, usage index,
//     attribute location
// Each copy moves the leading bytes of one four-component register into
// the block, so a block laid out by any packing rules is filled from
// Direct3D's register files.

#include "v_renderer_dx9/d3d9_subset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v::d3d9gl {

struct ShaderBlob {
  enum Stage : std::uint32_t { kVertex = 0, kPixel = 1 };
  enum RegisterSet : std::uint32_t { kFloat = 0, kInteger = 1 };

  struct Copy {
    std::uint32_t set = kFloat;
    std::uint32_t reg = 0;
    std::uint32_t offset = 0;
    std::uint32_t bytes = 16;
  };
  struct Sampler {
    std::string name;
    std::uint32_t reg = 0;
  };
  struct Input {
    std::uint32_t usage = 0; // D3DDECLUSAGE
    std::uint32_t usageIndex = 0;
    std::uint32_t location = 0;
  };

  Stage stage = kVertex;
  std::string glsl;
  std::string block;
  std::uint32_t blockSize = 0;
  std::vector<Copy> copies;
  std::vector<Sampler> samplers;
  std::vector<Input> inputs;

  // Limits the reader enforces (and the writer keeps).
  static constexpr std::size_t kMaxGlsl = 1u << 20;
  static constexpr std::size_t kMaxName = 256;
  static constexpr std::uint32_t kMaxBlockSize = 16384;
  static constexpr std::size_t kMaxCopies = 1024;
  static constexpr std::uint32_t kFloatRegisters[2] = {256, 224}; // vertex, pixel
  static constexpr std::uint32_t kIntegerRegisters = 16;
  static constexpr std::uint32_t kSamplers = 16;
  static constexpr std::uint32_t kInputs = 16;
  static constexpr std::uint32_t kMaxUsage = 13;
  static constexpr std::uint32_t kMaxUsageIndex = 15;

  // Checks every field against the limits above and the stage's register
  // files; false with the reason.
  bool Check(std::string &error) const;
};

// Bytecode: the version token (0xFFFE0300 vertex, 0xFFFF0300 pixel, from the
// blob's stage), the "CTAB" comment when `constantTable` (the table proper,
// without "CTAB") is not empty, the GLSL comment, the end token.
std::vector<std::uint8_t> WriteShaderBytecode(const ShaderBlob &blob,
                                              const std::vector<std::uint8_t> &constantTable);

// Finds the GLSL comment in bytecode that ends with its end token (the
// device interface passes no length) and reads it. The walk is the one the
// back-end measured the bytecode with, so it stays inside it; every count
// and length inside the comment is checked against the comment. False with
// the reason for bytecode without the comment or with a bad one.
bool ReadShaderBytecode(const d3d9::DWORD *tokens, ShaderBlob &blob, std::string &error);

} // namespace v::d3d9gl

#pragma once

// A vertex and a pixel shader linked together, with what a draw feeds it:
// per stage the uniform block that the register files are copied into (a
// GL buffer and the bytes last sent to it), the sampler units and the half
// pixel of the last viewport. Made by the device on the first draw with the
// pair and dropped when either shader goes. Internal to the layer.

#include "d3d9gl/d3d9gl_Shader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace v::d3d9gl {

struct Program {
  // Links; a failure leaves `linked` false with the log in `error`.
  Program(const VertexShader &vertex, const PixelShader &pixel);
  ~Program();

  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  // The uniform block binding point of each stage.
  static constexpr std::uint32_t kVertexBlock = 0;
  static constexpr std::uint32_t kPixelBlock = 1;

  struct Block {
    const ShaderBlob *blob = nullptr;
    std::uint32_t buffer = 0;
    // The bytes the copies assemble, and those the buffer holds.
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> sent;
  };

  std::uint32_t name = 0;
  bool linked = false;
  std::string error;
  std::array<Block, 2> blocks;
  std::int32_t halfPixel = -1;
  float halfPixelWidth = 0.0f;
  float halfPixelHeight = 0.0f;
};

} // namespace v::d3d9gl

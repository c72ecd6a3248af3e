#pragma once

// The Direct3D 9 layer on OpenGL in tests: a scoped installation, shader
// bytecode made from GLSL written in the test, and reading a surface back
// through the subset itself (a system-memory copy, locked).

#include "d3d9gl/d3d9gl_Runtime.h"
#include "d3d9gl/d3d9gl_ShaderBlob.h"
#include "v_renderer_dx9/d3d9_subset.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

// Installs the layer while it lives; uninstalling frees whatever the test
// left of it.
class D3D9GLInstallation {
public:
  D3D9GLInstallation() { v::d3d9gl::Install(); }
  ~D3D9GLInstallation() { v::d3d9gl::Uninstall(); }
  D3D9GLInstallation(const D3D9GLInstallation &) = delete;
  D3D9GLInstallation &operator=(const D3D9GLInstallation &) = delete;
};

// A stand-in for the compiler library while it lives: a compile of a listed
// source text hands out its bytecode, any other fails with an error text
// that names the source.
class BytecodeCompiler {
public:
  explicit BytecodeCompiler(std::map<std::string, std::vector<std::uint8_t>> bytecodes);
  ~BytecodeCompiler();
  BytecodeCompiler(const BytecodeCompiler &) = delete;
  BytecodeCompiler &operator=(const BytecodeCompiler &) = delete;

  int Compiles() const { return compiles_; }

private:
  static d3d9::HRESULT Compile(const void *source, d3d9::SIZE_T size, const char *name,
                               const d3d9::D3D_SHADER_MACRO *, d3d9::ID3DInclude *,
                               const char *entryPoint, const char *target, d3d9::UINT, d3d9::UINT,
                               d3d9::ID3DBlob **code, d3d9::ID3DBlob **errors);

  std::map<std::string, std::vector<std::uint8_t>> bytecodes_;
  int compiles_ = 0;
};

// Layer bytecode of a stage written in GLSL; `constantTable` is the table
// proper of an optional "CTAB" comment.
std::vector<std::uint8_t> GLSLBytecode(const v::d3d9gl::ShaderBlob &blob,
                                       const std::vector<std::uint8_t> &constantTable = {});

// A vertex stage reading POSITION0 (vec2, location 0) and COLOR0 (vec4,
// location 1), passing the colour on; a pixel stage writing the colour
// times the constant c0.
v::d3d9gl::ShaderBlob ColourVertexBlob();
v::d3d9gl::ShaderBlob TintPixelBlob();

// The pixels of a surface of 4 bytes a pixel (A8R8G8B8, X8R8G8B8) as
// R, G, B, A, top row first, read through a system-memory copy; empty when
// the device would not copy it.
std::vector<std::uint8_t> ReadSurfaceRGBA(d3d9::IDirect3DDevice9 &device,
                                          d3d9::IDirect3DSurface9 &surface, d3d9::UINT width,
                                          d3d9::UINT height, d3d9::D3DFORMAT format);

} // namespace qvtest

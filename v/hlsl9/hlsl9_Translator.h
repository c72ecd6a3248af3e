#pragma once

// HLSL of shader model 3 turned into what the Direct3D 9 layer on OpenGL
// runs: the stage's GLSL (4.10) with its uniform block, samplers and input
// map (d3d9gl_ShaderBlob.h), and the constant table that tells the DX9
// back-end which register each uniform has.
//
// The HLSL goes through glslang's HLSL front end in its Direct3D 9 mode and
// is legalised to SPIR-V; SPIRV-Cross writes the GLSL. Registers are given
// as Direct3D 9 gives them: floats to c in declaration order (a matrix one
// register a row or column by its packing, an array element after element,
// a structure member after member), integers and booleans to i, samplers to
// s; an explicit register(cN) at or past the next free register and an
// explicit register(sN) are kept. The GLSL's uniform block is filled from the
// register files: one copy a register, into wherever the block's own packing
// put the uniform.
//
// Stage inputs and outputs meet by semantic: TEXCOORDn at location n,
// COLORn at 16 + n, then NORMAL, TANGENT, BINORMAL, FOG, BLENDWEIGHT,
// BLENDINDICES, PSIZE; the vertex stage's POSITION is the position, PSIZE
// its point size; the pixel stage's VPOS is the window position with pixel
// centres on whole coordinates, VFACE the facing, COLORn target n, DEPTH the
// depth.

#include "d3d9gl/d3d9gl_ShaderBlob.h"
#include "hlsl9/hlsl9_ConstantTable.h"

#include <string>
#include <vector>

namespace v::hlsl9 {

struct Translation {
  v::d3d9gl::ShaderBlob blob;
  std::vector<Constant> constants;
};

// False with Direct3D-style messages ("<name>(line,column): error: ...",
// one a line) when the source does not compile or uses what shader model 3
// on this layer cannot hold.
bool Translate(bool vertex, const std::string &source, const std::string &sourceName,
               const std::string &entryPoint, Translation &out, std::string &errors);

// glslang's log in Direct3D's form: each "ERROR: <name>:<line>: <text>"
// becomes "<name>(<line>,1): error: <text>" (glslang gives no column), and
// the parser's "<name>(<line>): error at column <column>, <text>" becomes
// "<name>(<line>,<column>): error: <text>". Other lines are dropped.
std::string FormatErrors(const std::string &glslangLog, const std::string &sourceName);

} // namespace v::hlsl9

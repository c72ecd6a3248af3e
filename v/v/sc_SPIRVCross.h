#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sc {

// Translates the SPIR-V of one shader stage into the source language of a
// back-end profile and reflects its interface names.
//
// Profiles (whole, case-sensitive names): "DX9" (HLSL shader model 30), "V"
// (GLSL 420), "GL2" (GLSL 120), "GL3" (GLSL 150), "GL4" (GLSL 410), "ES2"
// (GLSL ES 100), "ES3" (GLSL ES 300), "CPP" (the translator's C++ back-end)
// and "MTL" (Metal). A non-zero version replaces the row's language version
// (the shader model for "DX9"); the GLSL rows never rewrite clip-space depth.
//
// SPIR-V from outside the program's own compiler and built-in set must pass
// ValidateSpirv before it reaches any other operation: the translator trusts
// its input more than a file deserves.
//
// Stateless; the translator's errors never leave this class. They are logged
// as "Error in sc::SPIRVCross::<operation>: '<message>'" and the operation
// returns its empty result.
class SPIRVCross {
public:
  // Sets `out` to the translated source and returns it. The result is empty
  // for a profile not in the table and when the translation failed (logged).
  const std::string &Compile(std::string &out, const std::vector<std::uint32_t> &spirv,
                             const std::string &profile, bool rewritePushConstants,
                             int version) const;

  // Turns a translated "struct PushConstants { ... }; uniform PushConstants
  // <name>;" pair into one plain uniform per member, named <name>_<member>,
  // and rewrites "<name>." accesses to "<name>_". Text without that uniform
  // passes through unchanged. Sets `out` and returns it.
  const std::string &RewritePushConstants(std::string &out, const std::string &glsl) const;

  // Stage input and output names to their locations, then sampled-image names
  // to the number their name ends with (-1 when it ends in no digits); a later
  // entry replaces an earlier one of the same name. Empty when the module
  // cannot be read (logged).
  std::map<std::string, int> Reflect(const std::vector<std::uint32_t> &spirv) const;

  // Checks a module against the core SPIR-V rules (up to version 1.6). On
  // rejection the validator's messages go to `log` and an error line to the
  // log. An empty module is rejected.
  static bool ValidateSpirv(const std::vector<std::uint32_t> &spirv, std::string &log);
};

} // namespace sc

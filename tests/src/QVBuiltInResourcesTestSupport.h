#pragma once

// Shared by the tests of the application's built-in shader set: the expected
// set, and the stage sources a GL back-end of a given name and shading
// version would compile for the pipelines the application builds from it.

#include "QVBuiltInResources.h"

#include "../v/v/v_BuiltInResourcesTestSupport.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace appshadertest {

using builtintest::Declaration;
using builtintest::Expected;
using v::ShaderParameterType;
using v::ShaderResourceType;
using R = QVBuiltInResources;

inline const Declaration kTime{"time", ShaderParameterType::Float1, "Time"};
inline const Declaration kResolution{"resolution", ShaderParameterType::Float2, "Resolution"};
inline const Declaration kMouse{"mouse", ShaderParameterType::Float2, "Mouse"};
inline const Declaration kSpectrum{"spectrum", ShaderParameterType::Float3, "Spectrum"};
inline const Declaration kMvpPlain{"mvp", ShaderParameterType::FloatMat44,
                                   "ModelViewProjection Matrix"};
inline const Declaration kPrevFrame{"prevFrame", ShaderParameterType::Sampler, "Previous Frame"};
inline const Declaration kPrevPass{"prevPass", ShaderParameterType::Sampler, "Previous Pass"};

// The set in document order; profiles sorted.
inline const std::vector<Expected> &Set() {
  using builtintest::kMvp;
  using builtintest::kTexture0;
  const std::vector<std::string> templateProfiles = {"DX9",     "ES3-300", "ES3-310", "ES3-320",
                                                     "GL2",     "GL3",     "MTL"};
  const std::vector<std::string> laterStageProfiles = {"ES3-310", "ES3-320", "GL3"};
  static const std::vector<Expected> set = {
      {R::kVertexCopy, ShaderResourceType::Vertex, {kMvp}, {"DX9", "GL2", "GL3", "MTL", "SPV", "V"}},
      {R::kFragmentCopy, ShaderResourceType::Fragment, {kTexture0}, {"DX9", "GL2", "GL3", "MTL", "SPV"}},
      {R::kFragmentYUV2RGB,
       ShaderResourceType::Fragment,
       {kTexture0, {"texture1", ShaderParameterType::Sampler, "Texture"}},
       {"DX9", "GL2", "SPV", "V"}},
      {R::kFragmentCopyRect,
       ShaderResourceType::Fragment,
       {kTexture0, {"size", ShaderParameterType::Float2, ""}},
       {"GL2", "GL3", "MTL"}},
      {R::kVertex,
       ShaderResourceType::Vertex,
       {kTime, kResolution, kMouse, kSpectrum, kMvpPlain},
       templateProfiles},
      {R::kTessControl,
       ShaderResourceType::TessControl,
       {kTime, kResolution, kMouse, kSpectrum},
       laterStageProfiles},
      {R::kTessEval,
       ShaderResourceType::TessEval,
       {kTime, kResolution, kMouse, kSpectrum, kMvpPlain},
       laterStageProfiles},
      {R::kGeometry,
       ShaderResourceType::Geometry,
       {kTime, kResolution, kMouse, kSpectrum, kMvpPlain},
       laterStageProfiles},
      {R::kFragment,
       ShaderResourceType::Fragment,
       {kTime,
        kResolution,
        kMouse,
        kSpectrum,
        {"texture0", ShaderParameterType::Sampler, "Texture 0"},
        {"texture1", ShaderParameterType::Sampler, "Texture 1"},
        {"texture2", ShaderParameterType::Sampler, "Texture 2"},
        {"texture3", ShaderParameterType::Sampler, "Texture 3"},
        kPrevFrame,
        kPrevPass},
       templateProfiles},
      {R::kFragmentPass,
       ShaderResourceType::Fragment,
       {kTime, kResolution, kMouse, kSpectrum, kPrevFrame, kPrevPass},
       templateProfiles},
      {R::kCompute, ShaderResourceType::Compute, {}, {"ES3", "GL3", "MTL"}},
      {R::kFragmentFXAA,
       ShaderResourceType::Fragment,
       {kTexture0, {"fs_pcs.resolution", ShaderParameterType::Float2, "Resolution"}},
       {"DX9", "MTL", "SPV", "V"}},
  };
  return set;
}

// A GL back-end as the resource manager sees it: its name and the
// "shadingversion" property (none for the OpenGL 2 back-end).
struct Device {
  const char *name;
  std::optional<int> version;

  bool IsES() const { return name[0] == 'E'; }
  // Tessellation and geometry need OpenGL 4 or OpenGL ES 3.1; the OpenGL 3
  // back-end runs on OpenGL 4 drivers too and reports their version.
  bool HasLaterStages() const {
    return (std::string(name) == "GL3" && version.value_or(0) >= 400) ||
           (std::string(name) == "ES3" && version.value_or(0) >= 310);
  }
  bool HasCompute() const {
    return (std::string(name) == "GL3" && version.value_or(0) >= 430) ||
           (std::string(name) == "ES3" && version.value_or(0) >= 310);
  }
  std::string Label() const {
    return std::string(name) + "-" + std::to_string(version.value_or(0));
  }
};

// One program the application builds from the set, in sc::Glslang slot
// order (vertex, fragment, geometry, tessellation control, tessellation
// evaluation, compute); empty slots are absent stages.
struct Pipeline {
  const char *label;
  std::array<const char *, 6> ids;
};

inline std::vector<Pipeline> PipelinesFor(const Device &device) {
  std::vector<Pipeline> pipelines = {
      {"first pass", {R::kVertex, R::kFragment, nullptr, nullptr, nullptr, nullptr}},
      {"later pass", {R::kVertex, R::kFragmentPass, nullptr, nullptr, nullptr, nullptr}},
      {"copy", {R::kVertexCopy, R::kFragmentCopy, nullptr, nullptr, nullptr, nullptr}},
      {"video", {R::kVertexCopy, R::kFragmentYUV2RGB, nullptr, nullptr, nullptr, nullptr}},
      {"fxaa", {R::kVertexCopy, R::kFragmentFXAA, nullptr, nullptr, nullptr, nullptr}},
  };
  // Rectangle textures exist on desktop OpenGL only.
  if (!device.IsES())
    pipelines.push_back(
        {"rect copy", {R::kVertexCopy, R::kFragmentCopyRect, nullptr, nullptr, nullptr, nullptr}});
  if (device.HasLaterStages()) {
    pipelines.push_back(
        {"geometry", {R::kVertex, R::kFragment, R::kGeometry, nullptr, nullptr, nullptr}});
    pipelines.push_back({"tessellation",
                         {R::kVertex, R::kFragment, nullptr, R::kTessControl, R::kTessEval, nullptr}});
    pipelines.push_back(
        {"all stages",
         {R::kVertex, R::kFragmentPass, R::kGeometry, R::kTessControl, R::kTessEval, nullptr}});
  }
  if (device.HasCompute())
    pipelines.push_back({"compute", {nullptr, nullptr, nullptr, nullptr, nullptr, R::kCompute}});
  return pipelines;
}

// What the application compiles for a compute stage: the work-group size
// defined right after the "#version" line.
inline std::string WithLocalSize(const std::string &text, int x, int y, int z) {
  const auto end = text.find('\n');
  const std::string defines = "#define LOCAL_SIZE_X " + std::to_string(x) +
                              "\n#define LOCAL_SIZE_Y " + std::to_string(y) +
                              "\n#define LOCAL_SIZE_Z " + std::to_string(z) + "\n#line 2\n";
  if (text.rfind("#version", 0) != 0 || end == std::string::npos)
    return defines + text;
  return text.substr(0, end + 1) + defines + text.substr(end + 1);
}

// The stage texts of a pipeline for the current default device: the source
// for its profile (stored or generated) with the back-end's version prefix.
inline std::array<std::string, 6> PipelineSources(const Pipeline &pipeline,
                                                  const Device &device) {
  std::array<std::string, 6> sources;
  for (std::size_t slot = 0; slot < sources.size(); ++slot) {
    if (pipeline.ids[slot] == nullptr)
      continue;
    std::string text = builtintest::BackEndText(
        device.name, builtintest::R().GetShaderSource(pipeline.ids[slot], ""));
    if (slot == 5)
      text = WithLocalSize(text, 8, 4, 1);
    sources[slot] = text;
  }
  return sources;
}

} // namespace appshadertest

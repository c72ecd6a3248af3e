#pragma once

// Shared by the built-in shader set tests: the expected set, a default
// render device under a chosen name, and the text a GL back-end compiles.

#include "v_RenderTestSupport.h"
#include "v/v_Resource.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace builtintest {

using v::ShaderParameterType;
using v::ShaderResourceType;

struct Declaration {
  const char *id;
  ShaderParameterType type;
  const char *name;
};

struct Expected {
  const char *id;
  ShaderResourceType type;
  std::vector<Declaration> parameters;
  std::vector<std::string> profiles; // sorted
};

inline const Declaration kMvp{"vs_pcs.mvp", ShaderParameterType::FloatMat44,
                              "ModelViewProjection Matrix"};
inline const Declaration kTexture0{"texture0", ShaderParameterType::Sampler, "Texture"};

// The set in document order.
inline const std::vector<Expected> &Set() {
  static const std::vector<Expected> set = {
      {"v.Internal.G2D.Shader.Vertex", ShaderResourceType::Vertex, {kMvp}, {"DX9", "SPV"}},
      {"v.Internal.G2D.Shader.Fragment",
       ShaderResourceType::Fragment,
       {kTexture0},
       {"DX9", "ES3-300", "ES3-310", "ES3-320", "GL3-150", "SPV"}},
      {"v.Internal.G2D.Shader.Fragment.Image",
       ShaderResourceType::Fragment,
       {kTexture0},
       {"DX9", "SPV"}},
      {"v.Internal.G2D.Shader.Fragment.Image.Depth",
       ShaderResourceType::Fragment,
       {kTexture0},
       {"DX9", "SPV"}},
      {"v.Internal.G2D.Shader.Fragment.Image.Alpha",
       ShaderResourceType::Fragment,
       {kTexture0},
       {"DX9", "ES3-300", "ES3-310", "ES3-320", "SPV"}},
      {"v.Internal.G2D.Shader.Fragment.ColorSpace",
       ShaderResourceType::Fragment,
       {},
       {"DX9", "SPV"}},
      {"v.Internal.G2D.Shader.Fragment.CheckerBoard",
       ShaderResourceType::Fragment,
       {{"fs_pcs.res_size", ShaderParameterType::Float3, "Resolution (x,y) and square size (z)"}},
       {"DX9", "SPV"}},
      {"v.Internal.G2D.Shader.Fragment.Grid",
       ShaderResourceType::Fragment,
       {{"fs_pcs.res_offset", ShaderParameterType::Float4,
         "Resolution (x,y) and top-left grid offset (z,w)"},
        {"fs_pcs.minor_size_space", ShaderParameterType::Float4,
         "Minor grid line size (x,y) and spacing (z,w)"},
        {"fs_pcs.minor_color", ShaderParameterType::Float4, "Minor grid line color"},
        {"fs_pcs.major_size_space", ShaderParameterType::Float4,
         "Grid line size (x,y) and spacing (z,w)"},
        {"fs_pcs.major_color", ShaderParameterType::Float4, "Major grid line color"}},
       {"DX9", "SPV"}},
      {"v.Internal.TextureUtil.Shader.Vertex.Copy",
       ShaderResourceType::Vertex,
       {kMvp},
       {"DX9", "SPV"}},
      {"v.Internal.TextureUtil.Shader.Fragment.Copy",
       ShaderResourceType::Fragment,
       {kTexture0},
       {"DX9", "SPV"}},
      {"v.Internal.TextureUtil.Shader.Fragment.CopyRect",
       ShaderResourceType::Fragment,
       {kTexture0, {"size", ShaderParameterType::Float2, ""}},
       {"GL2", "GL3", "MTL"}},
      {"v.Internal.AVPlayer.Shader.Fragment.YUV2RGB",
       ShaderResourceType::Fragment,
       {kTexture0, {"texture1", ShaderParameterType::Sampler, "Texture"}},
       {"DX9", "GL2", "SPV"}},
  };
  return set;
}

inline bool IsRectCopy(const std::string &id) {
  return id == "v.Internal.TextureUtil.Shader.Fragment.CopyRect";
}

inline std::vector<std::string> Sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

inline v::Resources &R() {
  return v::Resources::GetInstance();
}

// The default render device under a name, with a shading-language version.
class NamedDevice {
public:
  NamedDevice(const std::string &name, std::optional<int> version) : factory_(name) {
    v::RenderDevice::SetPreferredNames({name});
    auto *device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
    if (device && version)
      device->Properties()["shadingversion"] = *version;
  }
  ~NamedDevice() {
    v::RenderDevice::DestroyDefaultRenderDevice();
    v::RenderDevice::SetPreferredNames({});
  }

private:
  rdtest::FakeFactory factory_;
};

// What a GL back-end compiles: its source for the device, with the version
// prefix the back-end puts in front of text that has none.
inline std::string BackEndText(const std::string &device, const std::string &text) {
  if (text.rfind("#version", 0) == 0)
    return text;
  if (device == "GL2")
    return "#version 120\n" + text;
  if (device == "ES2")
    return "#version 100\n#extension GL_OES_standard_derivatives : enable\n" + text;
  return text;
}

// The vertex shader a fragment shader of the set is drawn with.
inline std::string VertexFor(const std::string &fragmentId) {
  return fragmentId.rfind("v.Internal.G2D.", 0) == 0 ? "v.Internal.G2D.Shader.Vertex"
                                                     : "v.Internal.TextureUtil.Shader.Vertex.Copy";
}

} // namespace builtintest

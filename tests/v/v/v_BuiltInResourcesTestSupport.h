/*
 * Holds the expectations and helpers with which tests check the embedded shader document, the
 * loaded resources and the text handed to a compiler. Set() is the single reference: one helper
 * compares the document's ids with it, another the loaded types, parameters and profiles. Source
 * tests create a NamedDevice before asking for text, since the default device and its shading
 * version decide which source is returned, and then pass the text through BackEndText. NamedDevice
 * changes process-wide state, so its scope has to enclose those lookups.
 */
#pragma once

// Shared by the built-in shader set tests: the expected set, a default
// render device under a chosen name, and the text a GL back-end compiles.

#include "v_RenderTestSupport.h"
#include "v/v_Resource.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeList.h>
#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/StreamCopier.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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

// The profiles name stored sources only, not those generated for a device. They are compared as
// they stand with a sorted list, so an entry out of order fails even if the same profiles are
// loaded.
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
  // Built on the first call and shared by reference afterwards. The order is part of the
  // expectation: the document's shader ids have to appear in the same sequence.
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
  // factory_ is initialised before this body runs, so the factory exists when
  // GetDefaultRenderDevice(true) asks for a device. Without a version the property is not set
  // here, which is how the GL2 cases without a number run.
  NamedDevice(const std::string &name, std::optional<int> version) : factory_(name) {
    v::RenderDevice::SetPreferredNames({name});
    // The cast is unchecked and relies on the default device being one that the fake factory made.
    auto *device = static_cast<rdtest::FakeDevice *>(v::RenderDevice::GetDefaultRenderDevice(true));
    if (device && version)
      device->Properties()["shadingversion"] = *version;
  }
  // This body runs before factory_ is destroyed, so the device goes while its factory still
  // exists. Clearing the names keeps the choice from reaching the next test.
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
  // With position 0, rfind can match at the start alone, which makes this a prefix test. GLSL
  // allows one #version directive, so text that has its own is passed on unchanged.
  if (text.rfind("#version", 0) == 0)
    return text;
  if (device == "GL2")
    return "#version 120\n" + text;
  if (device == "ES2")
    return "#version 100\n#extension GL_OES_standard_derivatives : enable\n" + text;
  return text;
}

// An embedded document is a zlib stream (which the resource manager
// inflates) of an XML document holding the set's shaders in order.
inline void ExpectCompressedDocumentOf(const unsigned char *bytes, std::size_t size,
                                       const std::vector<Expected> &set) {
  const char *data = reinterpret_cast<const char *>(bytes);
  // Fatal, as the read of the first byte needs data. It leaves this helper only; the calling test
  // goes on.
  ASSERT_GT(size, 2u);
  EXPECT_EQ(data[0], 'x') << "a zlib stream, which the resource manager inflates";

  // Reading inflater pulls from compressed, which reads the caller's bytes in place, so all of
  // them have to stay alive until copyToString is done.
  Poco::MemoryInputStream compressed(data, size);
  Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_ZLIB);
  std::string xml;
  Poco::StreamCopier::copyToString(inflater, xml);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

  Poco::XML::DOMParser parser;
  // parseString and getElementsByTagName both hand over a reference that the caller has to
  // release, which AutoPtr does.
  Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(xml);
  EXPECT_EQ(document->documentElement()->nodeName(), "root");
  Poco::AutoPtr<Poco::XML::NodeList> shaders = document->getElementsByTagName("shader");
  std::vector<std::string> ids;
  // The cast from Node is valid because getElementsByTagName yields elements alone.
  for (unsigned long i = 0; i < shaders->length(); ++i)
    ids.push_back(static_cast<Poco::XML::Element *>(shaders->item(i))->getAttribute("id"));
  std::vector<std::string> expected;
  for (const auto &shader : set)
    expected.push_back(shader.id);
  // One comparison covers order, missing ids, extra ids and duplicates.
  EXPECT_EQ(ids, expected);
}

// Every shader of the set is loaded with its stage, its declarations in
// order and exactly its stored profiles.
inline void ExpectSetLoaded(const std::vector<Expected> &set) {
  v::Resources &resources = v::Resources::GetInstance();
  for (const auto &expected : set) {
    SCOPED_TRACE(expected.id);
    const v::ShaderResource *shader = resources.GetShaderResource(expected.id);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetType(), expected.type);
    // Fatal, because the loop uses the expected count to index the loaded parameters and would ask
    // for ones that are not there.
    ASSERT_EQ(shader->GetParameterCount(), expected.parameters.size());
    for (std::size_t i = 0; i < expected.parameters.size(); ++i) {
      const v::ShaderParameterInfo *p = shader->GetParameter(i);
      EXPECT_EQ(p->id, expected.parameters[i].id);
      EXPECT_EQ(p->type, expected.parameters[i].type) << p->id;
      EXPECT_EQ(p->name, expected.parameters[i].name) << p->id;
      EXPECT_EQ(p->count, 1) << p->id;
    }
    EXPECT_EQ(Sorted(resources.GetShaderProfiles(expected.id)), expected.profiles);
  }
}

// The vertex shader a fragment shader of the set is drawn with.
inline std::string VertexFor(const std::string &fragmentId) {
  // Everything outside G2D shares the copy vertex shader, so the YUV2RGB shader of AVPlayer is
  // paired with the one from TextureUtil.
  return fragmentId.rfind("v.Internal.G2D.", 0) == 0 ? "v.Internal.G2D.Shader.Vertex"
                                                     : "v.Internal.TextureUtil.Shader.Vertex.Copy";
}

} // namespace builtintest

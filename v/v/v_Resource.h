#pragma once

#include "v/v_RefCounted.h"
#include "v/v_ShaderTypes.h"

#include <Poco/Logger.h>
#include <Poco/Mutex.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Poco::XML {
class Document;
class Element;
} // namespace Poco::XML

namespace v {

class ShaderParameters;
class TextureResource;
class Texture2D;
class TextureCube;

enum class ResourceKind : std::int32_t {
  Shader = 2,
  Texture = 3,
};

// A shader or texture addressed by a string id. The manager's map holds the
// one reference a resource starts with; everybody else uses plain pointers,
// valid until the manager removes the resource.
class Resource : public RefCounted {
public:
  Resource(const std::string &id, ResourceKind kind) : id_(id), kind_(kind) {}
  ~Resource() override;

  const std::string &GetId() const { return id_; }
  ResourceKind GetKind() const { return kind_; }

private:
  const std::string id_;
  const ResourceKind kind_;
};

// One declared shader parameter.
struct ShaderParameterInfo {
  std::string id;   // the uniform's identifier in the source; unique per shader
  std::string name; // human-readable label, may be empty
  ShaderParameterType type = ShaderParameterType::None;
  std::int32_t count = 1;
};

// A shader stage and its declared parameters. Its sources live in the
// manager under the same id, so they can exist without the resource. Every
// change of the declarations or sources tells the default render device to
// drop what it compiled.
class ShaderResource : public Resource {
public:
  ShaderResource(const std::string &id, ShaderResourceType type);
  ~ShaderResource() override;

  ShaderResourceType GetType() const { return type_; }

  // Appends a declaration; an id already declared changes nothing at all.
  void AddParameter(const std::string &id, const std::string &name, ShaderParameterType type,
                    std::int32_t count);
  // Removes the declaration of that id, keeping the order of the others.
  void RemoveParameter(const std::string &id);
  // Removes every declaration (and tells the device even when there was none).
  void ClearParameters();
  // Replaces every declaration without telling the device.
  void SetParameters(const std::vector<ShaderParameterInfo> &parameters);

  std::size_t GetParameterCount() const { return parameters_.size(); }
  // The declaration at that index, or none past the end.
  const ShaderParameterInfo *GetParameter(std::size_t index) const;
  const ShaderParameterInfo *FindParameter(const std::string &id) const;
  const std::vector<ShaderParameterInfo> &GetParameters() const { return parameters_; }

  // The source for a profile ("" for the default device's) through the
  // manager's look-up.
  std::string GetSource(const std::string &profile) const;
  // The same without an error line when there is none.
  std::optional<std::string> FindSource(const std::string &profile) const;
  // Stores the source for a profile and tells the device.
  void SetSource(const std::string &source, const std::string &profile);
  // Stores the source for a profile without telling the device: what it
  // built keeps drawing. Until SetSource stores a text for the profile
  // again, the device builds the stage from the text stored before this
  // one (GetDrawnSource), so that a rebuild (new declarations, the device
  // switched back to) never draws a text no one has compiled.
  void StoreSource(const std::string &source, const std::string &profile);
  // The text the device builds the stage from: the one StoreSource kept
  // for the profile, else GetSource.
  std::string GetDrawnSource(const std::string &profile) const;

  static ShaderResourceType TypeFromString(const std::string &name);

private:
  void ReleaseFromDevice();

  ShaderResourceType type_;
  std::vector<ShaderParameterInfo> parameters_;
  // The texts StoreSource kept, by profile as the manager stores it.
  std::unordered_map<std::string, std::string> drawnSources_;
};

// The process-wide manager of shader and texture resources. Its maps are
// guarded by a recursive lock of its own because the texture-sharing
// receivers create and remove their texture resources on their own threads;
// the resources themselves are used on the main thread.
class Resources {
public:
  static Resources &GetInstance();

  Resources(const Resources &) = delete;
  Resources &operator=(const Resources &) = delete;

  Resource *GetResource(const std::string &id) const;
  bool HasResource(const std::string &id) const;
  ShaderResource *GetShaderResource(const std::string &id) const;

  // Creates an empty shader unless the id exists (of any kind). Returns the
  // shader under the id, or none when the id is a texture.
  ShaderResource *CreateShaderResource(const std::string &id, ShaderResourceType type);
  // A new parameter set owned by the caller; none unless the id is a shader.
  ShaderParameters *CreateShaderParameters(const std::string &id) const;
  // Gives the target the source's declarations and all its sources; creates
  // the target with the source's stage type when it is absent. Refused (and
  // logged) onto a texture id or onto the source itself.
  void CopyShaderResource(const std::string &sourceId, const std::string &targetId);

  // Tells the device, drops the manager's reference and forgets the id; a
  // shader's sources go with it. An absent id does nothing.
  void RemoveResource(const std::string &id);
  // Runs the device's release handlers (RenderDevice::AddReleaseHandler),
  // tells the device to drop everything and releases every resource. The
  // sources stay.
  void ReleaseAll();
  // How many times ReleaseAll has run: a holder of parameter sets made from
  // the manager's shaders makes them again when this moved on.
  std::uint64_t GetReleaseCount() const { return releaseCount_.load(); }

  // Creates a texture resource that is not file-backed unless the id exists.
  // `reserved` is ignored. Returns the texture under the id, or none.
  TextureResource *CreateTextureResource(const std::string &id, int reserved, TextureFormat format,
                                         std::int32_t width, std::int32_t height,
                                         std::int32_t depth, std::int32_t usage, bool keepData,
                                         std::uint32_t flags);
  // A texture whose GPU object is supplied from outside; it never holds pixels.
  TextureResource *CreateTextureResourceWithoutData(const std::string &id, int reserved,
                                                    TextureFormat format, std::int32_t width,
                                                    std::int32_t height, std::int32_t depth);
  // The texture resource of the id; an id that is not registered but names a
  // readable image file becomes a file-backed resource (only its header is
  // read here). None otherwise.
  TextureResource *GetTextureResource(const std::string &id);
  // As GetTextureResource, but an id that yields nothing and is not
  // registered gets a 2 x 2 RGBA8 placeholder registered under it. None only
  // for an id that names a shader.
  TextureResource *GetTextureResourceOrPlaceholder(const std::string &id);

  // Textures linked to resources, owned by the caller. Defined with the
  // texture classes: GetTexture2D logs its request and links a texture to
  // GetTextureResourceOrPlaceholder; GetTextureCube takes six
  // GetTextureResource answers (+X, -X, +Y, -Y, +Z, -Z) and gives none when
  // one is missing.
  Texture2D *GetTexture2D(const std::string &id);
  TextureCube *GetTextureCube(const std::array<std::string, 6> &ids);

  // Stores a source under (id, profile), replacing what was there. An empty
  // profile means the default device's name (the device is created when
  // needed); "ES2" is stored as "GL2". The id need not name a resource.
  // For an empty profile without a source of the device's name, the very
  // text the device reads under its versioned key ("ES3-320", as the
  // built-in shaders keep theirs) is no new source and adds nothing: storing
  // it under the device's name would add a profile, a change the text did
  // not make.
  void SetShaderSource(const std::string &id, const std::string &source,
                       const std::string &profile);
  // The source for (id, profile): the profile itself, "GL2" for "ES2", then
  // the device's versioned key ("GL3-150"); failing those, it is generated
  // from the "SPV" source, or from the "V" source through SPIR-V, and kept
  // under the versioned key. An empty profile means the default device's
  // name. Empty, with an error line, when none is found or made.
  std::string GetShaderSource(const std::string &id, const std::string &profile);
  // The same look-up for a caller to whom a missing source is no error (a
  // view of a stage the device does not run): none, without a log line.
  std::optional<std::string> FindShaderSource(const std::string &id, const std::string &profile);
  // The profiles stored for the id; empty when it has none.
  std::vector<std::string> GetShaderProfiles(const std::string &id) const;

  // Resource documents: XML whose "shader" elements create or refill shader
  // resources with their declarations and sources. A file, string or block
  // whose first byte is 'x' is a zlib stream and is inflated first, to at most
  // kMaxDocumentBytes. A document that cannot be read, inflated or parsed is
  // logged and adds nothing.
  void LoadFromFile(const std::string &path);
  void LoadFromString(const std::string &text);
  // `flags` may hold kTrustedDocument for the documents built into the
  // program; their SPIR-V is not validated again before translation.
  void LoadFromMemory(const void *data, std::size_t size, int flags = 0);

  // One shader as a "shader" element of a resource document, which reads back
  // to the same declarations and sources (a text source loses its leading
  // white space, as on every read); empty unless the id is a shader.
  std::string ShaderToXML(const std::string &id) const;

  static constexpr int kTrustedDocument = 1;
  // Bounds an inflated document and a resource file read whole.
  static constexpr std::size_t kMaxDocumentBytes = std::size_t(64) << 20;

private:
  using SourceMap = std::unordered_map<std::string, std::string>;

  Resources();
  ~Resources();

  // Makes a shader's missing profile from its "SPV" source, or from its
  // portable "V" source compiled to SPIR-V first, and stores it under
  // `versionedKey`. Nothing is stored for a failed step, so a later request
  // tries again. Called with the lock held.
  std::optional<std::string> GenerateShaderSource(const std::string &id, const std::string &profile,
                                                  const std::string &versionedKey, int version);

  // Parses a document (inflated when needed) and reads its shaders.
  void LoadDocument(const char *data, std::size_t size, bool trusted);
  void ReadShaderNodes(const Poco::XML::Document &document, bool trusted);
  void ReadShaderNode(const Poco::XML::Element &element, bool trusted);

  // Registers a new resource under its id; the map takes its reference.
  void Insert(Resource *resource);

  mutable Poco::Mutex lock_;
  std::unordered_map<std::string, Resource *> resources_;
  std::atomic<std::uint64_t> releaseCount_{0};
  std::unordered_map<std::string, SourceMap> sources_;
  // Ids whose "SPV" bytes came from our own compiler, a built-in document or
  // passed validation; any other SPIR-V is validated before translation.
  std::unordered_set<std::string> trustedSpirv_;
  Poco::Logger &logger_;
};

} // namespace v

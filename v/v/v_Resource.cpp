/*
 * Keeps textures and shaders in one registry by id, and shader sources beside it in a second map
 * by id and profile. A source request takes a stored text if there is one; otherwise portable "V"
 * text is compiled to SPIR-V, which is then translated for the asked profile, and both results are
 * stored for later requests. The maps are used under lock_, which is recursive in Poco, so locked
 * methods can call one another. Edits made through a shader resource also ask the default device
 * to release what it holds for that shader.
 */
#include "v/v_Resource.h"

#include "v/sc_Glslang.h"
#include "v/sc_SPIRVCross.h"
#include "v/v_Log.h"
#include "v/v_RenderDevice.h"
#include "v/v_ShaderParameters.h"
#include "v/v_TextureResource.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/String.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace v {

namespace {

// One front-end and one translator for all generation, made on first use.
sc::Glslang &Compiler() {
  // A function-local static is initialised once even when several threads arrive together. The
  // compile calls themselves rely on lock_, which FindShaderSource holds while
  // GenerateShaderSource runs.
  static sc::Glslang compiler;
  return compiler;
}

const sc::SPIRVCross &Translator() {
  static const sc::SPIRVCross translator;
  return translator;
}

// SPIR-V is stored as its little-endian words' bytes; a trailing partial word
// is ignored.
std::vector<std::uint32_t> BytesToWords(const std::string &bytes) {
  // Seven bytes give one word and three give none. The first byte is the lowest, so 03 02 23 07
  // becomes 0x07230203, the SPIR-V magic number, whatever the byte order of the machine.
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Read as unsigned char because a plain char may be signed: a byte of 0x80 or more would then
    // turn negative and its sign bits would fill the higher bytes of the word.
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data()) + 4 * i;
    words[i] = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
  }
  return words;
}

// The inverse of BytesToWords. Byte k is cut out by shifting, lowest first, so a module stored
// under "SPV" reads back as the same words on a machine of either byte order.
std::string WordsToBytes(const std::vector<std::uint32_t> &words) {
  std::string bytes(words.size() * 4, '\0');
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      bytes[4 * i + k] = static_cast<char>((words[i] >> (8 * k)) & 0xFF);
    }
  }
  return bytes;
}

// The device's shading-language version, 0 when it has none. A property that
// cannot be read as a number is a back-end fault; it must not take every
// shader request down with it.
int ShadingVersion(const RenderDevice &device, Poco::Logger &logger) {
  try {
    return device.GetProperties().GetInt("shadingversion", 0);
  } catch (const Poco::Exception &e) {
    // This handler has to stand before the std::exception one, from which Poco::Exception derives.
    // It logs message(), since what() of a Poco exception gives just the name of its class.
    poco_error(logger, Poco::format("GetShaderSource: Device property 'shadingversion' "
                                    "unreadable, using 0: '%s'",
                                    e.message()));
  } catch (const std::exception &e) {
    poco_error(logger, Poco::format("GetShaderSource: Device property 'shadingversion' "
                                    "unreadable, using 0: '%s'",
                                    std::string(e.what())));
  }
  return 0;
}

// The profile under which the manager stores a source: an empty one is
// the default device's name (empty without a device), "ES2" is "GL2".
std::string SourceKey(const std::string &profile) {
  std::string key = profile;
  if (key.empty()) {
    if (const RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false))
      key = device->GetName();
  }
  // SetShaderSource makes the same rename when it stores, so the keys of drawnSources_ agree with
  // the profile keys in the manager.
  return key == "ES2" ? std::string("GL2") : key;
}

} // namespace

Resource::~Resource() = default;

ShaderResource::ShaderResource(const std::string &id, ShaderResourceType type)
    : Resource(id, ResourceKind::Shader), type_(type) {}

ShaderResource::~ShaderResource() = default;

void ShaderResource::ReleaseFromDevice() {
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseShader(this);
  }
}

// An id already present keeps its first name, type and count, and the device is not asked to
// release anything. Only a real addition reaches ReleaseFromDevice.
void ShaderResource::AddParameter(const std::string &id, const std::string &name,
                                  ShaderParameterType type, std::int32_t count) {
  if (FindParameter(id)) {
    return;
  }
  parameters_.push_back(ShaderParameterInfo{id, name, type, count});
  ReleaseFromDevice();
}

void ShaderResource::RemoveParameter(const std::string &id) {
  auto it = std::find_if(parameters_.begin(), parameters_.end(),
                         [&id](const ShaderParameterInfo &p) { return p.id == id; });
  if (it == parameters_.end()) {
    return;
  }
  parameters_.erase(it);
  ReleaseFromDevice();
}

void ShaderResource::ClearParameters() {
  parameters_.clear();
  ReleaseFromDevice();
}

void ShaderResource::SetParameters(const std::vector<ShaderParameterInfo> &parameters) {
  parameters_ = parameters;
}

// The pointer leads into the parameter vector, so adding, removing or replacing parameters can
// leave it dangling. Use it before the next such change.
const ShaderParameterInfo *ShaderResource::GetParameter(std::size_t index) const {
  return index < parameters_.size() ? &parameters_[index] : nullptr;
}

const ShaderParameterInfo *ShaderResource::FindParameter(const std::string &id) const {
  for (const auto &p : parameters_) {
    if (p.id == id) {
      return &p;
    }
  }
  return nullptr;
}

std::string ShaderResource::GetSource(const std::string &profile) const {
  return Resources::GetInstance().GetShaderSource(GetId(), profile);
}

std::optional<std::string> ShaderResource::FindSource(const std::string &profile) const {
  return Resources::GetInstance().FindShaderSource(GetId(), profile);
}

void ShaderResource::SetSource(const std::string &source, const std::string &profile) {
  // A new source ends the use of the kept one, so GetDrawnSource returns to the manager's text.
  // The device is asked to release the shader last, when the new source is already stored.
  drawnSources_.erase(SourceKey(profile));
  Resources::GetInstance().SetShaderSource(GetId(), source, profile);
  ReleaseFromDevice();
}

// Stores a source without touching the device, and remembers the text it displaces. With "A"
// stored, storing "B" and then "C" leaves "C" in the manager and "A" in drawnSources_: the count
// check keeps the first displaced text, and GetDrawnSource gives "A" until SetSource is called for
// that profile.
void ShaderResource::StoreSource(const std::string &source, const std::string &profile) {
  Resources &resources = Resources::GetInstance();
  const std::string key = SourceKey(profile);
  if (!key.empty() && drawnSources_.count(key) == 0) {
    // The profile list is asked first because GetShaderSource would generate a text, or log an
    // error, for a profile that has none.
    const std::vector<std::string> stored = resources.GetShaderProfiles(GetId());
    if (std::find(stored.begin(), stored.end(), key) != stored.end()) {
      std::string drawn = resources.GetShaderSource(GetId(), key);
      if (drawn != source)
        drawnSources_.emplace(key, std::move(drawn));
    }
  }
  resources.SetShaderSource(GetId(), source, profile);
}

std::string ShaderResource::GetDrawnSource(const std::string &profile) const {
  const auto kept = drawnSources_.find(SourceKey(profile));
  return kept != drawnSources_.end() ? kept->second : GetSource(profile);
}

ShaderResourceType ShaderResource::TypeFromString(const std::string &name) {
  return ShaderResourceTypeFromString(name);
}

Resources &Resources::GetInstance() {
  // Never destroyed: resources still registered at exit stay reachable and
  // nothing runs their destructors after the device code has gone.
  static Resources *instance = new Resources;
  return *instance;
}

Resources::Resources() : logger_(Log::GetLogger("v.Resources")) {}

Resources::~Resources() = default;

// The caller must hold lock_ and have found the id free: emplace leaves an existing entry in
// place, and the new resource would then be in no map and never be released.
void Resources::Insert(Resource *resource) {
  resources_.emplace(resource->GetId(), resource);
}

Resource *Resources::GetResource(const std::string &id) const {
  Poco::Mutex::ScopedLock lock(lock_);
  auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second;
}

bool Resources::HasResource(const std::string &id) const {
  return GetResource(id) != nullptr;
}

ShaderResource *Resources::GetShaderResource(const std::string &id) const {
  Resource *resource = GetResource(id);
  return resource && resource->GetKind() == ResourceKind::Shader
             ? static_cast<ShaderResource *>(resource)
             : nullptr;
}

// An id already held by a shader gives that shader with the type it was created with; the type
// argument counts for a new one only. An id held by another kind gives null.
ShaderResource *Resources::CreateShaderResource(const std::string &id, ShaderResourceType type) {
  Poco::Mutex::ScopedLock lock(lock_);
  if (!HasResource(id)) {
    Insert(new ShaderResource(id, type));
  }
  return GetShaderResource(id);
}

ShaderParameters *Resources::CreateShaderParameters(const std::string &id) const {
  ShaderResource *shader = GetShaderResource(id);
  return shader ? new ShaderParameters(shader) : nullptr;
}

// An unknown source id is ignored without a log line. A target that already exists keeps its own
// type, while its parameters and all its sources are replaced.
void Resources::CopyShaderResource(const std::string &sourceId, const std::string &targetId) {
  Poco::Mutex::ScopedLock lock(lock_);
  ShaderResource *source = GetShaderResource(sourceId);
  if (!source) {
    return;
  }
  // Copying onto itself would empty the sources before reading them.
  if (sourceId == targetId) {
    poco_error(logger_, Poco::format("CopyShaderResource: '%s' onto itself refused!", sourceId));
    return;
  }
  if (HasResource(targetId) && !GetShaderResource(targetId)) {
    poco_error(logger_, Poco::format("CopyShaderResource: Target '%s' is not a shader!", targetId));
    return;
  }
  ShaderResource *target = CreateShaderResource(targetId, source->GetType());
  target->SetParameters(source->GetParameters());
  auto it = sources_.find(sourceId);
  // The right side is evaluated first, so the source's map is already copied when operator[] adds
  // an entry for the target, and the iterator is not used after that.
  sources_[targetId] = it == sources_.end() ? SourceMap{} : it->second;
  // The mark in trustedSpirv_ means the "SPV" bytes need no further validation, so it has to
  // follow the bytes. A mark left over from the target's former module would let the copied one
  // skip the check.
  if (trustedSpirv_.count(sourceId)) {
    trustedSpirv_.insert(targetId);
  } else {
    trustedSpirv_.erase(targetId);
  }
}

void Resources::RemoveResource(const std::string &idArgument) {
  // The argument may be the resource's own id, which dies with it.
  const std::string id = idArgument;
  RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false);
  Poco::Mutex::ScopedLock lock(lock_);
  auto it = resources_.find(id);
  if (it == resources_.end()) {
    return;
  }
  Resource *resource = it->second;
  // The entry goes before the resource is released, so no later lookup can return the pointer. The
  // device is told next, while the object it is handed still exists.
  resources_.erase(it);
  if (resource->GetKind() == ResourceKind::Shader) {
    // Sources are kept by id and not by object; left behind, they would turn up in a new shader
    // created under the same id.
    sources_.erase(id);
    trustedSpirv_.erase(id);
    if (device) {
      device->ReleaseShader(static_cast<ShaderResource *>(resource));
    }
  } else if (resource->GetKind() == ResourceKind::Texture) {
    if (device) {
      device->ReleaseTexture(static_cast<TextureResource *>(resource));
    }
  }
  resource->Release();
}

void Resources::ReleaseAll() {
  poco_debug(logger_, "ReleaseAll...");
  // Single instances holding resources (the glyph atlas, copy shaders) let
  // go of them first and build them again when next used.
  RenderDevice::RunReleaseHandlers();
  if (RenderDevice *device = RenderDevice::GetDefaultRenderDevice(false)) {
    device->ReleaseAll();
  }
  // The map is emptied under the lock and the resources are released outside it. Lookups made
  // meanwhile find nothing, and nothing they do can disturb the map this loop walks.
  std::unordered_map<std::string, Resource *> released;
  {
    Poco::Mutex::ScopedLock lock(lock_);
    released.swap(resources_);
  }
  for (auto &[id, resource] : released) {
    resource->Release();
  }
  ++releaseCount_;
  poco_debug(logger_, "ReleaseAll... DONE!");
}

// When the id already holds a texture, that texture comes back unchanged, even if its format or
// size differs from the arguments. Callers that need a certain size must check the result.
TextureResource *Resources::CreateTextureResource(const std::string &id, int reserved,
                                                  TextureFormat format, std::int32_t width,
                                                  std::int32_t height, std::int32_t depth,
                                                  std::int32_t usage, bool keepData,
                                                  std::uint32_t flags) {
  (void)reserved;
  Poco::Mutex::ScopedLock lock(lock_);
  if (!HasResource(id)) {
    Insert(new TextureResource(id, format, width, height, depth, false, usage, keepData, flags,
                               false));
  }
  Resource *resource = GetResource(id);
  return resource->GetKind() == ResourceKind::Texture ? static_cast<TextureResource *>(resource)
                                                      : nullptr;
}

TextureResource *Resources::CreateTextureResourceWithoutData(const std::string &id, int reserved,
                                                             TextureFormat format,
                                                             std::int32_t width,
                                                             std::int32_t height,
                                                             std::int32_t depth) {
  (void)reserved;
  Poco::Mutex::ScopedLock lock(lock_);
  if (!HasResource(id)) {
    Insert(new TextureResource(id, format, width, height, depth, false, 0, false, 0, true));
  }
  Resource *resource = GetResource(id);
  return resource->GetKind() == ResourceKind::Texture ? static_cast<TextureResource *>(resource)
                                                      : nullptr;
}

// The id doubles as the name of the image file when no resource has it yet. A failed probe
// registers nothing, so the next call with the same id tries the file again.
TextureResource *Resources::GetTextureResource(const std::string &id) {
  poco_debug(logger_, Poco::format("GetTextureResource: '%s'", id));
  Poco::Mutex::ScopedLock lock(lock_);
  if (Resource *resource = GetResource(id)) {
    if (resource->GetKind() != ResourceKind::Texture) {
      poco_error(logger_, "GetTextureResource: Wrong resource type!");
      return nullptr;
    }
    poco_debug(logger_, "GetTextureResource: Found!");
    return static_cast<TextureResource *>(resource);
  }

  TextureResource::ImageInfo info;
  switch (TextureResource::ProbeImageFile(id, info)) {
  case TextureResource::ProbeResult::CannotOpen:
    poco_error(logger_, "GetTextureResource: Cannot open file!");
    return nullptr;
  case TextureResource::ProbeResult::Corrupt:
    poco_error(logger_, "GetTextureResource: File corrupt!");
    return nullptr;
  case TextureResource::ProbeResult::TooLarge:
    poco_error(logger_, Poco::format("GetTextureResource: Image too large (%ix%i, at most %i a "
                                     "side)!",
                                     info.width, info.height, TextureResource::kMaxImageSide));
    return nullptr;
  case TextureResource::ProbeResult::Ok:
    break;
  }

  // RGB8 stands for every channel count other than 1 and 4, so an image with two channels is
  // registered as RGB8 too.
  TextureFormat format = TextureFormat::RGB8;
  if (info.channels == 1) {
    format = TextureFormat::A8;
  } else if (info.channels == 4) {
    format = TextureFormat::RGBA8;
  }
  auto *texture = new TextureResource(id, format, info.width, info.height, info.channels, true, 0,
                                      false, 0, false);
  Insert(texture);
  return texture;
}

TextureResource *Resources::GetTextureResourceOrPlaceholder(const std::string &id) {
  Poco::Mutex::ScopedLock lock(lock_);
  if (TextureResource *texture = GetTextureResource(id)) {
    return texture;
  }
  // An id held by a shader has no texture to give, placeholder or not.
  if (HasResource(id)) {
    return nullptr;
  }
  poco_warning(logger_, Poco::format("Creating dummy texture resource for invalid ID: '%s", id));
  // The placeholder is registered under the requested id. Later requests find it and do not probe
  // the file again until the resource is removed, even if the file has appeared by then.
  Insert(new TextureResource(id, TextureFormat::RGBA8, 2, 2, 4, false, 0, false, 0, false));
  return GetTextureResource(id);
}

// No resource needs to exist for the id, so sources can be stored ahead of the shader. An empty
// text is stored like any other and counts as found.
void Resources::SetShaderSource(const std::string &id, const std::string &source,
                                const std::string &profile) {
  std::string key = profile;
  // The device's versioned key, for a source stored for the device itself.
  std::string versionedKey;
  if (key.empty()) {
    RenderDevice *device = RenderDevice::GetDefaultRenderDevice(true);
    if (!device) {
      poco_error(logger_, Poco::format("SetShaderSource: No render device to name the profile "
                                       "of '%s'; the source is not stored!",
                                       id));
      return;
    }
    key = device->GetName();
    versionedKey = Poco::format("%s-%i", key, ShadingVersion(*device, logger_));
  }
  if (key == "ES2") {
    key = "GL2";
  }
  Poco::Mutex::ScopedLock lock(lock_);
  SourceMap &sources = sources_[id];
  // A text equal to the one generated for the device is not stored again. With a device named
  // "GL3" at version 330, a text already under "GL3-330" gets no copy under "GL3", which lookups
  // would prefer to anything generated later. A profile named by the caller skips this test and is
  // stored in any case.
  if (!versionedKey.empty() && sources.count(key) == 0) {
    const auto versioned = sources.find(versionedKey);
    if (versioned != sources.end() && versioned->second == source)
      return;
  }
  sources[key] = source;
  if (key == "SPV") {
    // Bytes from outside (a project file, the editor) are checked before
    // the translator reads them.
    trustedSpirv_.erase(id);
  }
}

// Returns an empty string both for a stored empty source and for none at all; the second case is
// logged. FindShaderSource tells the two apart.
std::string Resources::GetShaderSource(const std::string &id, const std::string &profile) {
  if (std::optional<std::string> source = FindShaderSource(id, profile)) {
    return std::move(*source);
  }
  RenderDevice *device = RenderDevice::GetDefaultRenderDevice(true);
  const std::string key = profile.empty() && device ? device->GetName() : profile;
  poco_error(logger_, Poco::format("No source found for Profile/Shader: ['%s'/'%s']", key, id));
  return std::string();
}

std::optional<std::string> Resources::FindShaderSource(const std::string &id,
                                                       const std::string &profile) {
  RenderDevice *device = RenderDevice::GetDefaultRenderDevice(true);
  std::string key = profile;
  if (key.empty() && device) {
    key = device->GetName();
  }
  const int version = device ? ShadingVersion(*device, logger_) : 0;
  const std::string versionedKey = Poco::format("%s-%i", key, version);

  if (!key.empty()) {
    Poco::Mutex::ScopedLock lock(lock_);
    auto entry = sources_.find(id);
    if (entry != sources_.end()) {
      const SourceMap &sources = entry->second;
      // Texts stored under a plain profile win over generated ones. For "ES2" at version 100 the
      // order is "ES2", "GL2", "ES2-100"; for other profiles the middle candidate is empty and
      // skipped. Generation starts when all of them miss.
      for (const std::string &candidate :
           {key, key == "ES2" ? std::string("GL2") : std::string(), versionedKey}) {
        auto it = candidate.empty() ? sources.end() : sources.find(candidate);
        if (it != sources.end()) {
          return it->second;
        }
      }
      if (auto generated = GenerateShaderSource(id, key, versionedKey, version)) {
        return generated;
      }
    }
  }
  return std::nullopt;
}

// Must be called with lock_ held. FindShaderSource has already found the id's entry, so the
// operator[] below adds none. An existing "SPV" module is used before "V" is looked at, and every
// failure gives nullopt.
std::optional<std::string> Resources::GenerateShaderSource(const std::string &id,
                                                           const std::string &profile,
                                                           const std::string &versionedKey,
                                                           int version) {
  SourceMap &sources = sources_[id];
  std::vector<std::uint32_t> words;
  auto spirv = sources.find("SPV");
  if (spirv != sources.end()) {
    words = BytesToWords(spirv->second);
  } else {
    auto portable = sources.find("V");
    if (portable == sources.end()) {
      return std::nullopt;
    }
    poco_debug(logger_, Poco::format("Compiling [%s]: V -> SPV", id));
    // The text alone does not say which stage it is for; that comes from the type of the
    // registered shader, so "V" text without a resource cannot be compiled.
    ShaderResource *shader = GetShaderResource(id);
    if (!shader) {
      poco_error(logger_, Poco::format("Compiling [%s]: No shader resource gives the stage!", id));
      return std::nullopt;
    }
    std::string log;
    bool compiled = false;
    try {
      compiled = Compiler().CompileToSpirv(ShaderResourceTypeToCrossStage(shader->GetType()),
                                           portable->second, words, log);
    } catch (const std::exception &e) {
      poco_error(logger_,
                 Poco::format("Error in sc::Glslang::CompileToSpirv: '%s'", std::string(e.what())));
    }
    if (!compiled || words.empty()) {
      // Nothing is stored, so that the next request (after an edit of "V")
      // compiles again instead of finding an empty module.
      poco_debug(logger_,
                 Poco::format("Compiling [%s]: V -> SPV failed: %s", id, Poco::trimRight(log)));
      return std::nullopt;
    }
    std::string bytes = WordsToBytes(words);
    sources["SPV"] = bytes;
    // A module the compiler has just produced skips the validation below; one that was stored
    // through SetShaderSource goes through it once.
    trustedSpirv_.insert(id);
    // The module itself was asked for, so there is nothing to translate.
    if (profile == "SPV") {
      return bytes;
    }
  }
  if (words.empty()) {
    return std::nullopt;
  }
  if (!trustedSpirv_.count(id)) {
    std::string log;
    bool valid = false;
    try {
      valid = sc::SPIRVCross::ValidateSpirv(words, log);
    } catch (const std::exception &e) {
      poco_error(logger_, Poco::format("Error in sc::SPIRVCross::ValidateSpirv: '%s'",
                                       std::string(e.what())));
    }
    if (!valid) {
      poco_error(logger_, Poco::format("Generating source for [%s]: SPV rejected!", id));
      return std::nullopt;
    }
    // Marked after passing, so translating the same module for further profiles does not validate
    // it again. A rejected module stays unmarked and is checked at each request.
    trustedSpirv_.insert(id);
  }

  poco_debug(logger_,
             Poco::format("Generating source for [%s]: SPV -> %s (%?d)", id, profile, version));
  std::string text;
  try {
    // Logs its own failures and then gives the empty text.
    Translator().Compile(text, words, profile, false, version);
  } catch (const std::exception &e) {
    poco_error(logger_,
               Poco::format("Error in sc::SPIRVCross::Compile: '%s'", std::string(e.what())));
    return std::nullopt;
  }
  // An empty text is not stored, as the next lookup would take it for a valid source. The module
  // remains under "SPV", so a later request repeats the translation alone.
  if (text.empty()) {
    return std::nullopt;
  }
  // Stored under the versioned key, such as "GL3-330", which keeps generated text apart from text
  // stored under the plain profile and lets each shading version have its own.
  sources[versionedKey] = text;
  return text;
}

// Lists the keys as stored, so generated entries such as "GL3-330" appear beside "V" and "SPV". An
// id without sources gives an empty list, and nothing is generated.
std::vector<std::string> Resources::GetShaderProfiles(const std::string &id) const {
  Poco::Mutex::ScopedLock lock(lock_);
  std::vector<std::string> profiles;
  auto entry = sources_.find(id);
  if (entry != sources_.end()) {
    for (const auto &[profile, source] : entry->second) {
      profiles.push_back(profile);
    }
  }
  return profiles;
}

} // namespace v

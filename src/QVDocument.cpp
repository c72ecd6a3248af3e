/*
 * Keeps one open project at run time: it owns the passes and document-level parameters, tracks the
 * selected pass and supplies the textures a frame is drawn into. Edits change the lists first and
 * then notify listeners; structural ones set a dirty flag, which the next Update turns into new
 * shader declarations before it copies values to the passes. Removed objects go through the
 * disposal events, which the destructor flushes before deleting what the lists still hold.
 * Resource names are built from the object id, so the id must exist before a texture is created.
 */
#include "QVDocument.h"

#include "QVComputePass.h"
#include "QVDisposal.h"
#include "QVLoader.h"
#include "QVParameter.h"
#include "QVParameterAudioSpectrumSplit.h"
#include "QVParameterClock.h"
#include "QVParameterFrameResolution.h"
#include "QVParameterMouseSimple.h"
#include "QVParameterPrevFrame.h"
#include "QVParameterPrevPass.h"
#include "QVParameterTexture2D.h"
#include "QVParameterTransformMVP.h"
#include "QVRenderPass.h"
#include "QVShaderStage.h"
#include "QVTextureCopy.h"
#include "QVTime.h"

#include "v/v_App.h"
#include "v/v_Log.h"
#include "v/v_Notification.h"
#include "v/v_NotificationHandler.h"
#include "v/v_NotificationQueue.h"
#include "v/v_RenderDevice.h"
#include "v/v_Resource.h"
#include "v/v_ShaderParameters.h"
#include "v/v_Texture.h"
#include "v/v_TextureResource.h"

#include <Poco/DigestEngine.h>
#include <Poco/Format.h>
#include <Poco/MD5Engine.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace {

// The index of a name is its numeric code, so the order is fixed. The first two entries also serve
// as the magnification table.
const char *const kMinFilterNames[] = {"NEAREST",        "LINEAR",         "NEAREST_NEAREST",
                                       "NEAREST_LINEAR", "LINEAR_NEAREST", "LINEAR_LINEAR"};

// Searches the first `count` names, at most the six of the table. "linear_linear" is upper-cased
// and gives 5 with a count of 6, but 0 with a count of 2, which hides the minification-only names.
std::int32_t FilterFromString(const std::string &name, std::int32_t count) {
  const std::string upper = Poco::toUpper(name);
  for (std::int32_t i = 0; i < count; ++i) {
    if (upper == kMinFilterNames[i]) {
      return i;
    }
  }
  return 0;
}

std::int64_t Now() {
  return QVTime::Now();
}

// A preference read that never throws: an empty stored value reads as the
// default.
std::string ReadPreference(const std::string &key) {
  v::App *app = v::App::GetInstance();
  if (!app) {
    return std::string();
  }
  try {
    return app->GetConfig().GetString(key, "");
  } catch (const std::exception &) {
    return std::string();
  }
}

// Fetches the whole sampler state and replaces two fields, so the texture's other sampler settings
// survive.
void ApplyFilters(v::Texture2D *texture, std::int32_t minFilter, std::int32_t magFilter) {
  if (!texture) {
    return;
  }
  v::SamplerState state = texture->GetSamplerState();
  state.minFilter = minFilter;
  state.magFilter = magFilter;
  texture->SetSamplerState(state);
}

} // namespace

std::int32_t TextureMinFilterFromString(const std::string &name) {
  return FilterFromString(name, 6);
}

std::int32_t TextureMagFilterFromString(const std::string &name) {
  return FilterFromString(name, 2);
}

std::string TextureMinFilterToString(std::int32_t code) {
  return (code >= 1 && code <= 5) ? kMinFilterNames[code] : kMinFilterNames[0];
}

// Pads with zeros to sixteen digits: address 0x7F00A0 gives "00000000007F00A0". An address can be
// given out again after a delete, so an id kept longer than its object may name another.
std::string QVMakeObjectId(const void *object) {
  char text[32];
  std::snprintf(text, sizeof(text), "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(object));
  return text;
}

std::uint64_t QVMakeObjectSerial() {
  static std::atomic<std::uint64_t> last{0};
  // fetch_add returns the value before the addition, so the first caller gets 0 + 1 = 1. Relaxed
  // order is enough because only the uniqueness of the number matters.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Construction -----------------------------------------------------------

QVDocument::QVDocument() : logger_(v::Log::GetLogger("qv.QVDocument")) {
  windowStart_ = lastFrameTime_ = Now();
  poco_notice(logger_, "Init...");
  // Needed before UpdateTextures, which builds the resource names from it. The filters are read
  // before that call too, since it applies them to the new master texture.
  id_ = QVMakeObjectId(this);
  QVDisposal::Attach(parameterDisposal_, this, &QVDocument::OnParameterDisposal);
  QVDisposal::Attach(passDisposal_, this, &QVDocument::OnPassDisposal);
  minFilter_ = TextureMinFilterFromString(ReadPreference("output.filter.min"));
  magFilter_ = TextureMagFilterFromString(ReadPreference("output.filter.mag"));
  UpdateTextures();
  if (v::App *app = v::App::GetInstance()) {
    // Kept so that the destructor unregisters from this very queue without asking the application
    // again.
    configQueue_ = app->GetMainNotificationQueue();
    if (configQueue_) {
      configQueue_->AddObserver(v::NotificationHandler<QVDocument, v::ConfigNotification>(
          this, &QVDocument::OnConfigNotification));
    }
  }
  poco_notice(logger_, "Init... DONE!");
}

// The order matters: the observer goes first, so no preference change reaches a document being
// torn down; the disposal events are then emptied while their handlers can still run. A removed
// object has already left its list, so the loops below do not delete it a second time.
QVDocument::~QVDocument() {
  if (configQueue_) {
    configQueue_->RemoveObserver(v::NotificationHandler<QVDocument, v::ConfigNotification>(
        this, &QVDocument::OnConfigNotification));
  }
  QVDisposal::Flush(parameterDisposal_);
  QVDisposal::Flush(passDisposal_);
  for (QVParameter *parameter : parameters_) {
    delete parameter;
  }
  parameters_.clear();
  for (QVPass *pass : passes_) {
    delete pass;
  }
  passes_.clear();
  RemoveTextures();
}

// The caller owns the result. The selected index starts at 0, so the first pass added is the
// selected one without a SelectPass call.
QVDocument *QVDocument::CreateDefault() {
  auto *document = new QVDocument();
  document->AddRenderPass();
  if (QVPass *pass = document->GetSelectedPass()) {
    pass->SelectShaderStage(v::ShaderStage::Fragment);
  }
  document->AddParameter(new QVParameterClock("Clock", "time"));
  document->AddParameter(
      new QVParameterFrameResolution("Frame Resolution", "resolution", document));
  document->AddParameter(new QVParameterMouseSimple("Mouse", "mouse"));
  document->AddParameter(new QVParameterAudioSpectrumSplit("Audio Spectrum Split", "spectrum"));
  if (QVPass *pass = document->GetSelectedPass()) {
    if (QVShaderStage *fragment = pass->GetShaderStage(v::ShaderStage::Fragment)) {
      for (int i = 0; i < 4; ++i) {
        auto *texture = new QVParameterTexture2D("Texture " + std::to_string(i + 1),
                                                 "texture" + std::to_string(i));
        texture->uiExpanded = false;
        fragment->AddParameter(texture);
      }
    }
  }
  document->StoreSavedState();
  return document;
}

std::string QVDocument::GetDisplayName() const {
  if (path.empty()) {
    return "Untitled";
  }
  return Poco::Path(path).getBaseName();
}

float QVDocument::GetFramesPerSecond() const {
  return (Now() - lastFrameTime_) < 2000000 ? framesPerSecond_ : 0.0f;
}

// Passes -------------------------------------------------------------------

QVPass *QVDocument::GetPass(std::size_t index) const {
  return index < passes_.size() ? passes_[index] : nullptr;
}

QVPass *QVDocument::AddRenderPass() {
  // The list is tested before push_back, so only a pass added to an empty document is created as
  // the master. The selection does not move to the new pass.
  auto *pass = new QVRenderPass(this, passes_.empty());
  for (int type : {v::ShaderStage::Vertex, v::ShaderStage::TessEval, v::ShaderStage::Geometry}) {
    if (QVShaderStage *stage = pass->GetShaderStage(type)) {
      stage->AddParameter(new QVParameterTransformMVP("Model View Projection Matrix", "mvp", pass));
    }
  }
  if (QVShaderStage *fragment = pass->GetShaderStage(v::ShaderStage::Fragment)) {
    fragment->AddParameter(new QVParameterPrevFrame("Previous Frame", "prevFrame", this));
    fragment->AddParameter(new QVParameterPrevPass("Previous Pass", "prevPass", this));
  }
  passes_.push_back(pass);
  passAdded.Notify(this, pass);
  parametersDirty_ = true;
  return pass;
}

QVPass *QVDocument::AddComputePass() {
  // The compute template writes its result through "prevPass": an image the
  // shader may only write, not a sampler.
  auto *previous = new QVParameterPrevPass("Previous Pass", "prevPass", this);
  previous->SetVariant(1);
  QVImageParams image = previous->GetImageParams();
  image.accessMode = 1;
  previous->SetImageParams(image);
  auto *pass = new QVComputePass(this);
  if (QVShaderStage *stage = pass->GetShaderStage(v::ShaderStage::Compute)) {
    stage->AddParameter(previous);
  } else {
    // No stage took the parameter, so it is still owned here and would leak.
    delete previous;
  }
  passes_.push_back(pass);
  passAdded.Notify(this, pass);
  parametersDirty_ = true;
  return pass;
}

// Ownership passes to the document, which deletes what its list holds, so a pass must not be added
// twice or stay owned elsewhere.
void QVDocument::AddPass(QVPass *pass) {
  if (!pass) {
    return;
  }
  passes_.push_back(pass);
  passAdded.Notify(this, pass);
  parametersDirty_ = true;
}

void QVDocument::RemovePass(std::size_t index) {
  if (passes_.size() == 1 || index >= passes_.size()) {
    return;
  }
  // Moved while the pass is still listed, because SelectPass checks the index against the list as
  // it stands. Removing selected pass 0 selects 1 here, and the correction at the end brings that
  // back to 0.
  if (index == selectedRenderPassIndex_) {
    SelectPass(index == 0 ? 1 : index - 1);
  }
  QVPass *pass = passes_[index];
  passes_.erase(passes_.begin() + static_cast<std::ptrdiff_t>(index));
  QVDropMappings(pass);
  // Listeners are told before the disposal, which deletes the pass at once when there is no
  // application.
  passRemoved.Notify(this, pass);
  passDisposal_.Notify(this, pass);
  parametersDirty_ = true;
  // The selected pass moved one place down: select it again at its new
  // index, from an impossible index so that the events fire.
  if (selectedRenderPassIndex_ > index) {
    // With A, B, C and C selected at 2, removing A gives B, C; 2 > 0, so C is selected again at 1.
    // Storing 1 directly would make SelectPass return early as unchanged.
    const std::size_t moved = selectedRenderPassIndex_ - 1;
    selectedRenderPassIndex_ = static_cast<std::size_t>(-1);
    SelectPass(moved);
  }
}

void QVDocument::SwapPasses(std::size_t first, std::size_t second) {
  if (first == second || first >= passes_.size() || second >= passes_.size()) {
    return;
  }
  std::swap(passes_[first], passes_[second]);
  passesSwapped.Notify(this, PassPair(first, second));
  // With 0 selected, swapping 0 and 2 selects 2, the same pass. The second test has to be an else:
  // after SelectPass(second) it would hold and move the selection back.
  if (selectedRenderPassIndex_ == first) {
    SelectPass(second);
  } else if (selectedRenderPassIndex_ == second) {
    SelectPass(first);
  }
}

void QVDocument::SelectPass(std::size_t index) {
  if (index == selectedRenderPassIndex_ || index >= passes_.size()) {
    return;
  }
  // Stored before the events fire, so a handler that asks for the selected pass gets the new one.
  selectedRenderPassIndex_ = index;
  selectedPassChanged.Notify(this);
  QVPass *pass = passes_[index];
  pass->selectionChanged.Notify(pass);
  pass->mappableValueChanged.Notify(pass, QVMappableFunction(2));
}

void QVDocument::SelectPass(QVPass *pass) {
  for (std::size_t i = 0; i < passes_.size(); ++i) {
    if (passes_[i] == pass) {
      SelectPass(i);
      return;
    }
  }
}

bool QVDocument::IsPassNameUsed(const std::string &name) const {
  for (const QVPass *pass : passes_) {
    if (pass->GetName() == name) {
      return true;
    }
  }
  return false;
}

// Runs when the disposal event delivers. The argument is a reference, so clearing it leaves the
// event no pointer to the deleted pass.
bool QVDocument::OnPassDisposal(void *, QVPass *&pass) {
  delete pass;
  pass = nullptr;
  return true;
}

// Parameters ---------------------------------------------------------------

void QVDocument::AddParameter(QVParameter *parameter) {
  if (!parameter) {
    return;
  }
  parameters_.push_back(parameter);
  parameterAdded.Notify(this);
  parametersDirty_ = true;
}

void QVDocument::RemoveParameter(std::size_t index) {
  if (index >= parameters_.size()) {
    return;
  }
  QVParameter *parameter = parameters_[index];
  parameters_.erase(parameters_.begin() + static_cast<std::ptrdiff_t>(index));
  QVDropMappings(parameter);
  parameterRemoved.Notify(this);
  parameterDisposal_.Notify(this, parameter);
  parametersDirty_ = true;
}

bool QVDocument::OnParameterDisposal(void *, QVParameter *&parameter) {
  delete parameter;
  parameter = nullptr;
  return true;
}

// Disabled passes are searched too, because RebuildShaderParameters declares their uniforms as
// well.
bool QVDocument::IsVariableNameUsed(const std::string &name) const {
  auto inList = [&name](const std::vector<QVParameter *> &list) {
    for (const QVParameter *parameter : list) {
      if (parameter->GetVariableName() == name) {
        return true;
      }
    }
    return false;
  };
  if (inList(parameters_)) {
    return true;
  }
  for (const QVPass *pass : passes_) {
    if (inList(pass->GetParameters())) {
      return true;
    }
    for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type) {
      const QVShaderStage *stage = pass->GetShaderStage(type);
      if (stage && inList(stage->GetParameters())) {
        return true;
      }
    }
  }
  return false;
}

// Frame update -------------------------------------------------------------

void QVDocument::Update() {
  // Frame rate over windows of at least half a second; a pause of two
  // seconds or more starts the measurement over.
  const std::int64_t now = Now();
  // Restarting the window makes elapsed 0 below, so the pause does not enter the average.
  if (now - lastFrameTime_ >= 2000000) {
    framesPerSecond_ = 0.0f;
    framesInWindow_ = 0;
    windowStart_ = now;
  }
  lastFrameTime_ = now;
  ++framesInWindow_;
  const std::int64_t elapsed = now - windowStart_;
  if (elapsed >= 500000) {
    // Times are in microseconds: 30 frames in 500,000 give 30 * 1,000,000 / 500,000 = 60. The
    // threshold also keeps the divisor above 0.
    framesPerSecond_ = static_cast<float>(static_cast<double>(framesInWindow_) * 1000000.0 /
                                          static_cast<double>(elapsed));
    framesInWindow_ = 0;
    windowStart_ = now;
  }

  // Last frame's output is still in the master image: the previous-frame
  // texture takes it when something reads it this frame.
  previousFrameFilled_ = false;

  // New declarations after a structural change.
  if (parametersDirty_) {
    // Cleared before the rebuild, so a change flagged while it runs is kept for the next frame.
    // The rebuild has to precede the loop below: it marks the uniforms dirty, and the loop then
    // fills the fresh value sets within the same frame.
    parametersDirty_ = false;
    RebuildShaderParameters();
  }

  // Document-level values reach every pass, enabled or not.
  for (QVParameter *parameter : parameters_) {
    parameter->Update();
    for (std::size_t i = 0; i < parameter->GetUniformCount(); ++i) {
      // One dirty uniform is enough, since ApplyParameter receives the whole parameter; the break
      // keeps it to one call for each pass.
      if (parameter->GetUniform(i)->IsDirty()) {
        for (QVPass *pass : passes_) {
          pass->ApplyParameter(parameter);
        }
        break;
      }
    }
  }
}

void QVDocument::RebuildShaderParameters() {
  auto declare = [](v::ShaderResource &shader, const std::vector<QVParameter *> &list) {
    for (QVParameter *parameter : list) {
      for (std::size_t i = 0; i < parameter->GetUniformCount(); ++i) {
        v::ShaderParameter *uniform = parameter->GetUniform(i);
        // The stages get fresh value sets afterwards, so even unchanged uniforms must be sent
        // again.
        uniform->SetDirty(true);
        shader.AddParameter(uniform->GetName(), "", uniform->GetType(), 1);
      }
    }
  };
  for (QVPass *pass : passes_) {
    for (std::size_t type = 0; type < v::ShaderStage::kCount; ++type) {
      QVShaderStage *stage = pass->GetShaderStage(type);
      v::ShaderParameters *values = stage ? stage->GetShaderParameters() : nullptr;
      v::ShaderResource *shader = values ? values->GetShader() : nullptr;
      if (!shader) {
        continue;
      }
      shader->ClearParameters();
      declare(*shader, parameters_);
      declare(*shader, pass->GetParameters());
      declare(*shader, stage->GetParameters());
    }
    pass->RecreateShaderParameters();
  }
}

// Properties ---------------------------------------------------------------

void QVDocument::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  enabledChanged.Notify(this);
}

void QVDocument::SetSize(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) {
    return;
  }
  // A project may ask for more than the device can hold; its output would
  // stay blank.
  const v::RenderDevice *device = v::RenderDevice::GetDefaultRenderDevice(false);
  const std::int32_t limit = device ? device->GetCaps().MAX_TEXTURE_SIZE : 0;
  if (limit > 0 && (width > limit || height > limit)) {
    // Each side is cut by itself, so the proportions can change: with a limit of 16384, 20000x1000
    // becomes 16384x1000.
    const std::int32_t w = std::min(width, limit), h = std::min(height, limit);
    poco_warning(logger_,
                 Poco::format("Document size %dx%d is larger than the device's largest "
                              "texture (%d): using %dx%d.",
                              static_cast<int>(width), static_cast<int>(height),
                              static_cast<int>(limit), static_cast<int>(w), static_cast<int>(h)));
    width = w;
    height = h;
  }
  // Compared after the cut, so repeating an oversized request does not recreate the textures.
  if (width == size_[0] && height == size_[1]) {
    return;
  }
  size_ = {width, height};
  UpdateTextures();
  sizeChanged.Notify(this);
}

void QVDocument::SetAudioSourceType(std::int32_t type) {
  if (type == audioSourceType_) {
    return;
  }
  audioSourceType_ = type;
  audioSourceTypeChanged.Notify(this);
}

void QVDocument::SetAudioFilePath(const std::string &audioPath) {
  if (audioPath == audioFilePath_) {
    return;
  }
  audioFilePath_ = audioPath;
  audioFilePathChanged.Notify(this);
}

// Saved state --------------------------------------------------------------

std::string QVDocument::ComputeStateDigest() const {
  // The digest covers what WriteDocumentXML writes; state left out of that text cannot make the
  // document count as modified.
  Poco::MD5Engine md5;
  md5.update(QVLoader::WriteDocumentXML(this));
  return Poco::DigestEngine::digestToHex(md5.digest());
}

void QVDocument::StoreSavedState(bool modified) {
  savedStateDigest_ = modified ? std::string() : ComputeStateDigest();
}

bool QVDocument::IsModified() const {
  return ComputeStateDigest() != savedStateDigest_;
}

// Output textures ----------------------------------------------------------

void QVDocument::RemoveTextures() {
  // The names leave the resource registry before the textures are deleted, so a lookup cannot
  // return a dead one. The constructor's first call finds null pointers, which delete ignores.
  v::Resources &resources = v::Resources::GetInstance();
  for (const char *suffix : {".Master", ".Editor", ".Combined"}) {
    resources.RemoveResource(id_ + suffix);
  }
  delete masterTexture_;
  delete editorTexture_;
  delete combinedTexture_;
  masterTexture_ = editorTexture_ = combinedTexture_ = nullptr;
  if (previousFrame_) {
    resources.RemoveResource(id_ + ".PreviousFrame");
    previousFrame_.reset();
  }
  previousFrameFilled_ = false;
}

// Texture pointers fetched from the getters before this call are dead afterwards and must be
// fetched again.
void QVDocument::UpdateTextures() {
  poco_debug(logger_, "UpdateTextures...");
  RemoveTextures();
  v::Resources &resources = v::Resources::GetInstance();
  v::Texture2D **targets[] = {&masterTexture_, &editorTexture_, &combinedTexture_};
  const char *suffixes[] = {".Master", ".Editor", ".Combined"};
  for (int i = 0; i < 3; ++i) {
    const std::string textureId = id_ + suffixes[i];
    resources.CreateTextureResource(textureId, 0, format, size_[0], size_[1], 4, 1, false, 52);
    *targets[i] = resources.GetTexture2D(textureId);
  }
  ApplyFilters(masterTexture_, minFilter_, magFilter_);
  poco_debug(logger_, "UpdateTextures... DONE!");
}

// Only creates the texture; FillPreviousFrame copies into it. Size and format come from the master
// image, so the two match.
v::Texture2D *QVDocument::GetPreviousFrameTexture() {
  if (!previousFrame_ && masterTexture_) {
    v::Resources &resources = v::Resources::GetInstance();
    const std::string textureId = id_ + ".PreviousFrame";
    resources.CreateTextureResource(textureId, 0, masterTexture_->GetFormat(),
                                    masterTexture_->GetWidth(), masterTexture_->GetHeight(),
                                    masterTexture_->GetDepth(), 1, false, 52);
    previousFrame_.reset(resources.GetTexture2D(textureId));
  }
  return previousFrame_.get();
}

void QVDocument::FillPreviousFrame() {
  // When the texture does not exist yet, the flag stays false, so a call later in the same frame
  // can still copy once GetPreviousFrameTexture has made it.
  if (previousFrameFilled_ || !previousFrame_ || !masterTexture_) {
    return;
  }
  previousFrameFilled_ = true;
  QVTextureCopy::GetInstance().Copy(masterTexture_, previousFrame_.get(), false, nullptr,
                                    v::BlendState{});
}

// Changes the master texture's sampler state only; no texture is recreated.
void QVDocument::OnConfigNotification(v::ConfigNotification *notification) {
  if (!notification) {
    return;
  }
  const std::string &key = notification->GetKey();
  if (key == "output.filter.min") {
    minFilter_ = TextureMinFilterFromString(ReadPreference(key));
  } else if (key == "output.filter.mag") {
    magFilter_ = TextureMagFilterFromString(ReadPreference(key));
  } else {
    return;
  }
  ApplyFilters(masterTexture_, minFilter_, magFilter_);
}

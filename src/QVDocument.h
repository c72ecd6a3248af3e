#pragma once

#include "v/v_Event.h"
#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"

#include <Poco/Logger.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace v {
class ConfigNotification;
class NotificationQueue;
class Texture2D;
} // namespace v

class QVParameter;
class QVPass;

// Texture filter names of the preferences and the project's sampler states.
// Parsing upper-cases ASCII first; a name outside the table gives 0 (NEAREST).
// Minification: 0 NEAREST, 1 LINEAR, 2 NEAREST_NEAREST, 3 NEAREST_LINEAR,
// 4 LINEAR_NEAREST, 5 LINEAR_LINEAR; magnification: 0 NEAREST, 1 LINEAR.
std::int32_t TextureMinFilterFromString(const std::string &name);
std::int32_t TextureMagFilterFromString(const std::string &name);
// "NEAREST" for any code outside 1..5.
std::string TextureMinFilterToString(std::int32_t code);

// The address of an object as sixteen upper-case hexadecimal digits: the id
// of documents, passes and texture-owning parameters, unique among live
// objects and never stored in project files.
std::string QVMakeObjectId(const void *object);
// A number no earlier call in this process returned (the first is 1), for
// documents and passes. Unlike the ids above it is never reused, so what
// crosses threads or waits in a queue names an object by it and finds the
// object again only while that very object is open.
std::uint64_t QVMakeObjectSerial();

// One open project: its ordered passes, its document-level parameters, the
// selected pass, the output size and format and the output textures the
// renderer composes each frame into.
//
// Setters compare with the stored value and fire only on a change; none
// marks the document modified. Whether it has unsaved changes is decided by
// the MD5 digest of its project text against the digest of the last save or
// load. Structural changes (a pass or parameter added or removed, a pass
// enabled, a uniform renamed or retyped) set the parameter-layout flag, so
// the next frame update rebuilds every stage's declarations.
//
// Removed passes and parameters are not deleted at once: they are deleted at
// the next delivery of the application's event queue, so views reacting to
// the removal still hold valid objects.
class QVDocument : public v::LinkTarget<QVDocument> {
public:
  using PassPair = std::pair<std::size_t, std::size_t>;

  QVDocument();
  ~QVDocument() override;

  QVDocument(const QVDocument &) = delete;
  QVDocument &operator=(const QVDocument &) = delete;

  // The document of a new project: one master render pass with its fragment
  // stage selected, the default parameters, and no unsaved changes.
  static QVDocument *CreateDefault();

  const std::string &GetId() const { return id_; }
  // Never shared with another document of this process, even after this one
  // is deleted (QVMakeObjectSerial).
  std::uint64_t GetSerial() const { return serial_; }
  // The file name of `path` without its last extension; "Untitled" without
  // a path.
  std::string GetDisplayName() const;
  // The measured rate while frames come, 0 once 2 s passed without one.
  float GetFramesPerSecond() const;

  // Passes ---------------------------------------------------------------
  const std::vector<QVPass *> &GetPasses() const { return passes_; }
  QVPass *GetPass(std::size_t index) const;
  QVPass *GetSelectedPass() const { return GetPass(selectedRenderPassIndex_); }
  std::size_t GetSelectedPassIndex() const { return selectedRenderPassIndex_; }

  // A render pass with its standard stage parameters; the master pass when
  // it is the first.
  QVPass *AddRenderPass();
  // A compute pass whose stage has a "prevPass" parameter.
  QVPass *AddComputePass();
  // Takes a pass built elsewhere.
  void AddPass(QVPass *pass);
  // The last pass is never removed. A removed selected pass hands the
  // selection to the pass before it (after it for the first); the selection
  // always ends on a valid index designating the same pass as before.
  void RemovePass(std::size_t index);
  // Keeps the selection on the same pass.
  void SwapPasses(std::size_t first, std::size_t second);
  // Nothing for the current index or one out of range. Fires
  // selectedPassChanged, the pass's selectionChanged and its function 2.
  void SelectPass(std::size_t index);
  void SelectPass(QVPass *pass);
  bool IsPassNameUsed(const std::string &name) const;

  // Parameters -------------------------------------------------------------
  const std::vector<QVParameter *> &GetParameters() const { return parameters_; }
  void AddParameter(QVParameter *parameter);
  void RemoveParameter(std::size_t index);
  // Compares with the first uniform of every parameter of the document, of
  // each pass and of each of its stages.
  bool IsVariableNameUsed(const std::string &name) const;

  bool AreParametersDirty() const { return parametersDirty_; }
  void SetParametersDirty(bool dirty = true) { parametersDirty_ = dirty; }

  // Frame update ---------------------------------------------------------------
  // Once per rendered frame, before any pass draws: measures the frame rate,
  // starts a frame whose previous-frame texture is not yet filled, rebuilds
  // every stage's declarations
  // when the parameter layout changed, updates the document-level parameters
  // and copies their dirty uniforms into every stage of every pass, enabled
  // or not. Pass- and stage-level parameters are updated by each pass's own
  // render, so only for enabled passes.
  void Update();
  // Declares on each stage's shader, in the order document, pass, stage, the
  // uniforms visible to it (the first of a name decides its type), marks
  // them all dirty and gives each stage a fresh value set. Only Update calls
  // it, after a structural change.
  void RebuildShaderParameters();

  // Properties -------------------------------------------------------------
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::int32_t GetWidth() const { return size_[0]; }
  std::int32_t GetHeight() const { return size_[1]; }
  // Ignored when unchanged or when either side is below 1; a side larger than
  // the default device's largest texture is cut to it, with one warning.
  // Recreates the output textures before sizeChanged fires.
  void SetSize(std::int32_t width, std::int32_t height);
  std::int32_t GetAudioSourceType() const { return audioSourceType_; }
  void SetAudioSourceType(std::int32_t type);
  const std::string &GetAudioFilePath() const { return audioFilePath_; }
  void SetAudioFilePath(const std::string &path);
  std::int32_t GetMinFilter() const { return minFilter_; }
  std::int32_t GetMagFilter() const { return magFilter_; }

  // Saved state ------------------------------------------------------------
  // The lower-case hexadecimal MD5 of the document's project text.
  std::string ComputeStateDigest() const;
  // Takes the digest of the document as it is now as the saved state; with
  // `modified`, stores an empty digest instead, so the document counts as
  // modified until the next save.
  void StoreSavedState(bool modified = false);
  bool IsModified() const;
  const std::string &GetSavedStateDigest() const { return savedStateDigest_; }
  void SetSavedStateDigest(const std::string &digest) { savedStateDigest_ = digest; }

  // Output textures ----------------------------------------------------------
  // Recreates the output, editor and combined textures in the current size
  // and format, and drops the previous-frame texture (made again on its
  // next use).
  void UpdateTextures();
  v::Texture2D *GetMasterTexture() const { return masterTexture_; }
  v::Texture2D *GetEditorTexture() const { return editorTexture_; }
  v::Texture2D *GetCombinedTexture() const { return combinedTexture_; }
  // What previous-frame parameters sample: a texture of the master image's
  // size and format of its own (its sampling is the parameters', not the
  // output's), made on first use. It holds the last frame's output once
  // FillPreviousFrame ran in the frame. Null without a master image.
  v::Texture2D *GetPreviousFrameTexture();
  // The previous-frame texture when it was made; null otherwise.
  v::Texture2D *FindPreviousFrameTexture() const { return previousFrame_.get(); }
  // Copies the master image into the previous-frame texture, once a frame
  // (Update starts one) and only when that texture exists. The master image
  // holds the last frame's output until the renderer writes it at the end
  // of the frame, so whatever reads the texture must ask for it first.
  void FillPreviousFrame();
  bool IsPreviousFrameFilled() const { return previousFrameFilled_; }

  void OnConfigNotification(v::ConfigNotification *notification);

  // Written directly by the loader, the inspectors and the comments dialog;
  // whoever changes `format` calls UpdateTextures afterwards.
  std::string path;
  std::string author;
  std::string comment;
  std::array<float, 4> clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  v::TextureFormat format = v::TextureFormat::RGBA32F;
  bool uiExpandedPreviewDocument = true;
  bool uiExpandedPreviewRenderPass = true;
  bool uiExpandedProperties = true;
  bool uiExpandedAudio = true;
  bool parametersUIExpanded = true;
  // Frames rendered so far; the renderer counts, the frame-number parameter
  // may reset it.
  std::int32_t frameNumber = 0;
  // The frames at which the editor and combined images are needed next.
  std::int32_t editorImageFrame = -1;
  std::int32_t combinedImageFrame = -1;

  v::Event<v::VoidEventArg> enabledChanged;
  v::Event<v::VoidEventArg> sizeChanged;
  v::Event<v::VoidEventArg> selectedPassChanged;
  v::Event<QVPass *> passAdded;
  // The pass has left the list and is still alive.
  v::Event<QVPass *> passRemoved;
  // The two indexes in the order given to SwapPasses.
  v::Event<PassPair> passesSwapped;
  v::Event<v::VoidEventArg> parameterAdded;
  v::Event<v::VoidEventArg> parameterRemoved;
  v::Event<v::VoidEventArg> audioSourceTypeChanged;
  v::Event<v::VoidEventArg> audioFilePathChanged;
  // Fired by the comments dialog after it changed author or comment.
  v::Event<v::VoidEventArg> commentsChanged;

protected:
  // Frame-rate state, measured by the frame update (microsecond timestamps).
  float framesPerSecond_ = 0.0f;
  std::uint32_t framesInWindow_ = 0;
  std::int64_t windowStart_ = 0;
  std::int64_t lastFrameTime_ = 0;

private:
  // The loader appends read passes and parameters to the lists directly,
  // without the events of AddPass and AddParameter.
  friend class QVLoader;

  bool OnParameterDisposal(void *sender, QVParameter *&parameter);
  bool OnPassDisposal(void *sender, QVPass *&pass);
  void RemoveTextures();

  Poco::Logger &logger_;
  std::string id_;
  const std::uint64_t serial_ = QVMakeObjectSerial();
  std::string savedStateDigest_;
  bool enabled_ = true;
  std::array<std::int32_t, 2> size_{1280, 720};
  std::int32_t audioSourceType_ = 0;
  std::string audioFilePath_;
  std::vector<QVPass *> passes_; // owned
  std::size_t selectedRenderPassIndex_ = 0;
  std::vector<QVParameter *> parameters_; // owned
  bool parametersDirty_ = true;
  std::int32_t minFilter_ = 0;
  std::int32_t magFilter_ = 0;
  v::Texture2D *masterTexture_ = nullptr;   // owned
  v::Texture2D *editorTexture_ = nullptr;   // owned
  v::Texture2D *combinedTexture_ = nullptr; // owned
  std::unique_ptr<v::Texture2D> previousFrame_;
  bool previousFrameFilled_ = false;
  v::Event<QVParameter *> parameterDisposal_;
  v::Event<QVPass *> passDisposal_;
  v::NotificationQueue *configQueue_ = nullptr; // where the observer is registered
};

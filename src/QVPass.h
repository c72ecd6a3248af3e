#pragma once

#include "QVMappable.h"

#include "v/v_Event.h"
#include "v/v_Link.h"
#include "v/v_ShaderTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {
class RenderContext;
}

class QVDocument;
class QVParameter;
class QVShaderStage;

// The common base of render and compute passes: the pass's identity (a short
// unique name and an id made from its address), its enabled flag, its own
// parameter list, its stages indexed by v::ShaderStage::Type and the
// selected stage. The stage operations below are the ones the inspectors and
// the loader use for every kind of pass.
//
// Setters compare first and fire only on a change; none marks the document
// modified. Structural changes (a parameter added or removed, the pass
// enabled) mark the document's parameter layout dirty.
class QVPass : public QVMappable, public v::LinkTarget<QVPass> {
public:
  enum : std::int32_t { RENDER = 0, COMPUTE = 1 };
  static constexpr std::size_t kUIExpandedCount = 16;

  // Chooses the name among the document's passes: "A" to "Z" by the number
  // of passes, then that number in decimal, counting up past names in use.
  QVPass(std::int32_t type, QVDocument *document);
  ~QVPass() override;

  // The per-frame update of the pass-level parameters and of the stages.
  virtual void Update();
  virtual void Render(v::RenderContext &context) = 0;

  std::int32_t GetType() const { return type_; }
  const std::string &GetId() const { return id_; }
  // Never shared with another pass of this process, even after this one is
  // deleted (QVMakeObjectSerial).
  std::uint64_t GetSerial() const { return serial_; }
  const std::string &GetName() const { return name_; }
  bool IsEnabled() const { return enabled_; }
  QVDocument *GetDocument() const { return document_; }
  const std::vector<QVParameter *> &GetParameters() const { return parameters_; }
  // The stage of a type, or none (also for types outside 0..5).
  QVShaderStage *GetShaderStage(std::size_t type) const;
  std::size_t GetSelectedShaderStage() const { return selectedStage_; }

  void AddParameter(QVParameter *parameter);
  // Out of range does nothing; the parameter is deleted at the next delivery
  // of the application's event queue.
  void RemoveParameter(std::size_t index);

  void SetEnabled(bool enabled);
  // No uniqueness check.
  void SetName(const std::string &name);

  // Nothing for the current stage, a type of 6 or more or an absent stage.
  void SelectShaderStage(std::size_t type);
  // Only tessellation and geometry stages can be switched; enabling the
  // tessellation control stage enables the evaluation stage, disabling the
  // evaluation stage disables the control stage.
  void SetShaderStageEnabled(int type, bool enabled);
  void SetShaderStageHidden(int type, bool hidden);
  // A file-linked stage stays locked whatever is asked.
  void SetShaderStageLocked(int type, bool locked);
  void SetShaderStageFileWatched(int type, bool watched);
  void SetShaderStageFilePath(int type, const std::string &path);

  bool IsShaderStageEnabled(int type) const;
  bool IsShaderStageHidden(int type) const;
  bool IsShaderStageLocked(int type) const;
  bool IsShaderStageFileWatched(int type) const;
  const std::string &GetShaderStageFilePath(int type) const;
  // Whether the editor and the inspector offer the stage type for this pass
  // on a device that runs the types of `supportedStages` (bit t for type t):
  // a compute pass offers its compute stage only, a render pass every other
  // stage the device runs.
  bool OffersShaderStage(int type, std::uint32_t supportedStages) const;

  // Copies every dirty uniform of the parameter into each stage's value set.
  void ApplyParameter(QVParameter *parameter);
  void RecreateShaderParameters();

  v::Event<v::VoidEventArg> enabledChanged;
  v::Event<v::VoidEventArg> nameChanged;
  v::Event<v::VoidEventArg> parameterAdded;
  v::Event<v::VoidEventArg> parameterRemoved;
  // The pass became the document's selected pass, or its selected stage
  // changed.
  v::Event<v::VoidEventArg> selectionChanged;
  v::Event<v::ShaderStage::Type> stageEnabledChanged;
  v::Event<v::ShaderStage::Type> stageHiddenChanged;
  v::Event<v::ShaderStage::Type> stageLockedChanged;
  v::Event<v::ShaderStage::Type> stageFileChanged;

  // Which inspector sections are open; stored in the project, no effect on
  // drawing. 0 primitive, 2 colour mask, 3 depth, 4 blend, 5 cull,
  // 6 transform, 7 model, 8 view, 9 projection, 10 render target, 11 its
  // colour, 12 its depth, 13 the parameter list; 1 the render-state page;
  // 14 and 15 unused.
  std::array<std::uint8_t, kUIExpandedCount> uiExpanded{1, 1, 0, 0, 0, 0, 1, 0,
                                                        0, 0, 1, 0, 0, 1, 0, 0};
  // The entries of the Dialbay panel's pass pages. The render-state page
  // has entry 1, which project files do not keep.
  enum : std::size_t {
    kExpandedProperties = 0,
    kExpandedRenderState = 1,
    kExpandedTransform = 6,
    kExpandedRenderTarget = 10,
    kExpandedParameters = 13,
    // The pages inside the render-state, transform and render-target panels.
    kExpandedColorMask = 2,
    kExpandedDepth = 3,
    kExpandedBlend = 4,
    kExpandedCull = 5,
    kExpandedModel = 7,
    kExpandedView = 8,
    kExpandedProjection = 9,
    kExpandedTargetColor = 11,
    kExpandedTargetDepth = 12,
  };

protected:
  // Derived classes create their stages; the pass owns and deletes them.
  void SetShaderStage(std::size_t type, QVShaderStage *stage);
  void CopyDirtyUniforms(const QVParameter &parameter);

  std::size_t selectedStage_ = 0;

private:
  // The loader appends read parameters to the list directly, without the
  // events of AddParameter.
  friend class QVLoader;

  QVShaderStage *FindStage(int type) const;
  void ChangeStageEnabled(int type, bool enabled);
  bool OnParameterDisposal(void *sender, QVParameter *&parameter);
  void MarkDocumentDirty();

  std::int32_t type_;
  std::string id_;
  std::uint64_t serial_;
  // The document's serial, kept so the destructor unlinks files without
  // reading a document that may be going at the same time; 0 outside any.
  std::uint64_t documentSerial_;
  std::string name_;
  bool enabled_ = true;
  QVDocument *document_;                                         // not owned
  std::vector<QVParameter *> parameters_;                        // owned
  std::array<QVShaderStage *, v::ShaderStage::kCount> stages_{}; // owned
  v::Event<QVParameter *> parameterDisposal_;
};

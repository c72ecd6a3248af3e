/*
 * Manages one pass of a document: its parameters, its shader stages and the file watches on those
 * stages, all given up in the destructor. Changes to the name and the flags are stored before
 * their event fires, so a listener reads the new state. Update runs the frame's work: parameters
 * first, then their dirty uniforms into the stages, then the stages. A removed parameter leaves
 * the list at once and is deleted through parameterDisposal_. Watches are keyed by document
 * serial, pass serial and stage type, not by path.
 */
#include "QVPass.h"

#include "QVDisposal.h"
#include "QVDocument.h"
#include "QVFileWatcher.h"
#include "QVParameter.h"
#include "QVShaderStage.h"
#include "Quorvane.h"

#include "v/v_ShaderParameters.h"

namespace {

// Null without an application instance; callers test for it, and no watch can be set then.
QVFileWatcher *GetFileWatcher() {
  Quorvane *app = Quorvane::GetInstance();
  return app ? &app->GetFileWatcher() : nullptr;
}

// GetShaderStageFilePath returns a reference, so its answer for an absent stage has to outlive the
// call.
const std::string kEmptyPath;

} // namespace

QVPass::QVPass(std::int32_t type, QVDocument *document)
    : type_(type), id_(QVMakeObjectId(this)), serial_(QVMakeObjectSerial()),
      documentSerial_(document != nullptr ? document->GetSerial() : 0), document_(document) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The search starts at the current pass count and climbs until a name is free: with two passes
  // "C" is tried first, then "D", and from 26 on the names are numbers such as "26". Free names
  // below the start are not looked for.
  std::size_t n = document_ ? document_->GetPasses().size() : 0;
  for (;; ++n) {
    name_ = n < 26 ? std::string(1, kLetters[n]) : std::to_string(n);
    if (!document_ || !document_->IsPassNameUsed(name_)) {
      break;
    }
  }
  QVDisposal::Attach(parameterDisposal_, this, &QVPass::OnParameterDisposal);
}

QVPass::~QVPass() {
  // Watches go first, while the stages still exist to say whether they have one.
  if (QVFileWatcher *watcher = GetFileWatcher()) {
    for (std::size_t type = 0; type < stages_.size(); ++type) {
      if (stages_[type] && stages_[type]->fileWatch) {
        watcher->RemoveWatch(documentSerial_, serial_, static_cast<int>(type));
      }
    }
  }
  // Parameters already taken out of parameters_ are not reached by the loop below, so their
  // disposal is settled while OnParameterDisposal can still run.
  QVDisposal::Flush(parameterDisposal_);
  for (QVParameter *parameter : parameters_) {
    delete parameter;
  }
  parameters_.clear();
  for (QVShaderStage *&stage : stages_) {
    delete stage;
    stage = nullptr;
  }
}

QVShaderStage *QVPass::GetShaderStage(std::size_t type) const {
  return type < stages_.size() ? stages_[type] : nullptr;
}

// Takes ownership of the stage in either case: with a type out of range it is deleted at once, so
// the caller must not use it afterwards. The slot's old stage is deleted first, so never pass the
// pointer the slot already holds. Null empties the slot.
void QVPass::SetShaderStage(std::size_t type, QVShaderStage *stage) {
  if (type >= stages_.size()) {
    delete stage;
    return;
  }
  delete stages_[type];
  stages_[type] = stage;
}

// A negative type, one past the array and an empty slot all give null, which the callers take as
// "no such stage".
QVShaderStage *QVPass::FindStage(int type) const {
  return type >= 0 ? GetShaderStage(static_cast<std::size_t>(type)) : nullptr;
}

void QVPass::MarkDocumentDirty() {
  if (document_) {
    document_->SetParametersDirty();
  }
}

// Parameters ---------------------------------------------------------------

void QVPass::AddParameter(QVParameter *parameter) {
  if (!parameter) {
    return;
  }
  // The pass owns the parameter from here on.
  parameters_.push_back(parameter);
  parameterAdded.Notify(this);
  MarkDocumentDirty();
}

void QVPass::RemoveParameter(std::size_t index) {
  if (index >= parameters_.size()) {
    return;
  }
  // The order matters: the parameter leaves the list and loses its mappings before
  // parameterRemoved fires, so listeners no longer find it here. Disposal comes after that event,
  // so a listener still holding the pointer can let go of it first.
  QVParameter *parameter = parameters_[index];
  parameters_.erase(parameters_.begin() + static_cast<std::ptrdiff_t>(index));
  QVDropMappings(parameter);
  parameterRemoved.Notify(this);
  parameterDisposal_.Notify(this, parameter);
  MarkDocumentDirty();
}

bool QVPass::OnParameterDisposal(void *, QVParameter *&parameter) {
  delete parameter;
  // The argument is a reference, so whoever reads it next sees null and not a deleted object.
  parameter = nullptr;
  return true;
}

// Properties ---------------------------------------------------------------

void QVPass::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  enabledChanged.Notify(this);
  // In the mapping notifications of this class function 1 goes with the enabled state, 3 to 7 with
  // the stage selection, and 8 to 10 with the tessellation control, evaluation and geometry
  // switches.
  mappableValueChanged.Notify(this, QVMappableFunction(1));
  // A disabled pass skipped its own updates; enabling re-declares and re-sends
  // everything in the next frame.
  if (enabled) {
    MarkDocumentDirty();
  }
}

void QVPass::SetName(const std::string &name) {
  if (name == name_) {
    return;
  }
  name_ = name;
  nameChanged.Notify(this);
}

// Stages -------------------------------------------------------------------

void QVPass::SelectShaderStage(std::size_t type) {
  if (type == selectedStage_ || type >= stages_.size() || !stages_[type]) {
    return;
  }
  selectedStage_ = type;
  selectionChanged.Notify(this);
  // Every select-stage function may have changed its value.
  for (QVMappableFunction function = 3; function <= 7; ++function) {
    mappableValueChanged.Notify(this, function);
  }
}

void QVPass::SetShaderStageEnabled(int type, bool enabled) {
  if (!FindStage(type) || type == v::ShaderStage::Vertex || type == v::ShaderStage::Fragment ||
      type == v::ShaderStage::Compute) {
    return;
  }
  ChangeStageEnabled(type, enabled);
}

// The two tessellation stages call each other, but only control going on and evaluation going off
// pass the change along, so the calls end after one step. Switching evaluation on leaves control
// as it was, and switching control off leaves evaluation on.
void QVPass::ChangeStageEnabled(int type, bool enabled) {
  QVShaderStage *stage = FindStage(type);
  if (!stage || stage->enabled == enabled) {
    return;
  }
  stage->enabled = enabled;
  stageEnabledChanged.Notify(this, static_cast<v::ShaderStage::Type>(type));
  switch (type) {
  case v::ShaderStage::TessControl:
    mappableValueChanged.Notify(this, QVMappableFunction(8));
    // The evaluation stage is switched on with the control stage.
    if (enabled) {
      ChangeStageEnabled(v::ShaderStage::TessEval, true);
    }
    break;
  case v::ShaderStage::TessEval:
    mappableValueChanged.Notify(this, QVMappableFunction(9));
    // Without an evaluation stage the control stage has nothing to feed.
    if (!enabled) {
      ChangeStageEnabled(v::ShaderStage::TessControl, false);
    }
    break;
  case v::ShaderStage::Geometry:
    mappableValueChanged.Notify(this, QVMappableFunction(10));
    break;
  default:
    break;
  }
}

void QVPass::SetShaderStageHidden(int type, bool hidden) {
  QVShaderStage *stage = FindStage(type);
  if (!stage || stage->hidden == hidden) {
    return;
  }
  stage->hidden = hidden;
  stageHiddenChanged.Notify(this, static_cast<v::ShaderStage::Type>(type));
}

void QVPass::SetShaderStageLocked(int type, bool locked) {
  QVShaderStage *stage = FindStage(type);
  if (!stage || stage->locked == locked) {
    return;
  }
  // A watched stage stays locked: a request to unlock it stores true again. The event still fires,
  // so listeners can read back the state that was kept.
  stage->locked = locked || stage->fileWatch;
  stageLockedChanged.Notify(this, static_cast<v::ShaderStage::Type>(type));
}

void QVPass::SetShaderStageFileWatched(int type, bool watched) {
  QVShaderStage *stage = FindStage(type);
  if (!stage || stage->fileWatch == watched) {
    return;
  }
  QVFileWatcher *watcher = GetFileWatcher();
  if (watched) {
    // The flag tells whether the watch was really set. Without a watcher, or when AddWatch fails,
    // it stays false and the lock is not touched.
    stage->fileWatch = watcher && watcher->AddWatch(documentSerial_, serial_, type, stage->fileWatchPath);
    if (stage->fileWatch) {
      stage->locked = true;
      stageLockedChanged.Notify(this, static_cast<v::ShaderStage::Type>(type));
    }
  } else {
    // Ending a watch does not unlock the stage; that takes a call of its own.
    stage->fileWatch = false;
    if (watcher) {
      watcher->RemoveWatch(documentSerial_, serial_, type);
    }
  }
  stageFileChanged.Notify(this, static_cast<v::ShaderStage::Type>(type));
}

void QVPass::SetShaderStageFilePath(int type, const std::string &path) {
  QVShaderStage *stage = FindStage(type);
  if (!stage || stage->fileWatchPath == path) {
    return;
  }
  stage->fileWatchPath = path;
  // A running watch moves to the new path. The old one is removed first because both have the same
  // key. If the new one cannot be set, fileWatch turns false and the lock stays as it is.
  if (stage->fileWatch) {
    QVFileWatcher *watcher = GetFileWatcher();
    if (watcher) {
      watcher->RemoveWatch(documentSerial_, serial_, type);
    }
    stage->fileWatch = watcher && watcher->AddWatch(documentSerial_, serial_, type, path);
    if (stage->fileWatch) {
      stage->locked = true;
      stageLockedChanged.Notify(this, static_cast<v::ShaderStage::Type>(type));
    }
  }
  stageFileChanged.Notify(this, static_cast<v::ShaderStage::Type>(type));
}

bool QVPass::IsShaderStageEnabled(int type) const {
  const QVShaderStage *stage = FindStage(type);
  return stage && stage->enabled;
}

bool QVPass::IsShaderStageHidden(int type) const {
  const QVShaderStage *stage = FindStage(type);
  return stage && stage->hidden;
}

bool QVPass::IsShaderStageLocked(int type) const {
  const QVShaderStage *stage = FindStage(type);
  return stage && stage->locked;
}

bool QVPass::IsShaderStageFileWatched(int type) const {
  const QVShaderStage *stage = FindStage(type);
  return stage && stage->fileWatch;
}

bool QVPass::OffersShaderStage(int type, std::uint32_t supportedStages) const {
  if (GetType() == COMPUTE)
    return type == v::ShaderStage::Compute;
  // The mask has one bit per stage type: type 2 needs 1u << 2 = 4 to be set. The range is tested
  // first because a negative shift is undefined. A compute pass ignores the mask.
  return type >= 0 && type < v::ShaderStage::Compute && (supportedStages & (1u << type)) != 0;
}

const std::string &QVPass::GetShaderStageFilePath(int type) const {
  const QVShaderStage *stage = FindStage(type);
  return stage ? stage->fileWatchPath : kEmptyPath;
}

// Frame --------------------------------------------------------------------

void QVPass::CopyDirtyUniforms(const QVParameter &parameter) {
  for (std::size_t i = 0; i < parameter.GetUniformCount(); ++i) {
    const v::ShaderParameter *uniform = parameter.GetUniform(i);
    if (!uniform->IsDirty()) {
      continue;
    }
    for (QVShaderStage *stage : stages_) {
      // A stage may have no parameter set, and is then passed over. The dirty flag is only read
      // here, so each stage gets the same copy.
      if (stage && stage->GetShaderParameters()) {
        stage->GetShaderParameters()->CopyParameter(*uniform);
      }
    }
  }
}

void QVPass::Update() {
  // A parameter's Update may change its uniforms, so the copy follows it directly. The stages wait
  // until all parameters are in, and so work with this frame's values.
  for (QVParameter *parameter : parameters_) {
    parameter->Update();
    CopyDirtyUniforms(*parameter);
  }
  for (QVShaderStage *stage : stages_) {
    if (stage) {
      stage->Update();
    }
  }
}

// Sends one parameter's changed uniforms to the stages between frames or on demand, without
// running its Update.
void QVPass::ApplyParameter(QVParameter *parameter) {
  if (parameter) {
    CopyDirtyUniforms(*parameter);
  }
}

void QVPass::RecreateShaderParameters() {
  for (QVShaderStage *stage : stages_) {
    if (stage) {
      stage->RecreateShaderParameters();
    }
  }
}
